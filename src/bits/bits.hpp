// The row kept as bits: for items that all have one value per unit of
// weight, such as subset sums, which weights a set of them can make.
//
// If every item has v = r w for one rate r, every set X totals r w(X), so
// the best total of a weight of at most w is r times the largest weight at
// most w that some set makes exactly: the row is known from one bit an
// entry. An item then costs a shift and an OR of the bits, 64 entries a
// word, where the dense sweep updates entries one by one.
#pragma once

#include <cstdint>
#include <span>

#include "dense/plan.hpp"

// Whether every item has the same value per unit of weight: v_i w_0 ==
// v_0 w_i for all i, in exact integers. True for no items.
bool one_rate(std::span<const std::int32_t> values, std::span<const std::int32_t> weights);

// Which weight a row of bits is indexed by, as for the dense row
// (dense/plan.hpp): the weight taken, up to min(capacity, total weight), or
// the weight left out, up to total weight - capacity + the heaviest weight
// - 1; whichever row is narrower. `taken` where every item fits.
row_counting bits_counting(std::int64_t capacity, std::int64_t total_weight, std::int64_t heaviest);

// The last weight of the row of that counting.
std::int64_t bits_last(row_counting counting, std::int64_t capacity, std::int64_t total_weight,
                       std::int64_t heaviest);

// The largest total value of a set of the items whose weight is at most
// `capacity`: exactly the last entry of the plain downward sweep over the
// same items, with the row counted either way. Preconditions:
// one_rate(values, weights); every value is positive and every weight
// lies in [1, capacity]. Throws std::bad_alloc when its bits cannot be had.
std::int64_t bits_best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights, row_counting counting);

// How many words bits_best_total shifts for items of these weights, each in
// [1, last], over a row that ends at `last`, without the early end at a
// set that cannot be beaten: its cost.
std::int64_t bits_words_shifted(std::int64_t last, std::span<const std::int32_t> weights);

// The bytes of a row that ends at `last`.
std::uint64_t bits_row_bytes(std::int64_t last);
