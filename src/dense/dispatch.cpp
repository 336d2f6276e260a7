// The versions of the dense sweep, each the generic schedule compiled for
// one instruction set, and the detection of the ones this machine runs.
// Nothing outside the target-attributed functions assumes more than the
// baseline of the machine; the x86 versions are built only on x86-64.
#include "dispatch.hpp"

#include <array>
#include <cstddef>

#include "schedule.hpp"

namespace {

#if defined(__x86_64__)
// Compiled with AVX-512F allowed for this function alone, so it may run only where the machine has
// that set. dispatch calls it for `sweep_isa::avx512`, so callers must pass an isa from
// supported_isas().
template <typename entry>
[[gnu::target("avx512f")]] std::int64_t sweep_avx512(sweep_schedule schedule, row_counting counting,
                                                     std::span<entry> best,
                                                     std::int64_t weight_before,
                                                     std::int64_t total_weight,
                                                     std::span<const std::int32_t> values,
                                                     std::span<const std::int32_t> weights) {
    return sweep_all<entry, 64, 2>(schedule, counting, best, weight_before, total_weight, values,
                                   weights);
}

// The AVX2 counterpart, reached for `sweep_isa::avx2` and, like every target-attributed function
// here, to be called only on a machine that reports that set.
template <typename entry>
[[gnu::target("avx2")]] std::int64_t sweep_avx2(sweep_schedule schedule, row_counting counting,
                                                std::span<entry> best, std::int64_t weight_before,
                                                std::int64_t total_weight,
                                                std::span<const std::int32_t> values,
                                                std::span<const std::int32_t> weights) {
    return sweep_all<entry, 32, 4>(schedule, counting, best, weight_before, total_weight, values,
                                   weights);
}
#endif

#if defined(__x86_64__)
// Reached from dispatch_planned only for entries of 4 or 8 bytes. Narrower entries take
// planned_avx512bw or planned_avx2 instead.
template <typename entry>
[[gnu::target("avx512f")]] void planned_avx512(sweep_schedule schedule, std::span<entry> best,
                                               std::span<const item_sweep> items) {
    sweep_planned<entry, 64, 2>(schedule, best, items);
}

template <typename entry>
[[gnu::target("avx2")]] void planned_avx2(sweep_schedule schedule, std::span<entry> best,
                                          std::span<const item_sweep> items) {
    sweep_planned<entry, 32, 4>(schedule, best, items);
}
#endif

#if defined(__x86_64__)
// Entries of 1 and 2 bytes in 64-byte vectors need AVX-512BW (vpmaxub,
// vpaddw and the like); AVX-512F alone would split every vector in two.
template <typename entry>
[[gnu::target("avx512f,avx512bw")]] void planned_avx512bw(sweep_schedule schedule,
                                                          std::span<entry> best,
                                                          std::span<const item_sweep> items) {
    sweep_planned<entry, 64, 2>(schedule, best, items);
}

// detect() checks only avx512f and avx2, so AVX-512BW is tested here, on its own. The
// function-local static runs the test once; C++ makes its first initialization thread-safe.
bool avx512bw_supported() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") != 0;
    }();
    return supported;
}
#endif

// Picks the planned sweep's version from the isa and the entry size. Example: 1-byte entries with
// `avx512` on a machine without AVX-512BW go to the AVX2 version. `scalar`, and every isa on a
// machine that is not x86-64, falls out of the switch to the baseline build.
template <typename entry>
void dispatch_planned(sweep_isa isa, sweep_schedule schedule, std::span<entry> best,
                      std::span<const item_sweep> items) {
    switch (isa) {
#if defined(__x86_64__)
        case sweep_isa::avx512:
            // Being `if constexpr`, the branch not taken is never instantiated for this entry
            // type: planned_avx512bw exists only for narrow entries and planned_avx512 only for
            // wide ones.
            if constexpr (sizeof(entry) < 4) {
                // Every AVX-512 machine has AVX2 for the narrow entries.
                if (avx512bw_supported()) {
                    planned_avx512bw(schedule, best, items);
                } else {
                    planned_avx2(schedule, best, items);
                }
            } else {
                planned_avx512(schedule, best, items);
            }
            return;
        case sweep_isa::avx2:
            planned_avx2(schedule, best, items);
            return;
#else
        case sweep_isa::avx512:
        case sweep_isa::avx2:
#endif
        case sweep_isa::scalar:
            break;
    }
    sweep_planned<entry, 0, 1>(schedule, best, items);
}

