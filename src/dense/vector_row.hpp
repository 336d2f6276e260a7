// Vectors of row entries, in GCC's and Clang's vector extension: the
// loads, stores and the one shuffle the one-item kernel is built from. The
// target attribute of the function they are inlined into decides the
// instructions they become; no vector ever crosses a function boundary.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

template <typename entry, std::size_t bytes>
struct entry_vector {
    typedef entry type __attribute__((vector_size(bytes)));
};

template <typename entry, std::size_t bytes>
[[gnu::always_inline]] inline typename entry_vector<entry, bytes>::type load(const entry* from) {
    typename entry_vector<entry, bytes>::type v;
    std::memcpy(&v, from, bytes);
    return v;
}

template <typename entry, std::size_t bytes>
[[gnu::always_inline]] inline void store(entry* to, typename entry_vector<entry, bytes>::type v) {
    std::memcpy(to, &v, bytes);
}

#if defined(__x86_64__)
// The 64 bytes of entries that start `shift` entries below `upper`: the top
// `shift` entries of `lower`, the vector below it, then the bottom of
// `upper`. One valignd/q (Intel's instruction set reference, VALIGND/VALIGNQ)
// instead of the two-source permute GCC turns the generic shuffle into:
// against a build with the shuffle, the AVX-512 sweep did 1.13 to 1.28
// times the updates per second on rows of 64 KiB and 1 MiB with 32-bit
// entries and 1.18 times at 64 KiB with 64-bit entries, and the same within
// noise at 1 MiB with 64-bit entries and beyond L2
// (`build/bench/bench/sweep_bench
// --benchmark_filter='sweep/avx512(_32)?/(65536|1048576|16777216)$'`,
// medians of 3 alternated runs, an AMD EPYC of family 25 model 17). So
// under GCC it gets the instruction itself; the operands are registers of
// the AVX-512 function this is always inlined into.
template <typename entry, std::size_t shift>
[[gnu::always_inline]] inline typename entry_vector<entry, 64>::type align_pair(
    typename entry_vector<entry, 64>::type lower, typename entry_vector<entry, 64>::type upper) {
    constexpr std::size_t lanes = 64 / sizeof(entry);
#if defined(__clang__)
    return [&]<std::size_t... k>(std::index_sequence<k...>) {
        return __builtin_shufflevector(lower, upper, (k + lanes - shift)...);
    }
    (std::make_index_sequence<lanes>{});
#else
    typename entry_vector<entry, 64>::type taken;
    if constexpr (sizeof(entry) == 8) {
        asm("valignq %[n], %[lower], %[upper], %[taken]"
            : [taken] "=v"(taken)
            : [upper] "v"(upper), [lower] "v"(lower), [n] "i"(lanes - shift));
    } else {
        asm("valignd %[n], %[lower], %[upper], %[taken]"
            : [taken] "=v"(taken)
            : [upper] "v"(upper), [lower] "v"(lower), [n] "i"(lanes - shift));
    }
    return taken;
#endif
}
#endif
