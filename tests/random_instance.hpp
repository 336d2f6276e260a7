// Seeded random instances for tests: one engine, one way to draw an integer
// in a closed range, and an instance that items are added to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

struct instance {
    std::int32_t capacity;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
};

// Appends an item; the value and the weight must fit 32 bits.
inline void push_item(instance& in, std::int64_t value, std::int64_t weight) {
    in.values.push_back(static_cast<std::int32_t>(value));
    in.weights.push_back(static_cast<std::int32_t>(weight));
}

inline std::int64_t total_weight(const instance& in) {
    std::int64_t total = 0;
    for (const std::int32_t w : in.weights) {
        total += w;
    }
    return total;
}

// The best total over every subset: the reference where the plain sweep's
// row would be too long.
inline std::int64_t every_subset(const instance& in) {
    const std::size_t n = in.values.size();
    std::int64_t best = 0;
    for (std::uint64_t set = 0; set < (std::uint64_t{1} << n); ++set) {
        std::int64_t weight = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if ((set >> i & 1) != 0) {
                weight += in.weights[i];
                total += in.values[i];
            }
        }
        if (weight <= in.capacity) {
            best = std::max(best, total);
        }
    }
    return best;
}

// Draws an integer in [low, high], both included.
inline std::int64_t pick(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// A value of every shape: of `ways` equally likely draws, one is at most 0
// (down to -2^31), one within 5 of 2^31 - 1, one 0, and the others from 1
// to `largest`.
inline std::int64_t pick_value(std::mt19937_64& random, std::int64_t largest, std::int64_t ways) {
    switch (pick(random, 1, ways)) {
        case 1:
            return pick(random, std::numeric_limits<std::int32_t>::min(), 0);
        case 2:
            return std::numeric_limits<std::int32_t>::max() - pick(random, 0, 5);
        case 3:
            return 0;
        default:
            return pick(random, 1, largest);
    }
}
