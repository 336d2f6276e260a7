// Sweeps items over a whole row of zeros, told that enough weight comes
// before and after them that no entry may be trimmed, and finds the entries
// that differ from the plain sweep's table: far more telling than the last
// entry alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dense/dispatch.hpp"
#include "plain_sweep.hpp"
#include "prepared.hpp"

struct row_difference {
    std::size_t entry;
    std::int64_t swept;
    std::int64_t plain;
};

// The entries where the swept row, with the weight-0 items' total added
// back, differs from `expected`, the plain table of the same items (from
// plain_table); empty when they agree.
template <typename entry>
std::vector<row_difference> whole_row_differences(sweep_isa isa, sweep_schedule schedule,
                                                  std::int32_t capacity,
                                                  std::span<const std::int32_t> values,
                                                  std::span<const std::int32_t> weights,
                                                  const std::vector<std::int64_t>& expected) {
    item_storage storage;
    const prepared_instance prepared = prepare(capacity, values, weights, storage);
    std::vector<entry> best(static_cast<std::size_t>(capacity) + 1);
    dense_sweep(isa, schedule, std::span<entry>(best), capacity,
                2 * std::int64_t{capacity} + prepared.total_weight + 1, prepared.values,
                prepared.weights);
    // Items of weight 0 are left out of the row and added to the answer.
    const std::int64_t zero_weight_total = prepared.zero_weight_total;
    std::vector<row_difference> differences;
    for (std::size_t w = 0; w < best.size(); ++w) {
        if (best[w] + zero_weight_total != expected[w]) {
            differences.push_back({w, best[w] + zero_weight_total, expected[w]});
        }
    }
    return differences;
}