// Reads entries[0] before the loop, so `entries` must not be empty. Returns the greatest entry by
// a plain scan that the target-attributed copies below recompile.
template <typename entry>
entry largest_of(std::span<const entry> entries) {
    entry largest = entries[0];
    for (const entry e : entries) {
        largest = e > largest ? e : largest;
    }
    return largest;
}

#if defined(__x86_64__)
// The same scan, compiled where the compiler may use AVX-512F instructions for it.
template <typename entry>
[[gnu::target("avx512f")]] entry largest_avx512(std::span<const entry> entries) {
    return largest_of(entries);
}

template <typename entry>
[[gnu::target("avx2")]] entry largest_avx2(std::span<const entry> entries) {
    return largest_of(entries);
}
#endif

// Same shape as dispatch: the AVX cases exist only on x86-64, and everything else ends at the
// baseline scan.
template <typename entry>
entry dispatch_largest(sweep_isa isa, std::span<const entry> entries) {
    switch (isa) {
#if defined(__x86_64__)
        case sweep_isa::avx512:
            return largest_avx512(entries);
        case sweep_isa::avx2:
            return largest_avx2(entries);
#else
        case sweep_isa::avx512:
        case sweep_isa::avx2:
#endif
        case sweep_isa::scalar:
            break;
    }
    return largest_of(entries);
}

// The baseline build of the sweep. On a machine that is not x86-64, every isa lands here.
template <typename entry>
std::int64_t sweep_scalar_version(sweep_schedule schedule, row_counting counting,
                                  std::span<entry> best, std::int64_t weight_before,
                                  std::int64_t total_weight, std::span<const std::int32_t> values,
                                  std::span<const std::int32_t> weights) {
    return sweep_all<entry, 0, 1>(schedule, counting, best, weight_before, total_weight, values,
                                  weights);
}

// Chooses the sweep's version by isa and returns sweep_all's result unchanged. The row counting is
// passed through to it.
template <typename entry>
std::int64_t dispatch(sweep_isa isa, sweep_schedule schedule, row_counting counting,
                      std::span<entry> best, std::int64_t weight_before, std::int64_t total_weight,
                      std::span<const std::int32_t> values, std::span<const std::int32_t> weights) {
    switch (isa) {
#if defined(__x86_64__)
        case sweep_isa::avx512:
            return sweep_avx512(schedule, counting, best, weight_before, total_weight, values,
                                weights);
        case sweep_isa::avx2:
            return sweep_avx2(schedule, counting, best, weight_before, total_weight, values,
                              weights);
#else
        case sweep_isa::avx512:
        case sweep_isa::avx2:
#endif
        case sweep_isa::scalar:
            break;
    }
    return sweep_scalar_version(schedule, counting, best, weight_before, total_weight, values,
                                weights);
}

// At most three sets are ever listed, so a fixed array and a count suffice and no allocation is
// needed.
struct isa_list {
    std::array<sweep_isa, 3> isas;
    std::size_t count;
};

// The order is the rule that chosen_isa rests on: AVX-512F first, then AVX2, and the scalar
// version always last. Example: an AVX2 machine without AVX-512 gives {avx2, scalar} with count 2;
// a machine that is not x86-64 gives {scalar} alone.
isa_list detect() {
    isa_list list{{}, 0};
#if defined(__x86_64__)
    // Readies the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        list.isas[list.count++] = sweep_isa::avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        list.isas[list.count++] = sweep_isa::avx2;
    }
