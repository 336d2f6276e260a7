// The steps, heaviest item first.
//
// The row. Items are taken in order of weight, heaviest first. After the
// first i items, the row is a list of steps (weight, total), each the
// weight and total of some set of those items that fits, weights and
// totals both strictly rising: the steps of the plain sweep's row over
// those items, less the ones dropped below. Item i + 1, of weight w and
// value v, makes each step (x, t) with x + w <= capacity a candidate
// (x + w, t + v) beside the steps themselves; the two lists, each in
// order of weight, are merged into the next row.
//
// What is dropped, and why the answer stays exact. `known` is always the
// total of a set that fits (the caller's, the greedy solution's, or a
// step's), so the answer is at least known. A candidate (x, t) is dropped
// when
//  - a candidate before it in the merge, of no more weight, has a total
//    of at least t (it is dominated: whatever completes it completes that
//    one, in no more weight, to no less), or
//  - t + L(capacity - x) <= known, where L(r) is the floor of the linear
//    relaxation, within r, of a superset of the items still to come (the
//    items from the last rebuilt bound on): no set of those items within
//    r totals more, so no completion of it beats known; or
//  - t + R(capacity - x) <= known, where R(r) is the rounded rows' bound
//    (rounded.hpp) for a superset of the items still to come, the items
//    from the first of their run on: the most a set of those items totals
//    whose weights, rounded down to a unit, fit r rounded down, which every
//    set of them that fits r is, so again none within r totals more.
// A candidate dropped by the first rule after one dropped by another is
// dropped by that one too (its total is no more and its room no more, and
// both bounds only grow with the room), so the first rule may compare with
// every candidate seen, kept or not.
//
// Claim: if some set that fits totals more than known, then after every
// item a kept step (x, t) dominates the part of one such set S* among the
// items taken so far, P: x <= w(P), t >= v(P). It holds at the start, (0,
// 0). Through item i + 1: where S* leaves the item out, P is unchanged and
// the step that dominated it is a candidate again; where S* holds it, that
// step plus the item is a candidate, of weight at most w(P) + w <= w(S*) <=
// capacity. That candidate, or one that dominates it, is kept by the first
// rule, and by the others: it plus S*'s items still to come fits, and
// totals at least v(S*) > known, so t + L(capacity - x) >= v(S*) > known,
// and t + R(capacity - x) too. At the end, no items are left, and a kept
// step totals at least v(S*).
//
// So the answer is the larger of known and the last step's total (the
// largest of the row). Keeping a candidate that could be dropped never
// breaks the claim, which is why the second rule may test against an older
// (lower) known and an older superset: the steps are tested against both
// as they stand at each rebuild of the bound, and between rebuilds only the
// new candidates (b) are tested, as every step carried over (a) passed the
// same test already.
//
// Known rises as sets that fit are found: the largest total of each row,
// and from time to time some steps completed greedily by the items still
// to come, in order of value per unit of weight and heaviest first (the
// latter fills the room closely where the weights come in a few sizes:
// groups of 10, 1,000 items under 10^8 formed half the steps with them).
//
// The bound. L is read from the items sorted by value per unit of weight,
// with running sums of weights and values, of the items from some index
// on in the heaviest-first order: a superset of those still to come, so
// its relaxation is at least theirs. It is rebuilt, in one pass over the
// items, once the steps formed since the last rebuild outnumber the items
// four times: its cost stays below the merges'. The steps of a row are in
// order of weight, so the room falls along the row and the break item of
// the relaxation is found by a pointer that only moves back.
//
// The rounded bound. Where the heavy items come in groups of near-equal
// weight, the relaxation fills any room with fractions of them, while whole
// ones leave gaps of thousands: a set of heavy items whose room the lighter
// ones can fill only with such a gap passes the linear test, and rows of
// millions of steps form (groups of 10, 1,000 items under 10^8: 7.7e8
// steps). The rounded rows see the gaps, even in units of a two-hundredth
// of the lightest group's weight (2^10 there): they drop seven steps in
// eight. They cost some
// items * 2^17 updates of the dense sweep, which a run that forms a few
// thousand steps would not recover: they are made at the first rebuild of
// the linear bound after the steps formed reach a sixty-fourth of that (a
// step formed takes as long as some fifty updates), and the steps are
// tested against them from then on.
#include "heaviest_first.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "pace.hpp"
#include "rounded.hpp"
#include "steps/item_order.hpp"

