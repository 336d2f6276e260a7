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
// the smaller of that and most_items - count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bound.hpp"
#include "item_order.hpp"

struct count_bound {
    bool active;
    std::int64_t shift;
    exact_rate add_rate;     // max(add rate, 0): at least 0
    exact_rate remove_rate;  // at least add_rate
    std::int64_t most_items;
    // 0 where the weights of the two sides overlap.
    std::int64_t step_weight;
    // sums[k] = the total of the k largest values, when shift < 0.
    std::vector<std::int64_t> largest_sums;
};

// The bound for the items of `order` around break item `break_index`. Items
// whose choice the fixing test against `best` already decides (the greedy
// one) are left out of the rates: no better set changes them. Inactive when
// no shift gives rates in the right order, or the shift is 0 (then it is
// never tighter than the plain bound).
count_bound make_count_bound(const item_order& order, std::size_t break_index,
                             std::int64_t capacity, std::int64_t weight_before,
                             std::int64_t value_before, std::int64_t best);

// The fewest items that a set beating `best` must hold, given the sums of
// the largest values; more than there are items when none can.
std::int64_t fewest_items_beating(const count_bound& bound, std::int64_t best);
