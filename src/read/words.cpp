// Reading ahead a number at a time, for CPUs without AVX-512 VBMI2: each
// number is found and converted eight bytes at a time, and with SSE2 the
// positions come from 64-byte windows classified once. Fills the queue
// until text that the byte-wise path must read.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "read/ahead.hpp"
#include "read/number.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reader_detail {

namespace {

// How many of the eight bytes of `word`, in memory order, are digits before
// the first one that is not. Subtracting '0' maps exactly the digits to 0..9;
// a byte of 10 or more gets its high bit from the addition of 0x76, one of
// 0x80 or more has it already. A carry out of a byte only reaches bytes after
// it, and only out of a byte that is itself flagged, so the first flag is right.
unsigned digit_run(std::uint64_t word) {
    const std::uint64_t t = word ^ 0x3030303030303030;
    const std::uint64_t flags = ((t + 0x7676767676767676) | t) & 0x8080808080808080;
    return static_cast<unsigned>(std::countr_zero(flags)) / 8;  // 64 / 8 when all are digits
}

// Reads a number of at most 16 digits, followed by a byte that is not a
// digit, that lies wholly inside the buffer after `in.next`, which is not
// white space. Returns false, having consumed nothing, for anything else.
bool read_short_number(input_reader& in, read_status& status, std::int32_t& value) {
    // A sign and sixteen digits, with eight bytes to spare for the loads.
    if (in.last - in.next < 25) {
        return false;
    }
    const char* p = in.next;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const unsigned head = digit_run(load_eight(p));
    const unsigned count = head < 8 ? head : 8 + digit_run(load_eight(p + 8));
    if (count == 0 || count > 15) {
        return false;
    }
    in.next = const_cast<char*>(p) + count;
    status = signed_value(digits_before(p + count, count), negative, value);
    return true;
}

// A window of 64 buffered bytes from `from`, classified once: bit k of
// `digits` (`spaces`) is set when byte k is a digit (white space).
struct window {
    const char* from;
    std::uint64_t digits;
    std::uint64_t spaces;
};

#if defined(__SSE2__)

window classify_window(const char* from) {
    std::uint64_t digits = 0;
    std::uint64_t spaces = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
        // Signed compares: bytes from 0x80 up are negative, neither digit nor space.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                         _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1))));
        digits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(digit))} << (16 * k);
        spaces |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(space))} << (16 * k);
    }
    return {from, digits, spaces};
}

// Reads an unsigned number of at most 16 digits that starts within the first
// 48 bytes of a classified window, after white space only. Positions come
// from the masks, not from the bytes, so finding where the next number ends
// does not wait for this one's digits to be loaded: consecutive numbers are
// read in parallel. Returns false, having consumed at most white space, for
// anything else.
bool read_window_number(input_reader& in, window& w, read_status& status, std::int32_t& value) {
    constexpr std::size_t reach = 48;  // a number starting here ends within the window
    std::size_t offset = 0;
    if (w.from == nullptr || (offset = static_cast<std::size_t>(in.next - w.from)) >= reach) {
        // 64 bytes to classify.
        if (in.last - in.next < 64) {
            return false;
        }
        w = classify_window(in.next);
        offset = 0;
    }
    const std::size_t start =
        offset + static_cast<std::size_t>(std::countr_one(w.spaces >> offset));
    if (start >= reach) {
        in.next = const_cast<char*>(w.from) + start;
        return false;
    }
    const auto count = static_cast<unsigned>(std::countr_one(w.digits >> start));
    char* const first = const_cast<char*>(w.from) + start;
    in.next = first;
    if (count == 0 || count > 16) {
        return false;
    }
    in.next = first + count;
    status = signed_value(digits_before(first + count, count), false, value);
    return true;
}

#else

bool read_window_number(input_reader&, window&, read_status&, std::int32_t&) {
    return false;
}

#endif

}  // namespace

void parse_ahead_words(input_reader& in) {
    window w{nullptr, 0, 0};
    const bool windows = in.isa != reader_isa::portable;
    unsigned tail = 0;
    while (tail < queue_capacity) {
        char* const before = in.next;
        read_status status = read_status::no_number;
        if (!(windows && read_window_number(in, w, status, in.queue[tail]))) {
            while (is_space(*in.next)) {
                ++in.next;
            }
            if (!read_short_number(in, status, in.queue[tail])) {
                break;
            }
        }
        if (status != read_status::number) {
            // Out of range: the byte-wise path reads it again and says so.
            in.next = before;
            break;
        }
        ++tail;
    }
    in.queue_head = 0;
    in.queue_tail = tail;
}

}  // namespace reader_detail