namespace {

using item = step_item;

// The linear relaxation of the items from `from` on (in the heaviest-first
// order), in order of value per unit of weight: running sums over them.
struct rest_bound {
    std::vector<item> items;
    std::vector<std::int64_t> weight_before;  // of items[0..k), k = 0..size
    std::vector<std::int64_t> value_before;
};

void rebuild(rest_bound& bound, const std::vector<item>& by_rate,
             const std::vector<std::size_t>& rank_of_rate, std::size_t from) {
    const std::size_t n = by_rate.size();
    bound.items.resize(n + 1);
    bound.weight_before.resize(n + 2);
    bound.value_before.resize(n + 2);
    std::size_t m = 0;
    std::int64_t weight = 0;
    std::int64_t value = 0;
    bound.weight_before[0] = 0;
    bound.value_before[0] = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Written whatever its place, and kept by moving past it.
        const item it = by_rate[k];
        const bool still_to_come = rank_of_rate[k] >= from;
        bound.items[m] = it;
        weight += still_to_come ? it.weight : 0;
        value += still_to_come ? it.value : 0;
        m += static_cast<std::size_t>(still_to_come);
        bound.weight_before[m] = weight;
        bound.value_before[m] = value;
    }
    bound.items[m] = {0, 1};
    bound.items.resize(m + 1);
    bound.weight_before.resize(m + 1);
    bound.value_before.resize(m + 1);
}

// A row of steps in order of weight, of which the first `fitting` still
// fit beside the item.
struct row_view {
    const std::int32_t* weights;
    const std::int64_t* totals;
    std::size_t size;
    std::size_t fitting;
};

struct row_out {
    std::int32_t* weights;
    std::int64_t* totals;
};

// Merges the steps (a) and the steps with the item of weight `w` and value
// `v` (b) in order of weight, the larger total first at equal weights, into
// `out`, keeping each candidate that no earlier one dominates and, where
// tested (every b, and every a where `test_steps`), that may still beat
// `known` by the linear bound and, where there are `rounded` rows, by
// theirs for the items from `to_come` on; returns how many were kept. A kept
// candidate is written, and kept by moving past it.
//
// The test, t + L(room) > known, without a division: with need = known -
// t - (the values of the whole items of the relaxation), floor(r * v' /
// w') > need, for the room r left beside the whole items and the break
// item (v', w'), is r * v' >= (need + 1) * w'; r < w' makes it false for
// need >= v', so need is cut to v', and every product stays below 2^62.
// Past the last item stands one of value 0 and weight 1, whose term is 0.
std::size_t merge(row_view in, row_out out, std::int64_t w, std::int64_t v, std::int64_t capacity,
                  std::int64_t known, const rest_bound& bound, bool test_steps,
                  const rounded_rows* rounded, std::size_t to_come) {
    const std::int64_t* const weight_before = bound.weight_before.data();
    const std::int64_t* const value_before = bound.value_before.data();
    const item* const rest = bound.items.data();
    // The break item for the whole capacity, found by halving: the walk
    // back from the last item cost each merge a pass over the items still
    // to come, which for 10,000 items of groups under 10^5 was most of the
    // run.
    std::size_t k = static_cast<std::size_t>(
        std::upper_bound(weight_before, weight_before + bound.items.size(), capacity) -
        weight_before - 1);
    const std::int64_t* const rounded_rest =
        rounded != nullptr ? rounded->row_from(to_come) : nullptr;
    const unsigned rounded_shift = rounded != nullptr ? rounded->shift : 0;
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t kept = 0;
    std::int64_t best_seen = -1;
    const auto consider = [&](std::int64_t x, std::int64_t t, bool test) {
        if (t <= best_seen) {
            return;
        }
        best_seen = t;
        out.weights[kept] = static_cast<std::int32_t>(x);
        out.totals[kept] = t;
        if (!test) {
            ++kept;
            return;
        }
        // The room falls as x rises: the break item only moves back.
        const std::int64_t room = capacity - x;
        while (weight_before[k] > room) {
            --k;
        }
        const std::int64_t need = known - t - value_before[k];
        const item next = rest[k];
        const std::int64_t left = room - weight_before[k];
        bool may = (need < 0) | (left * next.value >=
                                 (std::min<std::int64_t>(need, next.value) + 1) * next.weight);
        if (may && rounded_rest != nullptr) {
            may = t + rounded_rest[static_cast<std::size_t>(room >> rounded_shift)] > known;
        }
        kept += static_cast<std::size_t>(may);
    };
    while (a < in.size && b < in.fitting) {
        const std::int64_t xa = in.weights[a];
        const std::int64_t ta = in.totals[a];
        const std::int64_t xb = in.weights[b] + w;
        const std::int64_t tb = in.totals[b] + v;
        if (xa < xb || (xa == xb && ta >= tb)) {
            consider(xa, ta, test_steps);
            ++a;
        } else {
            consider(xb, tb, true);
            ++b;
        }
    }
    for (; a < in.size; ++a) {
        consider(in.weights[a], in.totals[a], test_steps);
    }
    for (; b < in.fitting; ++b) {
        consider(in.weights[b] + w, in.totals[b] + v, true);
    }
    return kept;
}

