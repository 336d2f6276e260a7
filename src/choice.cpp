// The choice of how the row is kept and how wide its entries are, and the
// bound on every feasible total that the width rests on. Nothing here
// allocates: the choice is made before the row exists.
#include "choice.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "bits/bits.hpp"
#include "dense/plan.hpp"

namespace {

// Below this many updates and bytes of row (a byte costs about an update:
// its page is faulted in and zeroed once touched) the full row takes well
// under a millisecond, less than the step engine's ordering of the items
// would.
constexpr std::uint64_t dense_only_updates = std::uint64_t{1} << 22;

// The steps' work is capped in units as well as in time (their time is
// set where they run, at the pace measured then): the cap is reached
// before the time only on a machine whose steps run faster than these
// figures say. One unit of the step engine's work (a step merged or an
// item ordered) takes 4 to 15 ns, the more for the steps the count bound
// tests too. The dense sweep does 8 to 40 updates a nanosecond over the whole run where
// its items are light enough to sweep in tiles or its row stays in the
// caches (12 for 1,000 strongly correlated items over a 10 MB row), and 3
// to 5 where each item streams a row from memory on its own (10,000 items
// over 100 MB): so a unit is worth about 100 updates of the one and 30 of
// the other (bench/compare.sh, and the classes of bench/make_class at 1,000
// and 10,000 items, coefficients to 10^4: the step engine alone against
// the dense sweep alone).
constexpr std::uint64_t cached_row_bytes = std::uint64_t{32} << 20;
constexpr std::uint64_t tiled_weight_bytes = std::uint64_t{8} << 10;
constexpr std::int64_t updates_per_work = 100;
constexpr std::int64_t streamed_updates_per_work = 30;

// Up to this many items the step engine's worst case is small enough to be
// priced: 2^20 steps of 24 bytes in three lists take 72 MiB.
constexpr std::size_t few_items = 20;

// Memory of the step engine: an item ordered, its weight and its value
// copied for the count bound.
constexpr std::uint64_t steps_bytes_per_item = 24;

constexpr std::int64_t largest_narrow = std::numeric_limits<std::int32_t>::max();

// Above this many items the bound is not worth its passes over them; the
// entries are then 32-bit only when the plain sum of the values allows it.
constexpr std::size_t most_items_to_bound = std::size_t{1} << 22;

__extension__ typedef unsigned __int128 wide_unsigned;
__extension__ typedef __int128 wide_signed;

// lambda = p / 2^32 in the bound below.
constexpr int rate_bits = 32;

// f at one rate, scaled by 2^32, and its slope just above it.
struct probe {
    std::uint64_t p;
    wide_unsigned scaled;
    std::int64_t slope;
};

// f(lambda) = lambda * capacity + sum over the items of max(0, value -
// lambda * weight), for lambda = p / 2^32. For every lambda >= 0 and every
// set S of items of weight at most the capacity, the total of S is
// sum_S (value - lambda * weight) + lambda * weight(S), at most f(lambda):
// each lambda gives an upper bound (the Lagrangian relaxation of the
// capacity), and the least of them is the linear relaxation's bound, found
// at the rate of the item that the greedy fill by rate cannot fit whole.
// Scaled by 2^32 every term is an exact integer below 2^96.
probe probe_at(const prepared_instance& prepared, std::int64_t capacity, std::uint64_t p) {
    wide_unsigned sum = static_cast<wide_unsigned>(p) * static_cast<std::uint64_t>(capacity);
    std::int64_t weight_still_gaining = 0;
    for (std::size_t j = 0; j < prepared.values.size(); ++j) {
        const wide_unsigned gain = static_cast<wide_unsigned>(prepared.values[j]) << rate_bits;
        const wide_unsigned cost =
            static_cast<wide_unsigned>(p) * static_cast<std::uint32_t>(prepared.weights[j]);
        if (gain > cost) {
            sum += gain - cost;
            weight_still_gaining += prepared.weights[j];
        }
    }
    // The items whose term still falls as lambda grows.
    return {p, sum, capacity - weight_still_gaining};
}

// The value at `p` of the tangent of f at `at`.
wide_signed tangent(const probe& at, std::uint64_t p) {
    return static_cast<wide_signed>(at.scaled) +
           static_cast<wide_signed>(at.slope) *
               (static_cast<wide_signed>(p) - static_cast<wide_signed>(at.p));
}

// The least scaled bound of the rates probed. f is convex: the probes keep a
// bracket [low, high] of the grid, f falling just above low and not above
// high, so the least of f lies within it, and every probe halves the
// bracket or, every other one, lands where the tangents at its ends meet,
// which for a piecewise linear f is soon its corner. Without `enough` the
// search ends with a bracket of one grid step: within it the least of f on
// the grid, above the linear bound by at most the slope, max(capacity, total
// weight), over 2^32. With `enough`, it ends as soon as a bound at most
// `enough` is found, or the tangents show that f stays above it: the lower
// of the two tangents at any point of the bracket is at most the value
// where they meet, at most f anywhere in between.
wide_unsigned least_scaled_bound(const prepared_instance& prepared, std::int64_t capacity,
                                 const wide_unsigned* enough) {
    probe low = probe_at(prepared, capacity, 0);
    if (low.slope >= 0) {
        return low.scaled;  // every item fits: the sum of the values
    }
    // From 2^63 up lambda is above every rate (value / weight < 2^31), every
    // term is 0 and f rises with slope `capacity`.
    const std::uint64_t above_every_rate = std::uint64_t{1} << 63;
    probe high{above_every_rate,
               static_cast<wide_unsigned>(above_every_rate) * static_cast<std::uint64_t>(capacity),
               capacity};
    wide_unsigned least = std::min(low.scaled, high.scaled);
    for (int step = 0; high.p - low.p > 1; ++step) {
        const auto meet = static_cast<long double>(high.scaled) -
                          static_cast<long double>(low.scaled) +
                          static_cast<long double>(low.slope) * static_cast<long double>(low.p) -
                          static_cast<long double>(high.slope) * static_cast<long double>(high.p);
        const long double corner =
            meet / (static_cast<long double>(low.slope) - static_cast<long double>(high.slope));
        std::uint64_t p = low.p;
        if (corner > static_cast<long double>(low.p)) {
            p = corner < static_cast<long double>(high.p) ? static_cast<std::uint64_t>(corner)
                                                          : high.p;
        }
        if (enough != nullptr) {
            if (least <= *enough) {
                break;
            }
            const wide_signed floor = std::min(tangent(low, p), tangent(high, p));
            if (floor > static_cast<wide_signed>(*enough)) {
                break;
            }
        }
        if (step % 2 == 1 || p <= low.p || p >= high.p) {
            p = low.p + (high.p - low.p) / 2;
        }
        const probe middle = probe_at(prepared, capacity, p);
        least = std::min(least, middle.scaled);
        (middle.slope >= 0 ? high : low) = middle;
    }
    return least;
}

// Rounded down: every total is a whole number, so the whole part of a bound
// is a bound.
std::int64_t unscaled(wide_unsigned scaled) {
    return static_cast<std::int64_t>(std::min<wide_unsigned>(
        scaled >> rate_bits, static_cast<wide_unsigned>(std::numeric_limits<std::int64_t>::max())));
}

}  // namespace

