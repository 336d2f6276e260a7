// The one-item kernel: one item swept downwards over the entries [low, high)
// of the row `best`, in vectors of `bytes` (0: one entry at a time). The
// only code of the dense sweep whose instructions differ per instruction
// set; the schedule above it is the same for every set.
//
// Invariant: when the kernel returns, best[w] for w in [low, high) is
// max(best[w], best[w - weight] + value) of the entries as they were before
// it started, for every weight, 0 and weights below the lane count included;
// no entry outside [low, high) is written, and none below low - weight or
// at or above high is read. Entries below best[0] are read where the row
// has them (a `left_out` row, plan.hpp): every index is formed from an
// entry of the range downwards, never as a difference of sizes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "vector_row.hpp"

// One entry at a time, downwards. Scalar on purpose: baseline x86-64 has no
// 64-bit signed compare, and GCC's vectorisation of this loop with SSE2 runs
// slower than the loop itself.
template <typename entry>
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
[[gnu::optimize("no-tree-vectorize")]]
#endif
void sweep_scalar(entry* best, std::size_t low, std::size_t high, std::size_t weight,
                  entry value) {
    for (std::size_t w = high; w-- > low;) {
        best[w] = std::max(best[w], static_cast<entry>(*(best + w - weight) + value));
    }
}

// The update of `unroll` consecutive vectors from `block` up, once all they
// read is loaded: each entry becomes the larger of what it kept and what it
// takes plus the item's value.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline void store_updates(
    entry* block, typename entry_vector<entry, bytes>::type (&kept)[unroll],
    typename entry_vector<entry, bytes>::type (&taken)[unroll],
    typename entry_vector<entry, bytes>::type add) {
    constexpr std::size_t lanes = bytes / sizeof(entry);
    for (std::size_t u = 0; u < unroll; ++u) {
        taken[u] += add;
        kept[u] = kept[u] > taken[u] ? kept[u] : taken[u];
    }
    for (std::size_t u = 0; u < unroll; ++u) {
        store<entry, bytes>(block + u * lanes, kept[u]);
    }
}

#if defined(__x86_64__)
// Blocks of `unroll` 64-byte vectors from an aligned `high` down to `low` or
// to where the aligned loads would leave the row; returns where it stopped.
// `shift` is weight % lanes: the entries each block takes, `weight` below
// it, are aligned out of two aligned loads, and the lower of them serves
// the next block as its upper one, so that no load crosses a cache line.
template <typename entry, std::size_t unroll, std::size_t shift>
[[gnu::always_inline]] inline std::size_t sweep_aligned_blocks(
    entry* best, std::size_t low, std::size_t high, std::size_t weight,
    typename entry_vector<entry, 64>::type add) {
    using vector = typename entry_vector<entry, 64>::type;
    constexpr std::size_t lanes = 64 / sizeof(entry);
    constexpr std::size_t span = lanes * unroll;
    static_assert(shift > 0 && shift < lanes);
    const std::size_t back = weight - shift;  // a whole number of vectors
    // The lowest aligned load starts lanes - shift entries below the lowest
    // entry taken, so the loop stops where that would leave the row.
    if (high < low + span || high < span + back + lanes) {
        return high;
    }
    vector upper = load<entry, 64>(best + (high - back - lanes));
    while (high >= low + span && high >= span + back + lanes) {
        entry* const block = best + (high - span);
        entry* const source = block - back;
        vector kept[unroll];
        vector taken[unroll];
        for (std::size_t u = unroll; u-- > 0;) {
            const vector lower = load<entry, 64>(source + u * lanes - lanes);
            taken[u] = align_pair<entry, shift>(lower, upper);
            upper = lower;
            kept[u] = load<entry, 64>(block + u * lanes);
        }
        store_updates<entry, 64, unroll>(block, kept, taken, add);
        high -= span;
    }
    return high;
}

// The aligned loop for this weight's shift, each shift a constant of its
// own (`below` runs over the shifts less one). A shift of 0 needs no
// aligning: the plain loads of the entries taken are aligned already.
template <typename entry, std::size_t unroll, std::size_t... below>
[[gnu::always_inline]] inline std::size_t sweep_aligned_for_shift(
    entry* best, std::size_t low, std::size_t high, std::size_t weight,
    typename entry_vector<entry, 64>::type add, std::index_sequence<below...>) {
    constexpr std::size_t lanes = 64 / sizeof(entry);
    const std::size_t shift = weight % lanes;
    std::size_t stopped = high;
    static_cast<void>(
        ((shift == below + 1 &&
          (stopped = sweep_aligned_blocks<entry, unroll, below + 1>(best, low, high, weight, add),
           true)) ||
         ...));
    return stopped;
}
#endif

// Blocks of `unroll` vectors from `high` down to `low`, the entries taken
// read by loads at any alignment; returns where it stopped.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline std::size_t sweep_blocks(
    entry* best, std::size_t low, std::size_t high, std::size_t weight,
    typename entry_vector<entry, bytes>::type add) {
    using vector = typename entry_vector<entry, bytes>::type;
    constexpr std::size_t lanes = bytes / sizeof(entry);
    constexpr std::size_t span = lanes * unroll;
    while (high >= low + span) {
        entry* const block = best + (high - span);
        vector kept[unroll];
        vector taken[unroll];
        for (std::size_t u = 0; u < unroll; ++u) {
            kept[u] = load<entry, bytes>(block + u * lanes);
            taken[u] = load<entry, bytes>(block + u * lanes - weight);
        }
        store_updates<entry, bytes, unroll>(block, kept, taken, add);
        high -= span;
    }
    return high;
}

// One item over the entries in [low, high), low >= weight, downwards. A
// block loads everything it reads before it stores, and lies above every
// entry still to be written, so best[w - weight] always holds its value from
// before this item, whatever the weight: exactly the scalar downward sweep.
template <typename entry, std::size_t bytes, std::size_t unroll>
[[gnu::always_inline]] inline void sweep_one(entry* best, std::size_t low, std::size_t high,
                                             std::size_t weight, entry value) {
    if constexpr (bytes == 0) {
        sweep_scalar(best, low, high, weight, value);
    } else {
        using vector = typename entry_vector<entry, bytes>::type;
        // A few scalar updates first, so that every vector store is aligned: an
        // unaligned store that crosses a cache line costs as much as two.
        while (high > low && reinterpret_cast<std::uintptr_t>(best + high) % bytes != 0) {
            --high;
            best[high] = std::max(best[high], static_cast<entry>(*(best + high - weight) + value));
        }
        const vector add = vector{} + value;
#if defined(__x86_64__)
        // valignd and valignq move whole 4- and 8-byte lanes: entries of 1
        // and 2 bytes take the unaligned loads below.
        if constexpr (bytes == 64 && sizeof(entry) >= 4) {
            constexpr std::size_t lanes = bytes / sizeof(entry);
            high = sweep_aligned_for_shift<entry, unroll>(best, low, high, weight, add,
                                                          std::make_index_sequence<lanes - 1>{});
        }
#endif
        high = sweep_blocks<entry, bytes, unroll>(best, low, high, weight, add);
        high = sweep_blocks<entry, bytes, 1>(best, low, high, weight, add);
        sweep_scalar(best, low, high, weight, value);
    }
}
