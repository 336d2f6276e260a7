// The per-instruction-set kernels of reading ahead and the choice between
// them: block classifiers, which turn 64 bytes into three masks, and digit
// converters, which turn tokens into numbers. The reader's tests hold every
// one the machine runs to the standard extraction.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "read/blocks.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics for
// uninitialised variables of the caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace reader_detail {

namespace {

// Tests each of the 64 bytes one at a time, in plain C++. The subtractions are done on unsigned
// char so that they wrap. For example, '/' minus '0' gives 255 and fails the test for below 10.
// The same holds for bytes below '\t' in the test for white space, which takes '\t' to '\r' (9 to
// 13) and ' '.
void classify_portable(const char* from, std::size_t count, block_masks* out) {
    for (std::size_t b = 0; b < count; ++b, from += 64) {
        block_masks m{0, 0, 0, 0};
        for (unsigned k = 0; k < 64; ++k) {
            const auto c = static_cast<unsigned char>(from[k]);
            const std::uint64_t bit = std::uint64_t{1} << k;
            m.digits |= static_cast<unsigned char>(c - '0') < 10 ? bit : 0;
            m.spaces |= (c == ' ' || static_cast<unsigned char>(c - '\t') < 5) ? bit : 0;
            m.signs |= (c == '+' || c == '-') ? bit : 0;
            m.pluses |= c == '+' ? bit : 0;
        }
        out[b] = m;
    }
}

#if defined(__x86_64__)

// SSE2 is part of x86-64 itself. Signed compares: bytes from 0x80 up are
// negative, neither digit nor space.
void classify_sse2(const char* from, std::size_t count, block_masks* out) {
    // Each block is four 16-byte loads. The movemask of a load gives 16 bits, placed at bit 16k of
    // the block's masks.
    for (std::size_t b = 0; b < count; ++b, from += 64) {
        block_masks m{0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
            const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                                _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
            const __m128i space =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                             _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                                           _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1))));
            const __m128i plus = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+'));
            const __m128i sign = _mm_or_si128(plus, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
            const int shift = 16 * k;
            // The movemask is widened to 64 bits before the shift. The last load shifts by 48,
            // which would overflow an int.
            m.digits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(digit))}
                        << shift;
            m.spaces |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(space))}
                        << shift;
            m.signs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(sign))} << shift;
            m.pluses |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(plus))} << shift;
        }
        out[b] = m;
    }
}

[[gnu::target("avx2")]] void classify_avx2(const char* from, std::size_t count, block_masks* out) {
    for (std::size_t b = 0; b < count; ++b, from += 64) {
        block_masks m{0, 0, 0, 0};
        for (int k = 0; k < 2; ++k) {
            const __m256i bytes =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * k));
            // Unsigned "below" as max(x, limit) == limit after the offset.
            const __m256i offset_digit = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
            // min(x, 9) == x holds exactly for x <= 9. For example, '5' - '0' = 5 passes, while
            // '/' - '0' wraps to 255 and fails, its min being 9.
            const __m256i digit =
                _mm256_cmpeq_epi8(_mm256_min_epu8(offset_digit, _mm256_set1_epi8(9)), offset_digit);
            // After taking away '\t', the values 0 to 4 are '\t' to '\r'. The byte ' ' is matched
            // on its own.
            const __m256i offset_space = _mm256_sub_epi8(bytes, _mm256_set1_epi8('\t'));
            const __m256i space = _mm256_or_si256(
                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')),
                _mm256_cmpeq_epi8(_mm256_min_epu8(offset_space, _mm256_set1_epi8(4)),
                                  offset_space));
            const __m256i plus = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+'));
            const __m256i sign =
                _mm256_or_si256(plus, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')));
            const int shift = 32 * k;
            // The AVX2 movemask is negative when byte 31 is set. The cast to 32 unsigned bits
            // keeps a sign extension out of bits 32 to 63, where the k = 1 half goes.
            m.digits |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(digit))}
                        << shift;
            m.spaces |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(space))}
                        << shift;
            m.signs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(sign))}
                       << shift;
            m.pluses |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(plus))}
                        << shift;
        }
        out[b] = m;
    }
}

