#include "bits/bits.hpp"

#include <algorithm>
#include <cstddef>

#include "zeroed_array.hpp"

bool one_rate(std::span<const std::int32_t> values, std::span<const std::int32_t> weights) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (std::int64_t{values[i]} * weights[0] != std::int64_t{values[0]} * weights[i]) {
            return false;
        }
    }
    return true;
}

std::int64_t bits_words_shifted(std::int32_t capacity, std::span<const std::int32_t> weights) {
    std::int64_t total_weight = 0;
    for (const std::int32_t w : weights) {
        total_weight += w;
    }
    const std::int64_t last = std::min<std::int64_t>(capacity, total_weight);
    std::int64_t reached = 0;
    std::int64_t words = 0;
    for (const std::int32_t w : weights) {
        reached = std::min(last, reached + w);
        words += reached / 64 - w / 64 + 1;
    }
    return words;
}

std::uint64_t bits_row_bytes(std::int32_t capacity, std::int64_t total_weight) {
    return (static_cast<std::uint64_t>(std::min<std::int64_t>(capacity, total_weight)) / 64 + 1) *
           8;
}

std::int64_t bits_best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights) {
    if (values.empty()) {
        return 0;
    }
    std::int64_t total_weight = 0;
    for (const std::int32_t w : weights) {
        total_weight += w;
    }
    // Bit w of `made` says whether some set of the items so far weighs
    // exactly w, for w up to `last`: beyond min(capacity, total weight)
    // nothing is asked. Only words up to the weight of the items so far can
    // hold a bit, so an item shifts no more than those.
    const auto last = static_cast<std::size_t>(std::min<std::int64_t>(capacity, total_weight));
    const std::size_t words = last / 64 + 1;
    zeroed_array<std::uint64_t> made(words);
    made[0] = 1;
    std::size_t reached = 0;  // the heaviest weight made so far
    for (const std::int32_t weight : weights) {
        const auto w = static_cast<std::size_t>(weight);
        reached = std::min(last, reached + w);
        const std::size_t top = reached / 64;
        const std::size_t whole = w / 64;
        const unsigned part = w % 64;
        // Downwards, each word before the words it reads: those still hold
        // the sets without this item, so no item is counted twice.
        if (part == 0) {
            for (std::size_t i = top + 1; i-- > whole;) {
                made[i] |= made[i - whole];
            }
        } else {
            for (std::size_t i = top; i > whole; --i) {
                made[i] |= made[i - whole] << part | made[i - whole - 1] >> (64 - part);
            }
            made[whole] |= made[0] << part;
        }
        // A set that weighs exactly the last entry is the best there is.
        if ((made[last / 64] >> (last % 64) & 1) != 0) {
            break;
        }
    }
    // The heaviest weight made, at most `last`: bits above it in the top
    // word are weights beyond the capacity.
    std::size_t i = last / 64;
    std::uint64_t word = made[i] & (~std::uint64_t{0} >> (63 - last % 64));
    while (word == 0) {
        word = made[--i];
    }
    const std::size_t heaviest = i * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(word));
    // r times that weight: the total of a set, so a whole number.
    return static_cast<std::int64_t>(heaviest) * values[0] / weights[0];
}