const char* row_keeping_name(row_keeping keeping) {
    switch (keeping) {
        case row_keeping::dense:
            return "dense";
        case row_keeping::bits:
            return "bits";
        case row_keeping::steps:
            return "steps";
        case row_keeping::none:
            return "none";
    }
    return "unknown";
}

std::int64_t relaxation_bound(const prepared_instance& prepared, std::int64_t capacity) {
    return unscaled(least_scaled_bound(prepared, capacity, nullptr));
}

// Each entry and each candidate is the total of a feasible set of items, so
// a bound on those is enough: first the plain sum of the values, then the
// relaxation.
bool totals_fit_narrow(const prepared_instance& prepared) {
    if (prepared.value_sum <= largest_narrow) {
        return true;
    }
    if (prepared.values.size() > most_items_to_bound) {
        return false;
    }
    const std::int64_t row_capacity =
        std::min<std::int64_t>(prepared.capacity, prepared.total_weight);
    const wide_unsigned enough = (static_cast<wide_unsigned>(largest_narrow) + 1) << rate_bits;
    return least_scaled_bound(prepared, row_capacity, &enough) < enough;
}

std::int64_t dense_updates(const prepared_instance& prepared, row_counting counting) {
    const std::uint64_t row = dense_entries(prepared, counting);
    const std::size_t margin =
        counting == row_counting::taken
            ? 0
            : left_out_margin(row, static_cast<std::size_t>(prepared.heaviest_weight));
    const std::size_t entries = row - margin;
    row_plan plan = start_plan(entries, 0, prepared.total_weight);
    std::int64_t updates = 0;
    for (std::size_t j = 0; j < prepared.values.size(); ++j) {
        const auto weight = static_cast<std::size_t>(prepared.weights[j]);
        const item_sweep sweep = counting == row_counting::taken
                                     ? admit(plan, weight, prepared.values[j])
                                     : admit_left_out(plan, weight, prepared.values[j], 0);
        updates +=
            static_cast<std::int64_t>(sweep.high - sweep.low + sweep.fill_high - sweep.fill_low);
    }
    return updates;
}

