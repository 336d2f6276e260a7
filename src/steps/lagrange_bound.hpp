// A bound that prices the number of items a set holds as well as its
// weight: what makes instances whose values lie near a line v = a w + m
// (with noise, and outliers the line does not explain) tractable, where the
// linear relaxation is loose by about m times a fraction of an item and the
// count bound (count_bound.hpp), which needs every rate in order, does not
// apply.
//
// For integers p >= 0, q > 0 and lambda, with the reduced cost of an item
//   rc_i = q (v_i - lambda) - p w_i,
// the identity q v(X) = sum_X rc_i + q lambda |X| + p w(X) gives, for any
// set X of weight at most C and of at most K items (lambda >= 0) or at
// least K items (lambda <= 0),
//   q v(X) <= sum_X rc_i + q lambda K + p C                           (1)
//          <= sum_i max(rc_i, 0) + q lambda K + p C = whole.
// This is the Lagrangian relaxation of the knapsack with the constraint
// on |X| added, at multipliers lambda on the count and p / q on the
// weight; any multipliers give a valid bound, good ones a tight one, so
// the multipliers are only a choice and are found in floating point,
// while every bound is exact integer arithmetic.
//
// Where the linear relaxation takes more items than fit (K = the most that
// do), the constraint |X| <= K cuts it. Where it takes fewer, k and a
// fraction, every set holds at most k items or at least k + 1, and each
// kind has a bound (1) of its own, at most k with lambda >= 0 and at least
// k + 1 with lambda <= 0: both below the linear one, which is what the
// fraction of an item costs it.
//
// Two uses of (1):
// - Fixing: an item with rc_j < 0 in X, or with rc_j > 0 left out, takes
//   |rc_j| off the sum: q v(X) <= whole - |rc_j|. Where that is below
//   q (t + 1), every set totalling more than t takes item j exactly when
//   rc_j > 0; the items so fixed are taken out of the instance (the
//   capacity less those taken in) before any step is formed.
// - A step: a set T of `count` items, `weight` and `total`, completed by
//   adding items A and removing items R among those not yet decided:
//   sum_X rc = sum_T rc + sum_A rc - sum_R rc, where sum_T rc = q (total -
//   lambda count) - p weight and the rest is at most the open gains, the
//   sum of max(rc, 0) over the items that may still be added and of
//   max(-rc, 0) over those that may still be removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bound.hpp"
#include "item_order.hpp"

struct lagrange_bound {
    bool active;
    std::int64_t lambda;
    std::int64_t p;
    std::int64_t q;
    // K: the most items of the sets bounded (lambda >= 0), or the fewest.
    std::int64_t count_limit;
    // Whether K is the fewest (then lambda <= 0).
    bool at_least;
    // q lambda K, and the bound on q v(X) of every set: `whole` in (1).
    wide_int count_term;
    wide_int whole;
};

inline wide_int reduced_cost(const lagrange_bound& bound, step_item item) {
    return wide_int{bound.q} * (std::int64_t{item.value} - bound.lambda) -
           wide_int{bound.p} * item.weight;
}

// What a set may still gain from an item not yet decided: max(rc, 0) for
// one that may be added, max(-rc, 0) for one that may be removed.
inline wide_int open_gain(const lagrange_bound& bound, step_item item, bool held) {
    const wide_int rc = reduced_cost(bound, item);
    const wide_int gain = held ? -rc : rc;
    return gain > 0 ? gain : 0;
}

// Whether no set totalling more than `to_beat` can change the choice of
// `item` from the one its reduced cost makes (taken when positive).
inline bool fixed_by_cost(const lagrange_bound& bound, step_item item, std::int64_t to_beat) {
    wide_int rc = reduced_cost(bound, item);
    if (rc < 0) {
        rc = -rc;
    }
    return bound.whole - rc < wide_int{bound.q} * (wide_int{to_beat} + 1);
}

// Whether a step of `count` items, `weight` and `total` may, with the
// items still open (`gains`, their open gains summed), total more than
// `to_beat` within `capacity`.
inline bool may_beat_counted(const lagrange_bound& bound, std::int64_t capacity, std::int64_t total,
                             std::int64_t count, std::int64_t weight, wide_int gains,
                             std::int64_t to_beat) {
    return wide_int{bound.q} * (wide_int{total} - wide_int{bound.lambda} * count - to_beat - 1) +
               wide_int{bound.p} * (capacity - weight) + bound.count_term + gains >=
           0;
}

// The value and the weight of the items every set of a kind holds.
struct held_items {
    std::int64_t value;
    std::int64_t weight;
};

inline held_items held_by(std::span<const step_item> held) {
    held_items sum{0, 0};
    for (const step_item it : held) {
        sum.value += it.value;
        sum.weight += it.weight;
    }
    return sum;
}

// A kind of set and its bound: every set of the kind holds the items
// `held` and, of `items`, as many more as the bound's count limit allows,
// within the capacity less the weight of `held`. The bound is on the total
// of those more; `held` adds its value to every set.
struct counted_kind {
    lagrange_bound bound;
    std::vector<step_item> items;
    std::vector<step_item> held;
};

// The kinds that together cover every set of `items` within `capacity`,
// of at most `most_items` items, that totals more than `to_beat`, each
// with a bound. They start as the sets of at most k items and, where k + 1
// fit, those of more, which hold only items that fit along with k others
// (fitting_with), where the linear relaxation takes k items and a
// fraction; else as all sets, of at most `most_items`. A kind whose
// relaxation takes a fraction of an item may then be split by whether its
// sets hold that item, or by their count, and a kind whose bound says no
// set of it beats `to_beat` is dropped: no kinds at all, when no set
// beats `to_beat`.
struct priced_kinds {
    std::vector<counted_kind> kinds;
    // The bound of the linear relaxation, which the kinds' are held against.
    std::int64_t linear;
    // The lowest largest total of a kind, `to_beat` where one of the first
    // two (by count) was dropped: how far the best-bounded kind is from the
    // linear bound.
    wide_int lowest;
};

// Adds its work, in the units of the step engine, to `work`; kinds are
// split only while `work` is below `work_limit`.
priced_kinds make_lagrange_bounds(std::span<const step_item> items, std::int64_t capacity,
                                  std::int64_t most_items, std::int64_t to_beat,
                                  std::size_t work_limit, std::size_t& work);

// The items that some set of at least `count` items within `capacity` may
// hold: those that fit along with the count - 1 lightest of the others.
std::vector<step_item> fitting_with(std::span<const step_item> items, std::int64_t capacity,
                                    std::int64_t count);

// The bound with the same multipliers for `items` within `capacity`, sets
// of at most (or at least) `count_limit` items.
lagrange_bound with_multipliers(const lagrange_bound& multipliers, std::span<const step_item> items,
                                std::int64_t capacity, std::int64_t count_limit);
