#include "choice.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

constexpr std::int64_t largest_narrow = std::numeric_limits<std::int32_t>::max();

// Above this many items the bound is not worth its passes over them; the
// entries are then 32-bit only when the plain sum of the values allows it.
constexpr std::size_t most_items_to_bound = std::size_t{1} << 22;

__extension__ typedef unsigned __int128 wide_unsigned;

// lambda = p / 2^32 in the bound below.
constexpr int rate_bits = 32;

struct bound_at {
    wide_unsigned scaled;  // 2^32 f(lambda)
    bool rising;           // f does not fall just above lambda
};

// f(lambda) = lambda * capacity + sum over the items of max(0, value -
// lambda * weight), for lambda = p / 2^32. For every lambda >= 0 and every
// set S of items of weight at most the capacity, the total of S is
// sum_S (value - lambda * weight) + lambda * weight(S), at most f(lambda):
// each lambda gives an upper bound (the Lagrangian relaxation of the
// capacity), and the least of them is the linear relaxation's bound, found
// at the rate of the item that the greedy fill by rate cannot fit whole.
// Scaled by 2^32 every term is an exact integer below 2^96.
bound_at bound_for_rate(const prepared_instance& prepared, std::int64_t capacity, std::uint64_t p) {
    wide_unsigned sum = static_cast<wide_unsigned>(p) * static_cast<std::uint64_t>(capacity);
    std::int64_t weight_still_gaining = 0;
    for (std::size_t j = 0; j < prepared.values.size(); ++j) {
        const wide_unsigned gain = static_cast<wide_unsigned>(prepared.values[j]) << rate_bits;
        const wide_unsigned cost =
            static_cast<wide_unsigned>(p) * static_cast<std::uint32_t>(prepared.weights[j]);
        if (gain > cost) {
            sum += gain - cost;
            weight_still_gaining += prepared.weights[j];
        }
    }
    // The slope of f just above lambda: capacity less the weight of the
    // items whose term still falls.
    return {sum, weight_still_gaining <= capacity};
}

}  // namespace

const char* row_keeping_name(row_keeping keeping) {
    switch (keeping) {
        case row_keeping::dense:
            return "dense";
    }
    return "unknown";
}

// f is convex in lambda; a bisection over p in [0, 2^63] finds the least of
// it on the grid, which lies within one grid step of the least of all, so
// above the linear bound by at most the slope, max(capacity, total weight),
// over 2^32. From 2^63 up, lambda is above every rate (value / weight <
// 2^31), every term is 0 and f rises with slope `capacity`.
std::int64_t relaxation_bound(const prepared_instance& prepared, std::int64_t capacity) {
    std::uint64_t low = 0;
    std::uint64_t high = std::uint64_t{1} << 63;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (bound_for_rate(prepared, capacity, middle).rising) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // Rounded down: every total is a whole number, so the whole part of a
    // bound is a bound.
    const wide_unsigned bound = bound_for_rate(prepared, capacity, low).scaled >> rate_bits;
    return static_cast<std::int64_t>(
        std::min<wide_unsigned>(bound, std::numeric_limits<std::int64_t>::max()));
}

// Each entry and each candidate is the total of a feasible set of items, so
// a bound on those is enough: first the plain sum of the values, then the
// relaxation.
bool totals_fit_narrow(const prepared_instance& prepared) {
    if (prepared.value_sum <= largest_narrow) {
        return true;
    }
    if (prepared.values.size() > most_items_to_bound) {
        return false;
    }
    const std::int64_t last = std::min<std::int64_t>(prepared.capacity, prepared.total_weight);
    return relaxation_bound(prepared, last) <= largest_narrow;
}

// How the row is kept and how wide its entries are, for every instance.
row_choice choose_row(const prepared_instance& prepared) {
    return {row_keeping::dense, totals_fit_narrow(prepared)};
}