// Some steps of the row completed greedily by the items still to come, in
// two orders: by value per unit of weight (`bound` holds exactly those
// items, just rebuilt), and heaviest first (`rest`), which fills the room
// closely where the weights come in a few sizes: the best total of those
// sets, each of which fits. A few dozen steps spread along the row, the
// last among them.
constexpr std::size_t completed_steps = 32;

std::int64_t completed(const rest_bound& bound, std::span<const item> rest,
                       const std::int32_t* weights, const std::int64_t* totals, std::size_t size,
                       std::int64_t capacity) {
    std::int64_t best = 0;
    const std::size_t stride = std::max<std::size_t>(size / completed_steps, 1);
    const std::span<const item> by_rate(bound.items.data(), bound.items.size() - 1);
    // The last step, and every stride-th one before it.
    for (std::size_t ahead = 0; ahead < size; ahead += stride) {
        const std::size_t s = size - 1 - ahead;
        const std::int64_t room = capacity - weights[s];
        best = std::max(
            {best, greedy_fill(by_rate, room, totals[s]), greedy_fill(rest, room, totals[s])});
    }
    return best;
}

// The bound is rebuilt once the steps formed since the last rebuild reach
// this many times the items: a rebuild costs a few times a step's merge.
constexpr std::uint64_t rebuild_every = 4;

// How much longer than the time left the row as it is may project its
// merges with the items still to come before a run told to give up early
// does: such projections run high.
constexpr double projection_margin = 1.5;

// Work between two reads of the clock.
constexpr std::uint64_t clock_every = std::uint64_t{1} << 16;

// The rounded rows: a unit of at least 2^7 and rows of at most 2^17
// entries (1 MiB), in at most 16 runs of items, all of them within a
// quarter of the memory the steps may have; made once the steps formed
// reach a sixty-fourth of what the rows cost: their updates, and their
// bytes, each faulted in and written (for 50 items of groups under 10^6,
// the 1 MiB of 17 rows took four times what the whole run had taken
// before them, and did not shorten it). Finer units drop no more steps
// on groups under 10^8 (the gaps they see are a group's weight apart), and
// cost more to sweep and to read.
constexpr unsigned least_rounded_shift = 7;
constexpr std::size_t most_rounded_entries = std::size_t{1} << 17;
constexpr std::size_t most_rounded_segments = 16;
constexpr std::uint64_t rounded_after = 64;

unsigned rounded_shift(std::int64_t capacity) {
    unsigned shift = least_rounded_shift;
    while ((static_cast<std::uint64_t>(capacity) >> shift) + 1 > most_rounded_entries) {
        ++shift;
    }
    return shift;
}

