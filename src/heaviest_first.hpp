// The row kept as its steps, heaviest item first: where a few groups of
// heavy items of near-equal weight leave only a few clusters of weights
// reachable (groups of 3 to 14 near C/2^k among small items), the sets of
// the heavy items are few once their steps are bounded, and the light
// items, swept last, fill only the clusters near the capacity: a few
// thousand steps where the row has millions of entries. The linear bound
// of the items still to come, lighter ones only, is sharp there: a set
// of heavy items that leaves more room than the light items can fill is
// dropped as soon as it is formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "prepared.hpp"

// How much the sweep may do before it gives up: `work` counts steps
// formed, `steps` is the most steps one row may hold, `nanoseconds` the
// time by the steady clock (its largest value: no limit). Where
// `projected`, it gives up as soon as the pace so far says the row as it
// is, merged with every item still to come, would take half as long again
// as the time left: for a caller with other ways to spend that time on.
struct heaviest_first_limits {
    std::uint64_t work;
    std::size_t steps;
    std::int64_t nanoseconds = std::numeric_limits<std::int64_t>::max();
    bool projected = true;
};

// Memory of a step: its weight and its total.
inline constexpr std::size_t heaviest_first_step_bytes = 12;

// The answer where the sweep finished within its limits; either way the
// best total of a set that fits found on the way (`known` at least), and
// the work done.
struct heaviest_first_outcome {
    std::optional<std::int64_t> total;
    std::int64_t known;
    std::uint64_t work;
};

// The largest total value of a set of the prepared items (their zero-weight
// total not included) whose weight is at most the capacity: exactly the
// plain sweep's row[capacity], less the zero-weight total. `known` is at
// most that answer (the total of a set that fits will do, 0 always).
// Throws std::bad_alloc when its rows cannot be had.
heaviest_first_outcome heaviest_first_best_total(const prepared_instance& prepared,
                                                 std::int64_t known,
                                                 const heaviest_first_limits& limits);
