// The prepared instance: the items that can change the best-value row, with
// the sums every later step reads, built once as the items arrive.
//
// Invariant: `values` and `weights` hold, in input order, exactly the items
// with value > 0 and 1 <= weight <= capacity; `zero_weight_total` is the sum
// of the values of the items with value > 0 and weight 0; `total_weight` and
// `value_sum` are the sums of the weights and the values in the spans, and
// `heaviest_weight` the largest weight there (0 for none). Every
// other item gives the same row as an item of value 0 and weight 0, so the
// answer over the prepared instance is the answer over the whole input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zeroed_array.hpp"

struct prepared_instance {
    std::int32_t capacity;
    std::span<const std::int32_t> values;
    std::span<const std::int32_t> weights;
    std::int64_t zero_weight_total;
    std::int64_t total_weight;
    std::int64_t value_sum;
    std::int32_t heaviest_weight;
};

// Where the kept items of a prepared instance live: arrays created once with
// room for every item, of which the instance's spans are the front. Pages of
// a large instance that receive no kept item are never touched.
struct item_storage {
    zeroed_array<std::int32_t> values;
    zeroed_array<std::int32_t> weights;
};

// An instance of no items yet. Throws std::bad_alloc when `storage` cannot
// be given room for `item_count` items.
inline prepared_instance start_prepared(std::int32_t capacity, std::size_t item_count,
                                        item_storage& storage) {
    storage.values.resize(item_count);
    storage.weights.resize(item_count);
    return {
        capacity, std::span(storage.values).first(0), std::span(storage.weights).first(0), 0, 0, 0,
        0};
}

// Adds the next item of the input; `storage` is the one the instance was
// started with, and holds room for it. The only place that decides which
// items can change the row.
inline void add_item(prepared_instance& prepared, item_storage& storage, std::int32_t value,
                     std::int32_t weight) {
    if (value <= 0 || weight > prepared.capacity) {
        return;
    }
    if (weight == 0) {
        prepared.zero_weight_total += value;
        return;
    }
    const std::size_t kept = prepared.values.size();
    storage.values[kept] = value;
    storage.weights[kept] = weight;
    prepared.values = std::span(storage.values).first(kept + 1);
    prepared.weights = std::span(storage.weights).first(kept + 1);
    prepared.total_weight += weight;
    prepared.value_sum += value;
    prepared.heaviest_weight = std::max(prepared.heaviest_weight, weight);
}

// The prepared instance of whole arrays of items, for tests and benchmarks.
// Throws std::bad_alloc when `storage` cannot be created.
inline prepared_instance prepare(std::int32_t capacity, std::span<const std::int32_t> values,
                                 std::span<const std::int32_t> weights, item_storage& storage) {
    prepared_instance prepared = start_prepared(capacity, values.size(), storage);
    for (std::size_t j = 0; j < values.size(); ++j) {
        add_item(prepared, storage, values[j], weights[j]);
    }
    return prepared;
}
