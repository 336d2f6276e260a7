// The answer of a prepared instance: the chosen way of keeping the row,
// carried out. Entry points for tests and benchmarks force every path.
#pragma once

#include <cstdint>
#include <span>

#include "choice.hpp"
#include "dense/dispatch.hpp"
#include "prepared.hpp"

// The largest total value of a set of the prepared items whose total weight
// is at most the capacity: exactly the last entry of the plain downward
// sweep of every item of the input over capacity + 1 entries.
// Throws std::bad_alloc when the row cannot be created.
std::int64_t best_total(const prepared_instance& prepared);

// The same from whole arrays of items: item i has value values[i] and weight
// weights[i]; capacity >= 0 and every weight >= 0.
std::int64_t best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                        std::span<const std::int32_t> weights);

// The same with the row kept the given way, whatever the program would
// choose; the steps without limits.
std::int64_t best_total_kept(row_keeping keeping, std::int32_t capacity,
                             std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights);

// The same with the row kept as its steps within `limits` (a time given
// there replaces their share of the full row's), and by the window and the
// dense sweep where they run out.
std::int64_t best_total_within(steps_limits limits, std::int32_t capacity,
                               std::span<const std::int32_t> values,
                               std::span<const std::int32_t> weights);

// The same, where the steps give up within a sixteenth of `limits`, with
// the steps heaviest first within half of them, from the best total the
// steps found, as the program tries them before the steps' own run; where
// they give up too, the steps, the window and the dense sweep go on from
// the best total either found.
std::int64_t best_total_heaviest_first_within(steps_limits limits, std::int32_t capacity,
                                              std::span<const std::int32_t> values,
                                              std::span<const std::int32_t> weights);

// The same by the dense sweep, with a given version, which this machine
// must support, schedule, entry width and counting of the row (a `left_out`
// row only where the items do not all fit; otherwise `taken`).
std::int64_t best_total_with(sweep_isa isa, sweep_schedule schedule, entry_width width,
                             std::int32_t capacity, std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights,
                             row_counting counting = row_counting::taken);
