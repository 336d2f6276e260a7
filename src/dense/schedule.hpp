// The schedule of the dense sweep: the items in groups, each group over the
// row either one item after the other or together, a tile at a time, with
// every item kept to the ranges of the plan. The same generic code for every
// instruction set; only the one-item kernel under it differs.
//
// Invariant (the tile lag): a group swept in tiles leaves every entry as the
// same items swept one after the other would. The proof is beside
// `sweep_tiles`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "dispatch.hpp"
#include "kernel.hpp"
#include "plan.hpp"

// The most items that sweep the row together in one tiled pass.
inline constexpr std::size_t most_members = 32;

// A tiled pass sweeps a tile of each member in turn; larger tiles mean fewer
// kernel calls per item. Of tiles of 4, 8 and 16 KiB, 8 KiB swept rows of 16 and 128 MiB
// fastest, with up to 1.47 times the updates per second of 4 KiB and 1.36
// times those of 16 KiB, while 16 KiB led on rows of 1 MiB by up to 1.26
// times (`build/bench/bench/sweep_bench
// --benchmark_filter='sweep/avx512(_32)?/(1048576|16777216|134217728)$'`,
// each size built apart, medians of 3 alternated runs).
inline constexpr std::size_t tile_bytes = std::size_t{8} << 10;

// A group's span: the lags of its members and a tile. Each member reads what
// the one before it wrote a lag ago, so the span must stay in a cache for
// the row to come from memory once per group; 512 KiB fits the L2 of every
// current x86-64 and aarch64 server core with room to spare. Items heavier
// than a few thousand entries then still share a trip through memory: over
// rows of 30 and 100 MiB with weights up to 10^5 (multiple strongly
// correlated, circle and profit ceiling, 300 and 1,000 items), the dense
// sweep alone took 0.62 to 0.72 times as long as with a span of 32 KiB,
// where every such item was a group of its own; 1 MiB did no better, and
// 2 and 4 MiB worse (whole process, medians of 7 alternated runs).
inline constexpr std::size_t group_span_bytes = std::size_t{512} << 10;

// A row that stays in L2 gains nothing from long lags and pays for the
// extra kernel calls (a row of 320 KiB under 20,000 items of weights up to
// 40,000 swept 4% slower); rows of up to 1 MiB keep groups of 32 KiB, as
// where a tile read once per group beats a row read once per item from L2.
inline constexpr std::size_t long_lag_row_bytes = std::size_t{1} << 20;
inline constexpr std::size_t short_group_span_bytes = std::size_t{32} << 10;

template <typename entry>
constexpr std::size_t group_span_entries(std::size_t row_entries) {
    return (row_entries * sizeof(entry) > long_lag_row_bytes ? group_span_bytes
                                                             : short_group_span_bytes) /
           sizeof(entry);
}

// Groups whose rows together are larger than L1 sweep in tiles: even in L2
// a tile read once per group beats a row read once per item, while rows
// that fit L1 gain nothing and pay for the extra steps.
inline constexpr std::size_t tiled_row_bytes = std::size_t{64} << 10;

// How far a member of a tiled pass keeps behind the one before it: its
// weight, rounded up to whole vectors so that every window stays aligned.
template <typename entry, std::size_t bytes>
constexpr std::size_t lag_behind(std::size_t weight) {
    constexpr std::size_t lanes = bytes == 0 ? 1 : bytes / sizeof(entry);
    return (weight + lanes - 1) / lanes * lanes;
}

template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline void sweep_range(entry* best, const item_sweep& item, std::size_t low,
                                               std::size_t high) {
    sweep_one<entry, bytes, unroll>(best, low, high, item.weight, static_cast<entry>(item.value));
}

// The items of a group in one downward pass over the row, a tile at a time,
// so that a row far larger than the cache is brought in once per group and
// not once per item. Member i sweeps its entries in windows [t - lag(i) -
// tile, t - lag(i)), for t falling by a tile each step, members in order
// within a step. The lags fall along the group, lag(last member) = 0, and
// lag(i) - lag(i + 1) >= weight(i + 1), rounded up to whole vectors. Then,
// with windows counted from member i's, x = t - lag(i):
// - member i has finished every entry at or above x - tile when member i + 1
//   sweeps [x + d - tile, x + d), d = lag(i) - lag(i + 1) >= 0: so the
//   entries it keeps are member i's, and the entries it takes, weight(i + 1)
//   below them, lie at or above x + d - weight(i + 1) - tile >= x - tile:
//   member i's too;
// - from the next step on, member i reads only entries below x - tile, and
//   member i + 1 has written none below x + d - tile: member i never sees a
//   value of a later member.
// The same holds between any two members, and each member sweeps each of its
// entries once, downwards: exactly the items swept one after the other. An
// entry a member leaves alone is one it does not change (below its weight),
// one no later member reads on the way to the answer (below its `low`), or
// one at or above its `high`, which the later member that first reaches it
// filled at admission; so the ranges of the plan keep the argument whole.
//
// The windows of every member start where the row is aligned to a vector:
// no scalar update but at the ends of a member's own range.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline void sweep_tiles(entry* best, const item_sweep* members,
                                               std::size_t count) {
    constexpr std::size_t lanes = bytes == 0 ? 1 : bytes / sizeof(entry);
    constexpr auto tile = static_cast<std::int64_t>(tile_bytes / sizeof(entry));
    std::int64_t lag[most_members];
    lag[count - 1] = 0;
    for (std::size_t i = count - 1; i-- > 0;) {
        lag[i] =
            lag[i + 1] + static_cast<std::int64_t>(lag_behind<entry, bytes>(members[i + 1].weight));
    }
    std::int64_t t = 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
        t = std::max(t, static_cast<std::int64_t>(members[i].high) + lag[i]);
        end = std::min(end, static_cast<std::int64_t>(members[i].low) + lag[i]);
    }
    // The first window end at or above every member's range, where best + t
    // is aligned to a vector.
    const std::uintptr_t high_address =
        reinterpret_cast<std::uintptr_t>(best) + static_cast<std::uintptr_t>(t) * sizeof(entry);
    const auto misaligned =
        static_cast<std::int64_t>(high_address % (lanes * sizeof(entry)) / sizeof(entry));
    if (misaligned != 0) {
        t += static_cast<std::int64_t>(lanes) - misaligned;
    }
    for (; t > end; t -= tile) {
        for (std::size_t i = 0; i < count; ++i) {
            const item_sweep& m = members[i];
            const std::int64_t high = std::min(static_cast<std::int64_t>(m.high), t - lag[i]);
            const std::int64_t low = std::max(static_cast<std::int64_t>(m.low), t - lag[i] - tile);
            if (low < high) {
                sweep_range<entry, bytes, unroll>(best, m, static_cast<std::size_t>(low),
                                                  static_cast<std::size_t>(high));
            }
        }
    }
}

