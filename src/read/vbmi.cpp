// Reading ahead with AVX-512 VBMI2, a block of 64 bytes at a time, with no
// branch per number: the masks give the tokens'
// starts and ends, a compress packs their positions into one vector, a
// byte permute gathers each token's digits right-aligned into a 128-bit
// lane, and the multiply-adds of pairs, quads and eights convert eight
// tokens at once (maddubs for pairs and madd for quads, the vector digit
// conversion of Wojciech Mula and Daniel Lemire's SIMD integer parsing, as
// in simdjson). Same result as the parse a number at a time (words.cpp).
//
// A block begins at `in.next`, or at a token's start, or after white space,
// so its first token is whole; a token that runs past the block's end
// begins the next block, so no token is cut.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "read/ahead.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define KNAPSACK_VBMI_TARGET "avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"

namespace reader_detail {

namespace {

// Lane j of the result: the 16 bytes of `digits` up to the end of token
// `tokens`[lane j], those before the token's start zeroed.
[[gnu::target(KNAPSACK_VBMI_TARGET), gnu::always_inline]] inline __m512i gather_tokens(
    __m512i digits, __m512i ends, __m512i starts, __m512i tokens, __m512i lane_offsets) {
    const __m512i index = _mm512_add_epi8(_mm512_permutexvar_epi8(tokens, ends), lane_offsets);
    // Signed: an index before the block is negative, and before every start.
    const __mmask64 keep = _mm512_cmpge_epi8_mask(index, _mm512_permutexvar_epi8(tokens, starts));
    return _mm512_maskz_permutexvar_epi8(keep, index, digits);
}

// Eight tokens' magnitudes in token order, from the even tokens' lanes and
// the odd ones'. Exact: 16 digits make at most 10^16 - 1, and each step's
// sums fit their lanes (99, 9999 and 99999999 in 16, 32 and 32 bits).
[[gnu::target(KNAPSACK_VBMI_TARGET), gnu::always_inline]] inline __m512i magnitudes(__m512i even,
                                                                                    __m512i odd) {
    const __m512i tens = _mm512_set1_epi16(0x010A);
    const __m512i hundreds = _mm512_set1_epi32(0x00010064);
    const __m512i quads_even = _mm512_madd_epi16(_mm512_maddubs_epi16(even, tens), hundreds);
    const __m512i quads_odd = _mm512_madd_epi16(_mm512_maddubs_epi16(odd, tens), hundreds);
    // Lane j: token 2j's two eights in the low 64 bits, token 2j + 1's above.
    const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(quads_even, quads_odd),
                                             _mm512_set1_epi32(0x00012710));
    return _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100000000)),
                            _mm512_srli_epi64(eights, 32));
}

}  // namespace

