// A search for a better feasible set near the greedy one, for when the
// bounds alone leave too many steps: from the greedy set, pass after pass,
// the best one or two moves (an item added, with or without one removed).
//
// Where items have nearly equal rates (strongly correlated instances,
// subset sums) every step that fills the capacity to within a little keeps
// a bound above the best total found so far, and the row grows until some
// set fills it exactly. Two exchanges reach most weights near the capacity
// at once, and a total at the bound ends the engine's work on the spot.
//
// Exactness: the search only ever returns the total of a set it has built,
// of distinct items and of weight within the capacity, or `best` itself.
// So what it returns is a feasible total, which is all that the engine
// asks of `best` (steps.cpp); it never decides what is optimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "item_order.hpp"

// The memory a search of `sample` items a side takes at most, in bytes: 28
// for each of its (sample + 1) * sample moves.
constexpr std::size_t exchange_bytes(std::size_t sample) {
    return (sample + 1) * sample * 28;
}

// The largest total found of a feasible set, and at least `best`. The
// search starts from the greedy set (the items before `break_index`, of
// weight `weight_before` and value `value_before`); each pass makes the
// best one or two disjoint moves it finds that still fit, each adding an
// item the set does not hold and removing at most one it holds, and the
// next starts from the set they made, while passes gain (eight at most).
// Items that no set better than `best` can change (the fixing test of the
// engine) are left as they are. At most `sample` items on each side of the
// set take part (at most 255), spread evenly; another `round` takes others
// where there are more. Adds its work, in the units of the engine, to
// `work`, and starts no pass that would take it beyond `work_limit`.
// Throws std::bad_alloc when its arrays cannot be had.
std::int64_t best_by_exchanges(std::span<const step_item> items, std::size_t break_index,
                               std::int64_t capacity, std::int64_t weight_before,
                               std::int64_t value_before, std::int64_t best, std::size_t sample,
                               std::size_t round, std::size_t work_limit, std::size_t& work);