std::uint64_t dense_entries(const prepared_instance& prepared, row_counting counting) {
    if (counting == row_counting::taken) {
        return static_cast<std::uint64_t>(
                   std::min<std::int64_t>(prepared.capacity, prepared.total_weight)) +
               1;
    }
    const auto entries = static_cast<std::uint64_t>(
        std::max<std::int64_t>(prepared.total_weight - prepared.capacity, 0) + 1);
    return entries + left_out_margin(entries, static_cast<std::size_t>(prepared.heaviest_weight));
}

bool left_out_fits_narrow(const prepared_instance& prepared) {
    return prepared.value_sum < std::int64_t{1} << 30;
}

namespace {

// The dense row's counting: the one whose row and updates cost less, a
// byte of row counted as much as an update (its page must be faulted in
// and zeroed once it is touched, and the `taken` row of items that nearly
// all fit is touched from end to end as their ranges climb it).
struct dense_way {
    row_counting counting;
    bool narrow;
    std::int64_t updates;
    std::uint64_t row_bytes;
};

dense_way choose_dense(const prepared_instance& prepared, bool taken_narrow) {
    const dense_way taken{row_counting::taken, taken_narrow,
                          dense_updates(prepared, row_counting::taken),
                          dense_entries(prepared, row_counting::taken) * (taken_narrow ? 4 : 8)};
    if (prepared.total_weight - prepared.capacity >= prepared.capacity) {
        return taken;  // the left-out row is no narrower
    }
    const bool left_narrow = left_out_fits_narrow(prepared);
    const dense_way left{row_counting::left_out, left_narrow,
                         dense_updates(prepared, row_counting::left_out),
                         dense_entries(prepared, row_counting::left_out) * (left_narrow ? 4 : 8)};
    const auto cost = [](const dense_way& way) {
        return static_cast<std::uint64_t>(way.updates) + way.row_bytes;
    };
    return cost(left) < cost(taken) ? left : taken;
}

}  // namespace

