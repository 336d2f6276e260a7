// The pace of the full row, from a few short runs of its own code: about 20
// microseconds in all, asked for only where the full row would take at
// least a few hundred.
#include "pace.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <span>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include "bits/bits.hpp"
#include "zeroed_array.hpp"

namespace {

constexpr int tries = 3;

// The fastest of `tries` runs of `run`, which does `work` units each time.
template <typename action>
double best_pace(std::int64_t work, action run) {
    std::int64_t fastest = std::numeric_limits<std::int64_t>::max();
    for (int t = 0; t < tries; ++t) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest, nanoseconds_since(start));
    }
    return static_cast<double>(work) / static_cast<double>(std::max<std::int64_t>(fastest, 1));
}

// Weights of every shift against the vector lanes, and one that is a whole
// number of vectors; values small enough for 32-bit entries.
constexpr std::array<std::int32_t, 8> sample_weights = {1, 3, 16, 37, 64, 250, 333, 511};
constexpr std::array<std::int32_t, 8> sample_values = {5, 9, 40, 70, 150, 500, 700, 1000};

// A row of 2,048 entries, 16 KiB at the most: in L1 on every current core.
constexpr std::size_t sample_entries = 2048;

template <typename entry>
double dense_pace(sweep_isa isa) {
    std::array<entry, sample_entries> row{};
    std::int64_t updates = 0;
    for (const std::int32_t w : sample_weights) {
        updates += static_cast<std::int64_t>(sample_entries) - w;
    }
    // Told of enough weight before and after the items, the plan trims no
    // entry: every item sweeps the whole row above its weight.
    const auto entries = static_cast<std::int64_t>(sample_entries);
    return best_pace(updates, [&] {
        dense_sweep(isa, sweep_schedule::one_by_one, std::span<entry>(row), entries, 3 * entries,
                    sample_values, sample_weights);
    });
}

// Rows of fewer entries than this are measured at this length: both items
// keep a positive weight and a range of their own.
constexpr std::size_t fewest_streamed_entries = 64;

template <typename entry>
double streamed_pace(sweep_isa isa, std::size_t entries) {
    entries = std::max(entries, fewest_streamed_entries);
    zeroed_array<entry> row(entries);
    const auto length = static_cast<std::int64_t>(entries);
    const std::array<std::int32_t, 2> weights = {static_cast<std::int32_t>(length / 4),
                                                 static_cast<std::int32_t>(length / 3)};
    const std::array<std::int32_t, 2> values = {5, 7};
    const std::int64_t updates = 2 * length - weights[0] - weights[1];
    const auto sweep = [&] {
        dense_sweep(isa, sweep_schedule::one_by_one, std::span<entry>(row), length, 3 * length,
                    values, weights);
    };
    // The first sweep faults the row's pages in: what is timed is the
    // sweep of a row that is there, as the full row's items find it.
    sweep();
    return best_pace(updates, sweep);
}

}  // namespace

double dense_updates_per_nanosecond(sweep_isa isa, bool narrow_entries) {
    return narrow_entries ? dense_pace<std::int32_t>(isa) : dense_pace<std::int64_t>(isa);
}

double streamed_updates_per_nanosecond(sweep_isa isa, bool narrow_entries, std::size_t entries) {
    return narrow_entries ? streamed_pace<std::int32_t>(isa, entries)
                          : streamed_pace<std::int64_t>(isa, entries);
}

double bits_words_per_nanosecond() {
    // Even weights under an odd capacity: no set fills it, so no run ends
    // early; the first item reaches the top word at once.
    constexpr std::int32_t capacity = 64 * 1024 - 1;
    constexpr std::array<std::int32_t, 6> weights = {65000, 2, 74, 640, 2000, 30002};
    const std::int64_t words = bits_words_shifted(capacity, weights);
    return best_pace(words,
                     [&] { bits_best_total(capacity, weights, weights, row_counting::taken); });
}

std::uint64_t l2_cache_bytes() {
#ifdef _SC_LEVEL2_CACHE_SIZE
    // Asked once: on x86-64 each answer takes several CPUID instructions,
    // which a virtual machine may trap.
    static const long bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
#else
    return 0;
#endif
}

std::int64_t nanoseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}
