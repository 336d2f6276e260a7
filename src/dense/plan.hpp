// The plan of the dense sweep: which entries of the row each item must
// sweep, and which it must first fill, as plain ranges [low, high). No
// vector code: the schedule and the kernel carry the ranges out.
//
// Invariant (the trimmed ranges): sweeping every item over its own range,
// after filling its fill range, in the order the items were admitted, leaves
// in the row's last entry exactly what the plain downward sweep of the same
// items over the whole row leaves there. The proof is beside `admit`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

// An item, the entries [low, high) it must sweep, and the entries
// [fill_low, fill_high) that must hold `fill_value` before it does.
struct item_sweep {
    std::size_t low;
    std::size_t high;
    std::size_t weight;
    std::int64_t value;
    std::size_t fill_low;
    std::size_t fill_high;
    std::int64_t fill_value;
};

// What the items admitted so far, in the order they came, say about the
// entries the answer still needs, over a row of `entries` entries whose last
// one, best[entries - 1], is the answer.
//
// With `done_weight` the total weight of those items and `done_value` the
// total of their values, every entry from done_weight up holds done_value in
// the full table, so only the entries [0, kept_high), kept_high =
// min(entries, done_weight + 1), are kept; an item that extends them first
// fills the entries it newly reaches with that total. And with
// `later_weight` the weight of the items still to come, an entry below
// entries - 1 - later_weight can never again be read on the way to the
// answer: each later item reads at most its weight below the entries it
// updates, so an item need not update them.
struct row_plan {
    std::size_t entries;
    std::size_t kept_high;
    std::int64_t done_weight;
    std::int64_t done_value;
    std::int64_t later_weight;
};

// A plan over a row of `entries` entries, 1 at least, of which the items
// given as `weight_before` are already swept (0 for a new row of zeros),
// for items of weight `total_weight` in all, these included. Requires
// entries <= total_weight + 1: the caller ends the row at the total weight.
inline row_plan start_plan(std::size_t entries, std::int64_t weight_before,
                           std::int64_t total_weight) {
    const auto kept_high =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(entries), weight_before + 1));
    return {entries, kept_high, weight_before, 0, total_weight - weight_before};
}

// The lowest entry the answer can still read once the items admitted so
// far have swept: entries - 1 - later_weight, or 0 (the argument is beside
// `admit`).
inline std::size_t lowest_needed(const row_plan& plan) {
    return static_cast<std::size_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(plan.entries) - 1 - plan.later_weight, 0));
}

// Admits the next item, of weight 1 to entries - 1 and a value that fits
// the entries, and returns the ranges it must fill and sweep.
//
// Why the ranges are enough. The item's range ends at kept_high: entries
// above it hold done_value, the total of all items so far, which this item
// cannot raise without exceeding their weight. It starts at the larger of
// its weight (below, the plain sweep leaves the entry alone) and `needed`,
// entries - 1 - later_weight: the answer is read at entries - 1, each later
// item reads no lower than its weight below what it updates, so no chain of
// later reads reaches below `needed`. The range is never empty: the weight
// is at most min(entries - 1, done_weight), and so is `needed`, because the
// row ends at or below the total weight.
//
// The fill may run before the items admitted earlier have swept: they never
// touch an entry at or above their own kept_high, and this item reads none
// at or above its kept_high either (it takes from entries at most
// done_weight - weight). Only entries from `needed` up can still be read,
// and an entry at or above the old kept_high was never written, so it holds
// the 0 it was created with: a fill of 0 is left out.
inline item_sweep admit(row_plan& plan, std::size_t weight, std::int64_t value) {
    plan.done_weight += static_cast<std::int64_t>(weight);
    plan.later_weight -= static_cast<std::int64_t>(weight);
    const auto high = static_cast<std::size_t>(
        std::min(static_cast<std::int64_t>(plan.entries), plan.done_weight + 1));
    const std::size_t needed = lowest_needed(plan);
    item_sweep sweep{std::max(weight, needed), high, weight, value, high, high, plan.done_value};
    if (high > plan.kept_high) {
        if (plan.done_value != 0) {
            sweep.fill_low = std::max(plan.kept_high, needed);
        }
        plan.kept_high = high;
    }
    plan.done_value += value;
    return sweep;
}

// Which weight the row is indexed by. `taken`: best[w] is the best total of
// a set of weight at most w, the plain sweep's row. `left_out`: the row
// counts, from the other end, the weight left out of the items swept so
// far; it is the one to keep when the items nearly all fit, as it needs
// only total weight - capacity + 1 entries where `taken` needs capacity + 1.
//
// Why `left_out` gives the same answer. After items 1..j, of total weight D
// and total value V, let s[k] = best[D - k] - V for k <= D (best read at
// the plain sweep's row, the best total of a set of weight at most D - k),
// and s[k] = -infinity for k > D, where no set weighs less than nothing.
// So -s[k] is the least value a set of the items can leave out when it
// leaves out a weight of at least k. Item j + 1, of weight w and value v,
// adds w to D and v to V, and the plain update best'[x] = max(best[x],
// best[x - w] + v) becomes, at x = D + w - k,
//   s'[k] = max(s[k - w] - v, s[k]),
// with s[k - w] = 0 for k < w (best[x] for x >= D is V): the update of the
// `taken` row with value -v, read from a row that holds 0 below index 0.
// Over all n items, of total weight T, the answer best[capacity] is
// V + s[T - capacity]: the row needs the entries [0, T - capacity] only.
// The plan trims them exactly as `admit` argues for `taken`: the answer is
// the last entry, each later item reads no lower than its weight below
// what it updates, and entries beyond the weight swept so far hold
// -infinity, the fill, until an item first reaches them. An item reads at
// most its weight below an entry it updates, and never below index -w: a
// weight beyond the row acts as the row's size would, as every entry it
// reads lies below index 0 either way, so the sweep is given no larger
// weight than the row's size, and the row needs that many zeros, or the
// largest weight if less, below its index 0.
enum class row_counting { taken, left_out };

// What stands for -infinity in a `left_out` row: below every total a set
// can leave out, with room below it for one item's value. The caller keeps
// 32-bit entries only where the values add up to less than 2^30.
template <typename entry>
constexpr entry left_out_floor = std::numeric_limits<entry>::min() / 2;

// How many zeros a `left_out` row of `entries` entries needs below index 0
// for items whose heaviest weighs `heaviest`.
inline std::size_t left_out_margin(std::size_t entries, std::size_t heaviest) {
    return std::min(entries, heaviest);
}

// Admits the next item to a `left_out` row: its range is [needed, high),
// the weight it is swept with at most the row's size, its value negated,
// and the entries it reaches first hold `floor` before it sweeps.
inline item_sweep admit_left_out(row_plan& plan, std::size_t weight, std::int64_t value,
                                 std::int64_t floor) {
    const std::size_t kept_high = plan.kept_high;
    const item_sweep taken = admit(plan, weight, value);
    const std::size_t needed = lowest_needed(plan);
    item_sweep sweep{needed,     taken.high, std::min(weight, plan.entries), -value, taken.high,
                     taken.high, floor};
    if (taken.high > kept_high) {
        sweep.fill_low = std::max(kept_high, needed);
    }
    return sweep;
}