// The entries of each rounded row over `capacity`.
std::uint64_t rounded_entries(std::int64_t capacity) {
    return (static_cast<std::uint64_t>(capacity) >> rounded_shift(capacity)) + 1;
}

// The rounded rows for the items in heaviest-first order, or none where
// even one run of them would take more than a quarter of the memory of
// `steps` steps, as a merge holds them.
std::optional<rounded_rows> rows_for(std::span<const item> items, std::int64_t capacity,
                                     std::size_t steps) {
    const std::uint64_t row_bytes = rounded_entries(capacity) * sizeof(std::int64_t);
    constexpr std::uint64_t step_bytes = 8 * heaviest_first_step_bytes;
    const std::uint64_t memory = steps > std::numeric_limits<std::uint64_t>::max() / step_bytes
                                     ? std::numeric_limits<std::uint64_t>::max()
                                     : steps * step_bytes;
    const std::uint64_t rows = memory / 4 / row_bytes;
    if (rows < 2) {
        return std::nullopt;
    }
    return make_rounded_rows(items, capacity, rounded_shift(capacity),
                             std::min<std::uint64_t>(most_rounded_segments, rows - 1));
}

}  // namespace

heaviest_first_outcome heaviest_first_best_total(const prepared_instance& prepared,
                                                 std::int64_t known,
                                                 const heaviest_first_limits& limits) {
    const auto start = std::chrono::steady_clock::now();
    const std::size_t n = prepared.values.size();
    const std::int64_t capacity = prepared.capacity;
    std::vector<item> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        items[i] = {prepared.values[i], prepared.weights[i]};
    }
    std::sort(items.begin(), items.end(), [](item a, item b) {
        return a.weight != b.weight ? a.weight > b.weight : a.value > b.value;
    });
    // The items by rate, each with its place in the heaviest-first order.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return more_efficient(items[a], items[b]);
    });
    std::vector<item> by_rate(n);
    for (std::size_t k = 0; k < n; ++k) {
        by_rate[k] = items[order[k]];
    }
    known = std::max(known, greedy_fill(by_rate, capacity, 0));

    heaviest_first_outcome outcome{std::nullopt, known, 0};
    rest_bound bound;
    std::uint64_t since_rebuild = 0;
    std::uint64_t next_clock = clock_every;
    // The row's size at the last reading of the clock.
    std::size_t size_at_clock = 0;
    // Two rows, each with room for the most candidates a merge forms; the
    // row in use is [0, size).
    std::vector<std::int32_t> weights{0};
    std::vector<std::int64_t> totals{0};
    std::vector<std::int32_t> next_weights;
    std::vector<std::int64_t> next_totals;
    std::size_t size = 1;
    std::int64_t tested_against = known;
    // The rounded rows, once made, and what they cost: the updates of their
    // sweep and the bytes of at most most_rounded_segments + 1 rows.
    std::optional<rounded_rows> rounded;
    bool rounded_tried = false;
    const std::uint64_t entries = rounded_entries(capacity);
    const std::uint64_t rounded_cost =
        n * entries +
        (std::min<std::uint64_t>(most_rounded_segments, n) + 1) * entries * sizeof(std::int64_t);
    std::size_t most_steps = limits.steps;
    // What the rounded rows took to make: spent once, not at the pace of
    // the merges that the time left is judged by (a millisecond of the
    // four that groups of 5, 1,000 items under 10^6, take in a fresh
    // process).
    std::int64_t once_nanoseconds = 0;
    std::uint64_t since_completed = 0;
    std::int64_t completed_weight = capacity + 1;
    for (std::size_t i = 0; i < n; ++i) {
        // The bound and the known total the steps are tested against change
        // only here: a step kept by the last merge passed the same test,
        // and only the new candidates are tested until the next rebuild.
        const bool rebuilt = i == 0 || since_rebuild >= rebuild_every * n;
        // The clock is read at each rebuild too, before the rows are made:
        // a turn left with almost no time ends there, not after its first
        // clock_every units of work (a millisecond or more).
        if (rebuilt && limits.nanoseconds != std::numeric_limits<std::int64_t>::max() &&
            nanoseconds_since(start) >= limits.nanoseconds) {
            return outcome;
        }
        if (rebuilt) {
            rebuild(bound, by_rate, order, i + 1);
            since_rebuild = 0;
            tested_against = known;
            if (!rounded_tried && outcome.work >= rounded_cost / rounded_after) {
                rounded_tried = true;
                const auto rows_start = std::chrono::steady_clock::now();
                rounded = rows_for(items, capacity, limits.steps);
                once_nanoseconds += nanoseconds_since(rows_start);
                if (rounded) {
                    most_steps -= static_cast<std::size_t>(rounded->bytes() /
                                                           (8 * heaviest_first_step_bytes));
                }
            }
        }
        const std::int64_t w = items[i].weight;
        const std::int64_t v = items[i].value;
        // The steps that still fit with the item.
        const auto fitting = static_cast<std::size_t>(
            std::upper_bound(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(size),
                             capacity - w) -
            weights.begin());
        // No merge starts that the work or the pace so far says would end
        // beyond the limits: one merge of a long row can take a while.
        const std::uint64_t formed = size + fitting;
        if (outcome.work + formed > limits.work) {
            return outcome;
        }
        if (limits.nanoseconds != std::numeric_limits<std::int64_t>::max() &&
            outcome.work + formed >= next_clock) {
            const std::int64_t spent = nanoseconds_since(start);
            const double pace = outcome.work == 0 ? 0.0
                                                  : static_cast<double>(spent - once_nanoseconds) /
                                                        static_cast<double>(outcome.work);
            // Nor one where the row as it is, merged with every item still to
            // come, would take more than half as long again as the time
            // left, where the caller has other ways to spend it on: rows
            // that grow this long with many items ahead seldom shrink
            // enough, though some do (groups of 10, 1,000 items under 10^8,
            // take half of what the row as it is at their midpoint
            // projects; groups of 5, 400 and 1,000 items under 10^6, about
            // three quarters, which without the margin made them give up
            // with most of their time to go). A row smaller than at the last
            // reading of the clock is past its peak, and the projection from
            // it runs higher still: it is not made (groups of 8, 400 items
            // under 10^6, past their peak at 3,200 steps, projected three
            // times what was left, and gave up 1.3 ms from the answer).
            const double ahead = static_cast<double>(size) * static_cast<double>(n - i);
            if (static_cast<double>(spent) + pace * static_cast<double>(formed) >
                    static_cast<double>(limits.nanoseconds) ||
                (limits.projected && size >= size_at_clock &&
                 pace * ahead >
                     projection_margin * static_cast<double>(limits.nanoseconds - spent))) {
                return outcome;
            }
            size_at_clock = size;
            next_clock = outcome.work + formed + clock_every;
        }
        if (next_weights.size() < size + fitting) {
            next_weights.resize(size + fitting);
            next_totals.resize(size + fitting);
        }
        // The candidates in order of weight, the steps themselves (a) and
        // the steps with the item (b), the larger total first at equal
        // weights: every candidate is written, and kept by moving past it.
        const std::size_t kept =
            merge({weights.data(), totals.data(), size, fitting},
                  {next_weights.data(), next_totals.data()}, w, v, capacity, tested_against, bound,
                  rebuilt, rounded ? &*rounded : nullptr, i + 1);
        outcome.work += formed;
        since_rebuild += formed;
        weights.swap(next_weights);
        totals.swap(next_totals);
        size = kept;
        if (size == 0) {
            break;
        }
        known = std::max(known, totals[size - 1]);
        // The completions cost a quarter of the merges at most, and come
        // once more each time the weights halve (at most 31 times): the
        // first sets of each size of item are the ones they complete well.
        since_completed += formed;
        if (rebuilt && (since_completed >= 4 * completed_steps * n || 2 * w <= completed_weight)) {
            since_completed = 0;
            completed_weight = w;
            known = std::max(known, completed(bound, std::span<const item>(items).subspan(i + 1),
                                              weights.data(), totals.data(), size, capacity));
        }
        outcome.known = known;
        if (size > most_steps) {
            return outcome;
        }
    }
    outcome.total = known;
    return outcome;
}