#endif
    list.isas[list.count++] = sweep_isa::scalar;
    return list;
}

}  // namespace

// The detection runs once, at the first call. The span points into that static, so it stays valid
// for the rest of the program.
std::span<const sweep_isa> supported_isas() {
    static const isa_list list = detect();
    return {list.isas.data(), list.count};
}

// A scan of at most three entries, for checking an isa requested from outside before it is
// dispatched.
bool isa_supported(sweep_isa isa) {
    for (const sweep_isa supported : supported_isas()) {
        if (supported == isa) {
            return true;
        }
    }
    return false;
}

// front() is never out of range, since detect always appends scalar. It is the widest set the
// machine runs.
sweep_isa chosen_isa() {
    return supported_isas().front();
}

// Names for printing. A value outside the enum gets "unknown".
const char* isa_name(sweep_isa isa) {
    switch (isa) {
        case sweep_isa::avx512:
            return "avx512";
        case sweep_isa::avx2:
            return "avx2";
        case sweep_isa::scalar:
            return "scalar";
    }
    return "unknown";
}

// Same for the schedules: the three enumerators, and "unknown" otherwise.
const char* schedule_name(sweep_schedule schedule) {
    switch (schedule) {
        case sweep_schedule::chosen:
            return "chosen";
        case sweep_schedule::one_by_one:
            return "one_by_one";
        case sweep_schedule::tiled:
            return "tiled";
    }
    return "unknown";
}

// The `taken` sweep over 32-bit entries. weight_before goes through to sweep_all as given.
std::int64_t dense_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int32_t> best,
                         std::int64_t weight_before, std::int64_t total_weight,
                         std::span<const std::int32_t> values,
                         std::span<const std::int32_t> weights) {
    return dispatch(isa, schedule, row_counting::taken, best, weight_before, total_weight, values,
                    weights);
}

// The same for 64-bit entries. The overload on the span's element type picks the instantiation.
std::int64_t dense_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int64_t> best,
                         std::int64_t weight_before, std::int64_t total_weight,
                         std::span<const std::int32_t> values,
                         std::span<const std::int32_t> weights) {
    return dispatch(isa, schedule, row_counting::taken, best, weight_before, total_weight, values,
                    weights);
}

// The `left_out` sweep passes 0 as weight_before, since it takes no such argument.
std::int64_t left_out_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int32_t> best,
                            std::int64_t total_weight, std::span<const std::int32_t> values,
                            std::span<const std::int32_t> weights) {
    return dispatch(isa, schedule, row_counting::left_out, best, 0, total_weight, values, weights);
}

std::int64_t left_out_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int64_t> best,
                            std::int64_t total_weight, std::span<const std::int32_t> values,
                            std::span<const std::int32_t> weights) {
    return dispatch(isa, schedule, row_counting::left_out, best, 0, total_weight, values, weights);
}

// The planned sweeps are the only ones offered with 1- and 2-byte unsigned entries as well as 32-
// and 64-bit ones.
void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int32_t> best,
                   std::span<const item_sweep> items) {
    dispatch_planned(isa, schedule, best, items);
}

void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::int64_t> best,
                   std::span<const item_sweep> items) {
    dispatch_planned(isa, schedule, best, items);
}

void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::uint16_t> best,
                   std::span<const item_sweep> items) {
    dispatch_planned(isa, schedule, best, items);
}

void planned_sweep(sweep_isa isa, sweep_schedule schedule, std::span<std::uint8_t> best,
                   std::span<const item_sweep> items) {
    dispatch_planned(isa, schedule, best, items);
}

// Forwards to dispatch_largest, so `entries` must hold at least one entry.
std::int32_t largest_entry(sweep_isa isa, std::span<const std::int32_t> entries) {
    return dispatch_largest(isa, entries);
}

std::int64_t largest_entry(sweep_isa isa, std::span<const std::int64_t> entries) {
    return dispatch_largest(isa, entries);
}