// One 64-byte load makes a block. The mask compares give each 64-bit mask directly, using the same
// offset-then-unsigned-below tests as the AVX2 classifier.
[[gnu::target("avx512bw")]] void classify_avx512(const char* from, std::size_t count,
                                                 block_masks* out) {
    for (std::size_t b = 0; b < count; ++b, from += 64) {
        const __m512i bytes = _mm512_loadu_si512(from);
        const __m512i offset_digit = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
        const __m512i offset_space = _mm512_sub_epi8(bytes, _mm512_set1_epi8('\t'));
        out[b].digits = _mm512_cmplt_epu8_mask(offset_digit, _mm512_set1_epi8(10));
        out[b].spaces = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')) |
                        _mm512_cmplt_epu8_mask(offset_space, _mm512_set1_epi8(5));
        out[b].pluses = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+'));
        out[b].signs = out[b].pluses | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
    }
}

// The 16 bytes before the ends of tokens `from`, `from` + 2, + 4 and + 6,
// one in each 128-bit lane.
[[gnu::target("avx512bw,avx512vl"), gnu::always_inline]] inline __m512i token_lanes(
    const token_list& tokens, std::size_t from) {
    // Each load reads the 16 bytes that end at `after`, which the token list promises are
    // readable. Tokens from, from + 2, from + 4 and from + 6 go to lanes 0 to 3.
    auto load = [&tokens, from](std::size_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tokens.after[from + 2 * k] - 16));
    };
    __m512i v = _mm512_castsi128_si512(load(0));
    v = _mm512_inserti32x4(v, load(1), 1);
    v = _mm512_inserti32x4(v, load(2), 2);
    return _mm512_inserti32x4(v, load(3), 3);
}

// Eight tokens at a time: the 16 bytes before each token's end in a 128-bit
// lane, the even tokens in one vector and the odd ones in another, bytes
// that are not the token's digits zeroed, then the multiply-adds of pairs,
// quads and eights. Packing the two vectors' quads together leaves token
// 2j in the low half of lane j and token 2j + 1 in the high half, so the
// eight 64-bit values come out in token order. Exact: 16 digits make at
// most 10^16 - 1, below 2^64, and every step's sums fit their lanes (99,
// 9999 and 99999999 in 16, 16 and 32 bits).
[[gnu::target("avx512bw,avx512vl")]] std::size_t convert_avx512(token_list& tokens,
                                                                std::size_t size, std::int32_t* out,
                                                                const char* harmless) {
    // Pads the last group up to 8 tokens; size 10, for example, pads tokens 10 to 15. A padded
    // token has no kept bytes and no sign, so it converts to 0 and can never stop the conversion.
    const std::size_t rounded = (size + token_group - 1) / token_group * token_group;
    for (std::size_t i = size; i < rounded; ++i) {
        tokens.after[i] = harmless;
        tokens.sign[i] = 0;
        tokens.keep[keep_slot(i)] = 0;
    }
    const __m512i zero_char = _mm512_set1_epi8('0');
    // maddubs weights a byte pair as 10 times the first plus the second, 0x0A being the low byte.
    // The next two constants weight 16-bit pairs by 100 and 32-bit pairs by 10000 in the same way.
    const __m512i tens = _mm512_set1_epi16(0x010A);
    const __m512i hundreds = _mm512_set1_epi32(0x00010064);
    const __m512i ten_thousands = _mm512_set1_epi32(0x00012710);
    const __m512i hundred_million = _mm512_set1_epi64(100000000);
    const __m512i largest = _mm512_set1_epi64((std::int64_t{1} << 31) - 1);
    const __m512i one = _mm512_set1_epi64(1);
    for (std::size_t g = 0; g < size; g += token_group) {
        std::uint64_t keep_even = 0;
        std::uint64_t keep_odd = 0;
        // keep_slot puts a group's even tokens in slots g to g + 3 and its odd ones in g + 4 to g
        // + 7. So 8 bytes of masks give one bit per byte of the four lanes.
        std::memcpy(&keep_even, &tokens.keep[g], 8);
        std::memcpy(&keep_odd, &tokens.keep[g + 4], 8);
        // Bytes outside the token's digits become 0, and digits become 0 to 9. For "1234", keep is
        // 0xF000: only bytes 12 to 15 survive. This gives pairs 12 and 34, then quad 1234, then
        // the eights 0 and 1234.
        const __m512i even = _mm512_maskz_sub_epi8(keep_even, token_lanes(tokens, g), zero_char);
        const __m512i odd = _mm512_maskz_sub_epi8(keep_odd, token_lanes(tokens, g + 1), zero_char);
        const __m512i quads_even = _mm512_madd_epi16(_mm512_maddubs_epi16(even, tens), hundreds);
        const __m512i quads_odd = _mm512_madd_epi16(_mm512_maddubs_epi16(odd, tens), hundreds);
        const __m512i eights =
            _mm512_madd_epi16(_mm512_packus_epi32(quads_even, quads_odd), ten_thousands);
        // The low 32 bits of each lane hold the first eight digits, the high 32 bits the last
        // eight. The value is low times 10^8 plus high: 0 * 10^8 + 1234 in the example.
        const __m512i values = _mm512_add_epi64(_mm512_mul_epu32(eights, hundred_million),
                                                _mm512_srli_epi64(eights, 32));
        std::uint64_t signs = 0;
        std::memcpy(&signs, &tokens.sign[g], 8);
        // A sign byte of 1 is '-'. A negative token may reach a magnitude of 2^31 and others only
        // 2^31 - 1. So "-2147483648" fits, while "2147483648" is over.
        const __m128i sign_bytes = _mm_cvtsi64_si128(static_cast<long long>(signs));
        const auto negative =
            static_cast<__mmask8>(_mm_cmpeq_epi8_mask(sign_bytes, _mm_set1_epi8(1)));
        const __m512i limit = _mm512_mask_add_epi64(largest, negative, largest, one);
        const __mmask8 over = _mm512_cmpgt_epu64_mask(values, limit);
        // Magnitudes of '-' tokens are negated. Truncating to 32 bits then gives the right int32,
        // with -2^31 becoming exactly its lowest value.
        const __m512i signed_values =
            _mm512_mask_sub_epi64(values, negative, _mm512_setzero_si512(), values);
        // All eight results are stored even when one is over, as out has room for size rounded up
        // to 8. The returned count keeps those from the first over onward out of the queue.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g),
                            _mm512_cvtepi64_epi32(signed_values));
        if (over != 0) {
            // Bit j of `over` is token g + j, so the first set bit is the first token left to the
            // byte-wise path.
            return std::min(size, g + static_cast<std::size_t>(std::countr_zero(over)));
        }
    }
    return size;
}

