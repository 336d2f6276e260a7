// The dense sweep's face: its versions, one per instruction set, the choice
// between them, made once, and the sweep of prepared items over a row.
#pragma once

#include <cstdint>
#include <span>

#include "plan.hpp"

// Every version, best first; `scalar` runs on every 64-bit machine and is
// last. The AVX versions exist only on x86-64.
enum class sweep_isa { avx512, avx2, scalar };

inline constexpr sweep_isa every_isa[] = {sweep_isa::avx512, sweep_isa::avx2, sweep_isa::scalar};

// The versions this machine can run, best first, ending with `scalar`.
std::span<const sweep_isa> supported_isas();

bool isa_supported(sweep_isa isa);

// The best version this machine can run, chosen once.
sweep_isa chosen_isa();

const char* isa_name(sweep_isa isa);

// How the items are laid over the row: `chosen` is the program's own plan,
// which sweeps groups of light items together, a tile at a time, wherever
// their rows are larger than L1, and each other item on its own;
// `one_by_one` never tiles and `tiled` tiles every group of two or more,
// however small its row: they let tests and benchmarks run every path.
enum class sweep_schedule { chosen, one_by_one, tiled };

inline constexpr sweep_schedule every_schedule[] = {
    sweep_schedule::chosen, sweep_schedule::one_by_one, sweep_schedule::tiled};

const char* schedule_name(sweep_schedule schedule);

// Sweeps the items over `best`, a row of best totals that ends at the entry
// the answer is read from, and returns that entry. best[w] is the best total
// of a weight of at most w. `weight_before` is the total weight of the items
// already swept into the row (0 for a new row of zeros), `total_weight` that
// of those, these and any still to come after them; the row has at most
// total_weight + 1 entries. Each item has value > 0 and weight 1 to
// best.size() - 1, as a prepared instance's items have. Every entry and
// candidate must fit in the entry type: the caller chooses 32 bits only
// where no feasible total can exceed 2^31 - 1. `isa` must be supported.
//
// For a new row the result is exactly the last entry of the plain downward
// sweep of the same items over the same number of entries.
std::int64_t dense_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int32_t> best,
                         std::int64_t weight_before, std::int64_t total_weight,
                         std::span<const std::int32_t> values,
                         std::span<const std::int32_t> weights);
std::int64_t dense_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int64_t> best,
                         std::int64_t weight_before, std::int64_t total_weight,
                         std::span<const std::int32_t> values,
                         std::span<const std::int32_t> weights);

// Sweeps the items over `best`, a new `left_out` row (plan.hpp) of total
// weight - capacity + 1 entries, for items of weight `total_weight` in all,
// and returns its last entry: the answer less the sum of the values. The
// row holds its floor nowhere yet and zeros everywhere, and so do the
// left_out_margin() entries below best[0], which are read and never
// written. Every entry and candidate must fit the entry type: 32 bits only
// where the values add up to less than 2^30.
std::int64_t left_out_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int32_t> best,
                            std::int64_t total_weight, std::span<const std::int32_t> values,
                            std::span<const std::int32_t> weights);
std::int64_t left_out_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int64_t> best,
                            std::int64_t total_weight, std::span<const std::int32_t> values,
                            std::span<const std::int32_t> weights);

// The largest of `entries`, which must not be empty, by the given version,
// which this machine must support: the window tests a block of entries at
// a time against its bound, and the plain loop compiled for the baseline
// takes four instructions for four entries.
std::int32_t largest_entry(sweep_isa isa, std::span<const std::int32_t> entries);
std::int64_t largest_entry(sweep_isa isa, std::span<const std::int64_t> entries);

// Sweeps items over `best` on ranges and fills the caller planned
// (plan.hpp's `item_sweep`), in order, by the schedule's groups: exactly as
// the kernel over each item's range after its fill, one item after the
// other. Each item's range must lie in the row, at or above its weight,
// and its fill must hold only entries that no earlier item writes. The
// entries must hold every candidate, as above: the unsigned rows of 1 and
// 2 bytes are for candidates that never pass their largest entry.
void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int32_t> best,
                   std::span<const item_sweep> items);
void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int64_t> best,
                   std::span<const item_sweep> items);
void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::uint16_t> best,
                   std::span<const item_sweep> items);
void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::uint8_t> best,
                   std::span<const item_sweep> items);
