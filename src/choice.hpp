// The choice of how the best-value row is kept and how wide its entries
// are: made once per instance, from the prepared instance alone, before
// anything is allocated.
#pragma once

#include <cstdint>

#include "dense/plan.hpp"
#include "prepared.hpp"
#include "steps/steps.hpp"

// Ways of keeping the row: `dense` holds every entry from 0 to the last
// one the answer needs, swept by the dense sweep; `bits` holds one bit an
// entry, for items that all have one rate, and is the dense sweep for any
// others; `steps` holds only the steps of the row near the greedy
// solution, and hands over to `bits` or `dense`, whichever serves the
// instance, when its limits run out.
// `none` keeps no row at all: every item fits, and the answer is the sum of
// their values. It is the program's choice only, never forced.
enum class row_keeping { dense, bits, steps, none };

inline constexpr row_keeping every_row_keeping[] = {row_keeping::dense, row_keeping::bits,
                                                    row_keeping::steps};

const char* row_keeping_name(row_keeping keeping);

// How wide the entries may be: `narrowest` is the program's own choice, 32
// bits wherever no feasible total can exceed 2^31 - 1; `wide` is always 64.
enum class entry_width { narrowest, wide };

struct row_choice {
    row_keeping keeping;
    bool narrow_entries;  // 32-bit entries; 64-bit otherwise
    // What the step engine may spend before `full` takes over.
    steps_limits limits;
    // The way that keeps every entry: `bits` where every item has one
    // rate, `dense` otherwise.
    row_keeping full;
    // Which weight the full row, dense or bits, is indexed by: the one
    // that needs the narrower row.
    row_counting counting;
    // The full way's work: the dense sweep's updates or the bits' words
    // (0 where the steps cannot run out), and whether the dense row is
    // streamed from memory an item at a time, which is several times
    // slower than a row in the caches on any machine. With the pace of
    // the full way, measured when the steps run, they set the steps' time.
    std::int64_t full_work;
    bool full_streams;
    // What the full way costs, in updates of the dense sweep (a word of the
    // bits counted as 10), whatever way is chosen.
    std::int64_t full_updates;
    // The dense row's bytes where its items sweep it one at a time (their
    // mean weight is beyond a tile), whether or not it streams: a row that
    // outgrows L2 runs at the pace of the cache beyond it, which depends
    // on the machine (best_total.cpp). 0 otherwise.
    std::uint64_t full_swept_bytes = 0;
};

// Memory of a step of the step engine's rows, of which two lists are kept
// (and a third while one grows).
inline constexpr std::uint64_t steps_bytes_per_step = 24;

// The steps may take this share of the full row's estimated time before it
// takes over: an instance they give up on costs at most that much more
// than the full row alone, as the estimate never exceeds the full row's
// own time (pace.hpp).
inline constexpr std::int64_t steps_time_share = 16;

// How many entries the dense sweep would update and fill for `prepared`, its
// ranges trimmed as it trims them, over a row indexed by `counting`: its
// cost, found in one pass over the items. Every item must not fit at once.
std::int64_t dense_updates(const prepared_instance& prepared, row_counting counting);

// The entries of the dense row indexed by `counting`, with the zeros a
// `left_out` row reads below its first entry: min(capacity, total weight)
// + 1, or total weight - capacity + 1 and its margin.
std::uint64_t dense_entries(const prepared_instance& prepared, row_counting counting);

// Whether a `left_out` row's entries may be 32-bit: its entries and
// candidates lie above -2^31 where the values add up to less than 2^30.
bool left_out_fits_narrow(const prepared_instance& prepared);

// The program's choice for `prepared`.
row_choice choose_row(const prepared_instance& prepared);

// An upper bound on the total of every set of the prepared items whose
// weight is at most `capacity` (at most prepared.capacity), computed in
// place, in passes over the items: it never allocates. It is the linear
// relaxation's bound, or above it by at most max(capacity, total
// weight) / 2^32, rounded down.
std::int64_t relaxation_bound(const prepared_instance& prepared, std::int64_t capacity);

// Whether no entry and no candidate of the row, which ends at
// min(capacity, total weight), can exceed 2^31 - 1.
bool totals_fit_narrow(const prepared_instance& prepared);