// The choice, before anything is allocated. The cost of keeping every entry
// is known in advance, by the dense sweep or, where every item has one
// rate, by bits, and each is priced by what it will touch: the entries it
// updates and fills, the words it shifts, and its row. The step engine's
// cost is not known, so it runs only where keeping every entry would take
// long enough to matter, within a budget that is a small share of the
// full row's time and within the full row's memory: where either runs
// out, the full row takes over. Where the items are so few that the
// engine cannot run out (at most 2^n steps in a row), it runs unlimited
// wherever that costs less than the full row.
row_choice choose_row(const prepared_instance& prepared) {
    const bool narrow = totals_fit_narrow(prepared);
    if (prepared.total_weight <= prepared.capacity) {
        return {row_keeping::none,   narrow, {0, 0}, row_keeping::none,
                row_counting::taken, 0,      false,  0};
    }
    const dense_way dense = choose_dense(prepared, narrow);
    // The bits do in one word what the dense sweep does in 64 entries, in
    // the time of about 10 of its updates (0.7 ns a word, on the subset
    // sums of bench/make_class, 100 and 1,000 items, coefficients to 10^6).
    std::int64_t updates = dense.updates;
    std::uint64_t row_bytes = dense.row_bytes;
    std::int64_t full_work = dense.updates;
    row_counting full_counting = dense.counting;
    row_keeping full = row_keeping::dense;
    if (one_rate(prepared.values, prepared.weights)) {
        const row_counting counting =
            bits_counting(prepared.capacity, prepared.total_weight, prepared.heaviest_weight);
        const std::int64_t last =
            bits_last(counting, prepared.capacity, prepared.total_weight, prepared.heaviest_weight);
        const std::int64_t bits_words = bits_words_shifted(last, prepared.weights);
        const std::int64_t bits_updates = bits_words * 10;
        const std::uint64_t bits_bytes = bits_row_bytes(last);
        if (static_cast<std::uint64_t>(bits_updates) + bits_bytes <
            static_cast<std::uint64_t>(updates) + row_bytes) {
            full = row_keeping::bits;
            updates = bits_updates;
            row_bytes = bits_bytes;
            full_work = bits_words;
            full_counting = counting;
        }
    }
    row_choice choice{full, dense.narrow, {0, 0}, full, full_counting, 0, false, updates};
    const std::size_t n = prepared.values.size();
    const std::uint64_t item_bytes = n * steps_bytes_per_item;
    const std::uint64_t full_cost = static_cast<std::uint64_t>(updates) + row_bytes;
    if (full_cost < dense_only_updates) {
        return choice;
    }
    // The list of steps never holds more than 2^n, and a merge costs two
    // units a step: n items cost at most n 2^(n+1) units.
    if (n <= few_items) {
        const std::uint64_t certain_work = std::uint64_t{n} << (n + 1);
        const std::uint64_t certain_bytes =
            item_bytes + (std::uint64_t{3} << n) * steps_bytes_per_step;
        if (certain_work * updates_per_work < full_cost && certain_bytes < row_bytes) {
            choice.keeping = row_keeping::steps;
            choice.limits = {std::numeric_limits<std::size_t>::max(), std::size_t{1} << n};
            return choice;
        }
    }
    if (static_cast<std::uint64_t>(updates) < dense_only_updates || item_bytes >= row_bytes) {
        return choice;
    }
    const std::uint64_t mean_weight_bytes =
        static_cast<std::uint64_t>(prepared.total_weight) / n * (dense.narrow ? 4 : 8);
    const bool swept = full == row_keeping::dense && mean_weight_bytes > tiled_weight_bytes;
    const bool streams = swept && row_bytes > cached_row_bytes;
    const std::int64_t work_worth = streams ? streamed_updates_per_work : updates_per_work;
    choice.keeping = row_keeping::steps;
    choice.full_work = full_work;
    choice.full_streams = streams;
    choice.full_swept_bytes = swept ? row_bytes : 0;
    // The steps keep two lists, and a list that grows holds its old and new
    // arrays at once: three lists' worth at the most. Their time is set
    // where they run; the work is a second cap, at the pace measured on
    // one machine, which a machine whose steps run slower reaches only
    // after its time.
    choice.limits = {
        static_cast<std::size_t>(updates / work_worth / steps_time_share),
        static_cast<std::size_t>((row_bytes - item_bytes) / (3 * steps_bytes_per_step))};
    return choice;
}