#endif

}  // namespace

// Both AVX-512 sets share one classifier. Away from x86-64 every set takes the portable one.
classify_fn classifier_for(reader_isa isa) {
    switch (isa) {
#if defined(__x86_64__)
        case reader_isa::avx512vbmi:
        case reader_isa::avx512:
            return classify_avx512;
        case reader_isa::avx2:
            return classify_avx2;
        case reader_isa::sse2:
            return classify_sse2;
#endif
        default:
            return classify_portable;
    }
}

// Only the two AVX-512 sets have a vector converter. Every other set converts token by token with
// convert_portable.
convert_fn converter_for(reader_isa isa) {
#if defined(__x86_64__)
    if (isa == reader_isa::avx512 || isa == reader_isa::avx512vbmi) {
        return convert_avx512;
    }
#endif
    (void)isa;
    return convert_portable;
}

}  // namespace reader_detail

// Listed best first, with portable always last. On x86-64, sse2 is pushed without a check, as it
// is part of the base instruction set.
std::vector<reader_isa> supported_reader_isas() {
    std::vector<reader_isa> found;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("abm")) {
        found.push_back(reader_isa::avx512vbmi);
    }
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
        found.push_back(reader_isa::avx512);
    }
    if (__builtin_cpu_supports("avx2")) {
        found.push_back(reader_isa::avx2);
    }
    found.push_back(reader_isa::sse2);
#endif
    found.push_back(reader_isa::portable);
    return found;
}

// The return after the switch covers a value outside the enumerators handled.
const char* reader_isa_name(reader_isa isa) {
    switch (isa) {
        case reader_isa::avx512vbmi:
            return "avx512vbmi2";
        case reader_isa::avx512:
            return "avx512bw";
        case reader_isa::avx2:
            return "avx2";
        case reader_isa::sse2:
            return "sse2";
        case reader_isa::portable:
            return "portable";
    }
    return "portable";
}
