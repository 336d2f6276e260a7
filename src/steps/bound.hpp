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
// x >= k * y, for y > 0. Room and best lie below 2^63 and the rate's terms
// below 2^33, so the products stay below 2^127.
inline bool may_beat(std::int64_t room, std::int64_t total, std::int64_t best, exact_rate rate) {
    return wide_int{room} * rate.value >= (wide_int{best} - total + 1) * rate.weight;
}

// Whether a <= b.
inline bool rate_at_most(exact_rate a, exact_rate b) {
    return wide_int{a.value} * b.weight <= wide_int{b.value} * a.weight;
}
