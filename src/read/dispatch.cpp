// The reader's instruction sets: which the CPU runs, best first, and the
// parse ahead each one chooses. The portable set is always last, and every
// set is held to the standard extraction by the reader's tests.
#include <vector>

#include "read/ahead.hpp"

std::vector<reader_isa> supported_reader_isas() {
    std::vector<reader_isa> found;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt")) {
        found.push_back(reader_isa::avx512vbmi);
    }
#endif
#if defined(__SSE2__)
    found.push_back(reader_isa::sse2);
#endif
    found.push_back(reader_isa::portable);
    return found;
}

const char* reader_isa_name(reader_isa isa) {
    switch (isa) {
        case reader_isa::avx512vbmi:
            return "avx512vbmi2";
        case reader_isa::sse2:
            return "sse2";
        case reader_isa::portable:
            return "portable";
    }
    return "portable";
}

namespace reader_detail {

void parse_ahead(input_reader& in) {
#if defined(__x86_64__)
    if (in.isa == reader_isa::avx512vbmi) {
        parse_ahead_vbmi(in);
        return;
    }
#endif
    parse_ahead_words(in);
}

}  // namespace reader_detail