// Sweeps the members of a group, in tiles where the schedule asks for it or,
// by the program's own choice, where their rows are larger than the cache;
// otherwise one after the other.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline void sweep_group(entry* best, sweep_schedule schedule,
                                               const item_sweep* members, std::size_t count) {
    bool tiled = count > 1 && schedule != sweep_schedule::one_by_one;
    if (tiled && schedule == sweep_schedule::chosen) {
        std::size_t low = members[0].low;
        std::size_t high = members[0].high;
        for (std::size_t i = 1; i < count; ++i) {
            low = std::min(low, members[i].low);
            high = std::max(high, members[i].high);
        }
        tiled = (high - low) * sizeof(entry) > tiled_row_bytes;
    }
    if (tiled) {
        sweep_tiles<entry, bytes, unroll>(best, members, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        sweep_range<entry, bytes, unroll>(best, members[i], members[i].low, members[i].high);
    }
}

// Admitted items gathered into groups: a group closes at `most_members`
// items or when the lags of its members and a tile would no longer fit its
// span (group_span_entries). Each item's fill is written as it is admitted,
// which the argument of `admit` allows before the items admitted earlier
// sweep.
template <typename entry, std::size_t bytes, std::size_t unroll>
struct group_sweeper {
    entry* best;
    sweep_schedule schedule;
    std::size_t group_span;
    // The group being gathered, and the lag of its first member: what the
    // others keep behind, added up.
    item_sweep members[most_members]{};
    std::size_t count = 0;
    std::size_t first_lag = 0;

    [[gnu::always_inline]] inline void add(const item_sweep& member) {
        constexpr std::size_t tile = tile_bytes / sizeof(entry);
        if (member.fill_low < member.fill_high) {
            std::fill(best + member.fill_low, best + member.fill_high,
                      static_cast<entry>(member.fill_value));
        }
        std::size_t lag = count == 0 ? 0 : lag_behind<entry, bytes>(member.weight);
        if (count == most_members || first_lag + lag + tile > group_span) {
            sweep_group<entry, bytes, unroll>(best, schedule, members, count);
            count = 0;
            first_lag = 0;
            lag = 0;
        }
        members[count++] = member;
        first_lag += lag;
    }

    [[gnu::always_inline]] inline void finish() {
        if (count > 0) {
            sweep_group<entry, bytes, unroll>(best, schedule, members, count);
            count = 0;
            first_lag = 0;
        }
    }
};

// Every item, admitted in order and gathered into groups. Returns the row's
// last entry. A `left_out` row (plan.hpp) is swept by the same schedule and
// kernel: only its ranges, fills and the sign of the values differ, and the
// entries below best[0] that it reads are zeros of the caller's.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline std::int64_t sweep_all(sweep_schedule schedule, row_counting counting,
                                                     std::span<entry> best,
                                                     std::int64_t weight_before,
                                                     std::int64_t total_weight,
                                                     std::span<const std::int32_t> values,
                                                     std::span<const std::int32_t> weights) {
    row_plan plan = start_plan(best.size(), weight_before, total_weight);
    group_sweeper<entry, bytes, unroll> sweeper{best.data(), schedule,
                                                group_span_entries<entry>(best.size())};
    for (std::size_t j = 0; j < values.size(); ++j) {
        const auto weight = static_cast<std::size_t>(weights[j]);
        sweeper.add(counting == row_counting::taken
                        ? admit(plan, weight, values[j])
                        : admit_left_out(plan, weight, values[j], left_out_floor<entry>));
    }
    sweeper.finish();
    return static_cast<std::int64_t>(best.back());
}

// Items whose ranges and fills the caller has planned, swept by the same
// groups, exactly as one after the other: an item's fill must hold only
// entries that no item before it writes.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline void sweep_planned(sweep_schedule schedule, std::span<entry> best,
                                                 std::span<const item_sweep> items) {
    group_sweeper<entry, bytes, unroll> sweeper{best.data(), schedule,
                                                group_span_entries<entry>(best.size())};
    for (const item_sweep& item : items) {
        sweeper.add(item);
    }
    sweeper.finish();
}
