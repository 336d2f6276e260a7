// A bound on how far a step can still rise that knows how many items a set
// can hold: what makes instances whose items have nearly equal rates
// (strongly correlated ones, subset sums shifted by a constant) tractable.
//
// With any integer `shift` m, the total of a set X reached from a step of
// `count` items by adding the items A and removing the items R is
//   step total + sum_A (v - m) - sum_R (v - m) + m (|A| - |R|).
// If every item that may still be added has (v - m) / w <= add_rate and
// every one that may still be removed has (v - m) / w >= remove_rate, with
// remove_rate >= max(add_rate, 0) = a, then as in the plain bound the middle
// terms are at most a * room when room = capacity - step weight >= 0 and
// remove_rate * room when room < 0. And |A| - |R| = |X| - count, where |X|
// <= most_items for every set that fits (m >= 0), and |X| >= the fewest
// items whose values can add up to more than `best` for every set that
// beats it (m < 0). For m = v - w constant, as in the strongly correlated
// classes, every (v - m) / w is 1 and the bound depends on the count alone.
//
// A step's own room limits its count too, where no item that may still be
// added is lighter than one that may still be removed (as when the order
// by rate is the order by weight): with `step_weight` at most the lightest
// of the first and at least the heaviest of the second, w(A) - w(R) >=
// step_weight (|A| - |R|), and w(A) - w(R) <= room, so |A| - |R| <=
// floor(room / step_weight). For m >= 0 the count term is then m times
// the smaller of that and most_items - count; and where only sets of at
// least k items are sought, a step with count + floor(room / step_weight)
// < k holds none of them.
//
// "May still be added or removed" means open: not yet done by the core,
// not done out of order, and not decided by the fixing test. The engine
// aims the bound again as the core moves on: over fewer items the rates
// come closer and the weights of the two sides part, and a few items out
// of line (an outlier lighter than the items to remove, say) are done out
// of order so that the rest are in line. A bound aimed at more items than
// are now open still holds: every quantity above is a maximum or minimum
// over the open items, and over fewer items it only becomes tighter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bound.hpp"
#include "item_order.hpp"

struct count_bound {
    bool active;
    std::int64_t shift;
    exact_rate add_rate;     // max(add rate, 0): at least 0
    exact_rate remove_rate;  // at least add_rate
    // The most items that fit `capacity`, -1 until a positive shift needs
    // them.
    std::int64_t most_items;
    // 0 where the weights of the two sides overlap.
    std::int64_t step_weight;
    // The work of aiming it so far, in the units of the step engine.
    std::size_t work;
    // When shift < 0: the fewest items whose values add up to more than
    // `fewest_above`, the `best` of the last aiming that needed them (-1
    // before); `best` only rises, so every set that beats it later holds
    // as many at least.
    std::int64_t fewest_items;
    std::int64_t fewest_above;
    std::int64_t capacity;
    // Whether it has been aimed before.
    bool aimed;
};

// An item to be done out of order, and whether the greedy set holds it
// (then it is to be removed, else added).
struct pulled_item {
    step_item item;
    bool held;
};

// Whether the pulled item `p` stands for `item`, found on the side `held`
// says. Items equal in value and weight on the same side of the break item
// are interchangeable, so which of them was pulled makes no difference; on
// opposite sides they are not (one is held, the other not).
inline bool stands_for(pulled_item p, step_item item, bool held) {
    return p.held == held && p.item.value == item.value && p.item.weight == item.weight;
}

// Which items of `order` are still open: those of [removed, added) are
// done, and of the others those that the fixing test of `greedy` decides
// are not.
struct count_span {
    std::size_t removed;
    std::size_t added;
    greedy_fix greedy;
    // Items done out of order, each once: they are no longer open either.
    std::span<const pulled_item> pulled;
};

// At most `most` open items that, once done, leave the bound the rest in
// order: no item to add lighter than one to remove, and the rates in order
// at the shift of the rest. Empty when more would be needed, or none.
std::vector<pulled_item> items_out_of_line(const item_order& order, const count_span& span,
                                           std::int64_t best, std::size_t most);

// The bound for items within `capacity`, inactive until it is aimed.
count_bound make_count_bound(std::int64_t capacity);

// Aims the bound at the items still open against `best`: the shift, the
// rates and the step weight over them. The fewer items are open, the
// closer the rates and the more often the bound applies, so the engine
// aims it again as its core moves on. Inactive when no shift gives rates
// in the right order, or the shift is 0 (then it is never tighter than
// the plain bound).
// The search for the shift takes at most about `work_limit` units of work
// (a unit an item and pass) once the items are gathered.
void aim_count_bound(count_bound& bound, const item_order& order, const count_span& span,
                     std::int64_t best, std::size_t work_limit);