[[gnu::target(KNAPSACK_VBMI_TARGET)]] void parse_ahead_vbmi(input_reader& in) {
    alignas(64) std::int8_t offsets[64];
    alignas(64) std::int8_t even[64];
    alignas(64) std::int8_t positions[64];
    for (int k = 0; k < 64; ++k) {
        offsets[k] = static_cast<std::int8_t>(k % 16 - 15);
        even[k] = static_cast<std::int8_t>(2 * (k / 16));
        positions[k] = static_cast<std::int8_t>(k);
    }
    const __m512i lane_offsets = _mm512_load_si512(offsets);
    const __m512i even_tokens = _mm512_load_si512(even);
    const __m512i odd_tokens = _mm512_add_epi8(even_tokens, _mm512_set1_epi8(1));
    const __m512i position = _mm512_load_si512(positions);
    const __m512i largest = _mm512_set1_epi64((std::int64_t{1} << 31) - 1);
    const __m512i one = _mm512_set1_epi64(1);

    char* p = in.next;
    const char* const last = in.last;
    std::int32_t* const out = in.queue;
    unsigned tail = 0;
    // Up to 32 tokens a block, and a group of 8 written past the last.
    while (tail + block_numbers + token_group <= queue_capacity && p < last) {
        const std::ptrdiff_t left = last - p;
        const std::uint64_t known = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        const __m512i bytes = _mm512_loadu_si512(p);
        const __m512i offset_digit = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
        const std::uint64_t digits =
            _mm512_cmplt_epu8_mask(offset_digit, _mm512_set1_epi8(10)) & known;
        const std::uint64_t spaces =
            (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')) |
             _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('\t')),
                                    _mm512_set1_epi8(5))) &
            known;
        const std::uint64_t minus = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')) & known;
        const std::uint64_t signs =
            (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+')) & known) | minus;
        // Bytes past the data count as a token that has not ended; so does
        // a token at the block's last byte, and a sign there is let be.
        const std::uint64_t token = ~spaces;
        const std::uint64_t starts = token & ~(token << 1);
        std::uint64_t ends = token & (spaces >> 1);
        const std::uint64_t good_signs =
            signs & starts & ((digits >> 1) | (std::uint64_t{1} << 63));
        const std::uint64_t bad = known & ~(digits | spaces | good_signs);
        ends &= (bad - 1) & ~bad;  // the ends before the first bad byte; all when none
        if (ends == 0) {
            break;
        }
        const std::uint64_t through_last_end = ~std::uint64_t{0} >> std::countl_zero(ends);
        const std::uint64_t complete_starts = starts & through_last_end;
        const auto complete = static_cast<unsigned>(std::popcount(ends));
        const __m512i end_at = _mm512_maskz_compress_epi8(ends, position);
        const __m512i start_at = _mm512_maskz_compress_epi8(complete_starts, position);
        const std::uint64_t negative = _pext_u64(minus, complete_starts);
        const std::uint64_t signed_tokens = _pext_u64(signs, complete_starts);
        // More than 16 digits: a span end - start above 15, or 16 after a sign.
        const __m512i span = _mm512_sub_epi8(end_at, start_at);
        const std::uint64_t counted =
            complete == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << complete) - 1;
        const std::uint64_t too_long =
            ((_mm512_cmpgt_epu8_mask(span, _mm512_set1_epi8(15)) & ~signed_tokens) |
             (_mm512_cmpgt_epu8_mask(span, _mm512_set1_epi8(16)) & signed_tokens)) &
            counted;
        unsigned usable =
            too_long != 0 ? static_cast<unsigned>(std::countr_zero(too_long)) : complete;
        const __m512i digit_values = _mm512_maskz_mov_epi8(digits, offset_digit);
        for (unsigned g = 0; g < usable; g += token_group) {
            const __m512i group = _mm512_set1_epi8(static_cast<char>(g));
            const __m512i values =
                magnitudes(gather_tokens(digit_values, end_at, start_at,
                                         _mm512_add_epi8(even_tokens, group), lane_offsets),
                           gather_tokens(digit_values, end_at, start_at,
                                         _mm512_add_epi8(odd_tokens, group), lane_offsets));
            const auto minus_lanes = static_cast<__mmask8>(negative >> g);
            const __m512i limit = _mm512_mask_add_epi64(largest, minus_lanes, largest, one);
            const unsigned in_group = usable - g < 8 ? usable - g : 8;
            const auto over = static_cast<unsigned>(_mm512_cmpgt_epu64_mask(values, limit)) &
                              ((1u << in_group) - 1);
            const __m512i signed_values =
                _mm512_mask_sub_epi64(values, minus_lanes, _mm512_setzero_si512(), values);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + tail + g),
                                _mm512_cvtepi64_epi32(signed_values));
            if (over != 0) {
                usable = g + static_cast<unsigned>(std::countr_zero(over));
                break;
            }
        }
        tail += usable;
        if (usable < complete) {
            // A token the byte-wise path reads: stop at its start.
            p += std::countr_zero(_pdep_u64(std::uint64_t{1} << usable, complete_starts));
            break;
        }
        const std::uint64_t rest = starts & ~through_last_end;
        if (bad != 0) {
            // The bad byte's token is the first after the last one taken.
            p += std::countr_zero(rest);
            break;
        }
        // The next block begins at the token left running, or after this one.
        p += rest != 0 ? std::countr_zero(rest) : 64;
    }
    in.next = p < last ? p : const_cast<char*>(last);
    in.queue_head = 0;
    in.queue_tail = tail;
}

}  // namespace reader_detail

#endif
