// Finding copies by sorting the items by (weight, value), and bundling them.
#include "copies.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();

constexpr std::size_t sample_size = 256;

// An item as one sortable key: its weight above its value, both positive.
std::uint64_t key_of(std::int32_t value, std::int32_t weight) {
    return static_cast<std::uint64_t>(weight) << 32 | static_cast<std::uint32_t>(value);
}

}  // namespace

bool copies_worth_finding(const prepared_instance& prepared, std::int64_t row_cost) {
    const std::size_t n = prepared.values.size();
    if (n < 2) {
        return false;
    }
    const auto log_n = static_cast<std::int64_t>(std::bit_width(n));
    if (row_cost / 1024 < static_cast<std::int64_t>(n) * log_n) {
        return false;
    }
    // A sample spread over the items, sorted: where under a quarter of it
    // repeats, bundling would save little and the sort of every item would
    // cost more than it saves (a few hundred microseconds for 10^4 items,
    // on instances the steps answer in a few milliseconds).
    std::array<std::uint64_t, sample_size> sample;
    const std::size_t taken = std::min(n, sample_size);
    for (std::size_t i = 0; i < taken; ++i) {
        const std::size_t at = i * n / taken;
        sample[i] = key_of(prepared.values[at], prepared.weights[at]);
    }
    std::sort(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(taken));
    std::size_t repeated = 0;
    for (std::size_t i = 1; i < taken; ++i) {
        if (sample[i] == sample[i - 1]) {
            ++repeated;
        }
    }
    return repeated * 4 >= taken;
}

bool bundle_copies(const prepared_instance& prepared, item_storage& storage,
                   prepared_instance& bundled) {
    const std::size_t n = prepared.values.size();
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = key_of(prepared.values[i], prepared.weights[i]);
    }
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) {
        return false;
    }
    // No more bundles than copies: room for n items at most.
    prepared_instance out = start_prepared(prepared.capacity, n, storage);
    out.zero_weight_total = prepared.zero_weight_total;
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && keys[last] == keys[first]) {
            ++last;
        }
        const auto value = static_cast<std::int32_t>(keys[first] & 0xffffffffu);
        const auto weight = static_cast<std::int32_t>(keys[first] >> 32);
        // The largest size whose bundle keeps 32-bit coefficients: a power
        // of two, so that the doubling sizes reach it exactly.
        const std::int64_t fits = std::min(largest / value, largest / weight);
        const std::int64_t cap = std::int64_t{1}
                                 << (std::bit_width(static_cast<std::uint64_t>(fits)) - 1);
        std::int64_t left = static_cast<std::int64_t>(last - first);
        for (std::int64_t size = 1; left > 0;) {
            const std::int64_t take = std::min(size, left);
            add_item(out, storage, static_cast<std::int32_t>(take * value),
                     static_cast<std::int32_t>(take * weight));
            left -= take;
            if (size < cap) {
                size *= 2;
            }
        }
        first = last;
    }
    bundled = out;
    return true;
}
