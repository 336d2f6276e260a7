// Bounds in exact integers: the one test every bound of the step engine
// comes down to.
#pragma once

#include <cstdint>

__extension__ typedef __int128 wide_int;

// A rate value / weight, both exact integers, weight > 0; or {1, 0}, the
// rate of nothing left to remove (below).
struct exact_rate {
    std::int64_t value;
    std::int64_t weight;
};

// The rate of no item: a bound at this rate is the total itself.
inline constexpr exact_rate no_rate{0, 1};
// Used only for steps above the capacity when nothing may be removed: with
// room < 0 no total passes, as no such step can ever fit.
inline constexpr exact_rate nothing_removable{1, 0};

// Whether total + floor(room * rate) > best: floor(x / y) >= k exactly when
// x >= k * y, for y > 0. Totals lie in [0, 2^62) (no set of at most 2^31
// items of at most 2^31 - 1 each adds up to more), so best - total + 1
// fits 64 bits, and each side is one product of two 64-bit numbers: the
// multiply that gives all 128 bits of it.
inline bool may_beat(std::int64_t room, std::int64_t total, std::int64_t best, exact_rate rate) {
    const std::int64_t needed = best - total + 1;
    return static_cast<wide_int>(room) * rate.value >= static_cast<wide_int>(needed) * rate.weight;
}

// The greedy set and the break item's rate: what the fixing test of the
// step engine (steps.cpp) holds an item against.
struct greedy_fix {
    std::int64_t room;   // the capacity less the greedy set's weight
    std::int64_t total;  // the greedy set's value
    exact_rate rate;     // the break item's
};

// The fixing test: whether a set that changes the greedy choice of an item
// of `weight` and `value` (takes it when it lies after the break item,
// leaves it when before) may total more than `best`. Where it may not, no
// better set changes that item.
inline bool may_change(const greedy_fix& greedy, std::int64_t weight, std::int64_t value,
                       bool after_break, std::int64_t best) {
    return after_break ? may_beat(greedy.room - weight, greedy.total + value, best, greedy.rate)
                       : may_beat(greedy.room + weight, greedy.total - value, best, greedy.rate);
}

// Whether a <= b.
inline bool rate_at_most(exact_rate a, exact_rate b) {
    return wide_int{a.value} * b.weight <= wide_int{b.value} * a.weight;
}
