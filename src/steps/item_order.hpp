// The items in order of value per unit of weight, sorted only as far as the
// step engine reaches around the break item.
//
// Invariant: `items` is a permutation of the given items in which every item
// of [0, sorted_low) is at least as efficient as every item of
// [sorted_low, sorted_high), which is sorted, most efficient first, and every
// item of it at least as efficient as every item of [sorted_high, size). The
// unsorted rest lies in intervals with the same property among themselves:
// `left` holds those below sorted_low, `right` those above sorted_high, the
// nearest to the sorted range last. So the item next to the sorted range on
// either side is found by sorting the nearest interval's near end only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct step_item {
    std::int32_t value;
    std::int32_t weight;
};

// Whether `a` has a higher value per unit of weight than `b`. Exact: the
// cross products of two 32-bit numbers fit in 64 bits.
inline bool more_efficient(step_item a, step_item b) {
    return std::int64_t{a.value} * b.weight > std::int64_t{b.value} * a.weight;
}

// `total` and every item of `items`, in their order, that still fits in
// `room`: with the items by rate and nothing taken, the greedy solution.
inline std::int64_t greedy_fill(std::span<const step_item> items, std::int64_t room,
                                std::int64_t total) {
    for (const step_item item : items) {
        if (item.weight <= room) {
            room -= item.weight;
            total += item.value;
        }
    }
    return total;
}

// [low, high) of `items`; `sorted` when its items are already in order, as
// when they are all equally efficient.
struct item_interval {
    std::size_t low;
    std::size_t high;
    bool sorted;
};

struct item_order {
    std::vector<step_item> items;
    std::size_t sorted_low;
    std::size_t sorted_high;
    std::vector<item_interval> left;
    std::vector<item_interval> right;
    // Items moved or compared so far: the work of ordering, which the step
    // engine counts against its budget.
    std::size_t work;
    // Where the next pivot comes from: a fixed sequence, not the input's.
    std::uint64_t pivot_sequence;
};

// The break item: the first item, in order of efficiency, at which the items
// before it stop fitting `capacity`, with the weight and value of the items
// before it (the greedy solution).
struct break_point {
    std::size_t index;
    std::int64_t weight_before;
    std::int64_t value_before;
};

// Orders `order.items` around the break item by partitioning in linear
// expected time, leaving the sorted range around it and the rest in
// intervals. Precondition: the items' total weight exceeds `capacity`, and
// every weight is positive.
break_point find_break(item_order& order, std::int64_t capacity);

// Sorts the next interval on the right (left) into the sorted range, so that
// sorted_high grows (sorted_low falls) by one item at least. Returns false
// when there is no item left on that side.
bool sort_next_right(item_order& order);
bool sort_next_left(item_order& order);

// The most of `numbers` that add up to at most `total`, taken smallest first
// (or largest first), found by selection in linear expected time rather
// than a sort.
std::int64_t most_adding_up_to(std::vector<std::int32_t> numbers, std::int64_t total,
                               bool largest_first);

// The most items whose weights add up to at most `capacity`: the lightest.
std::int64_t most_items_fitting(std::span<const step_item> items, std::int64_t capacity);
