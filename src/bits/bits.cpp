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

row_counting bits_counting(std::int64_t capacity, std::int64_t total_weight,
                           std::int64_t heaviest) {
    return total_weight > capacity &&
                   bits_last(row_counting::left_out, capacity, total_weight, heaviest) <
                       bits_last(row_counting::taken, capacity, total_weight, heaviest)
               ? row_counting::left_out
               : row_counting::taken;
}

std::int64_t bits_last(row_counting counting, std::int64_t capacity, std::int64_t total_weight,
                       std::int64_t heaviest) {
    if (counting == row_counting::taken || total_weight <= capacity) {
        return std::min(capacity, total_weight);
    }
    return std::min(total_weight, total_weight - capacity + heaviest - 1);
}

std::int64_t bits_words_shifted(std::int64_t last, std::span<const std::int32_t> weights) {
    std::int64_t reached = 0;
    std::int64_t words = 0;
    for (const std::int32_t w : weights) {
        reached = std::min(last, reached + w);
        words += reached / 64 - w / 64 + 1;
    }
    return words;
}

std::uint64_t bits_row_bytes(std::int64_t last) {
    return (static_cast<std::uint64_t>(last) / 64 + 1) * 8;
}

std::int64_t bits_best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights, row_counting counting) {
    if (values.empty()) {
        return 0;
    }
    std::int64_t total_weight = 0;
    std::int32_t heaviest_weight = 0;
    for (const std::int32_t w : weights) {
        total_weight += w;
        heaviest_weight = std::max(heaviest_weight, w);
    }
    const bool left_out = counting == row_counting::left_out && total_weight > capacity;
    // Bit w of `made` says whether some set of the items so far weighs
    // exactly w, for w up to `last`. Counting the weight taken, beyond
    // min(capacity, total weight) nothing is asked. Counting the weight
    // left out, the answer is the lightest set that leaves out at least
    // `short_of` = total weight - capacity: it weighs less than short_of +
    // the heaviest weight, as leaving any of its items in would otherwise
    // make a lighter one. Sets only grow heavier as items join them, so no
    // weight above `last` leads to one within it. Only words up to the
    // weight of the items so far can hold a bit, so an item shifts no more
    // than those.
    const auto last =
        static_cast<std::size_t>(bits_last(counting, capacity, total_weight, heaviest_weight));
    // The weight whose bit ends the run: nothing can beat a set of it.
    const auto target = left_out ? static_cast<std::size_t>(total_weight - capacity) : last;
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
        if ((made[target / 64] >> (target % 64) & 1) != 0) {
            break;
        }
    }
    std::size_t weight_taken = 0;
    if (left_out) {
        // The lightest weight made from `target` up: one lies within
        // `last`, as argued above, and bits above `last` in its word are
        // heavier still.
        std::size_t i = target / 64;
        std::uint64_t word = made[i] & (~std::uint64_t{0} << (target % 64));
        while (word == 0) {
            word = made[++i];
        }
        const std::size_t lightest = i * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
        weight_taken = static_cast<std::size_t>(total_weight) - lightest;
    } else {
        // The heaviest weight made, at most `last`: bits above it in the
        // top word are weights beyond the capacity.
        std::size_t i = last / 64;
        std::uint64_t word = made[i] & (~std::uint64_t{0} >> (63 - last % 64));
        while (word == 0) {
            word = made[--i];
        }
        weight_taken = i * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(word));
    }
    // r times that weight: the total of a set, so a whole number.
    return static_cast<std::int64_t>(weight_taken) * values[0] / weights[0];
}
