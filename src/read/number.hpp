// The pieces of a number that both ways of reading share: which bytes are
// white space and digits, the value of a run of up to 16 digits, and the
// range check with the sign. Each is written once, here.
#pragma once

#include <cstdint>
#include <cstring>

#include "reader.hpp"

namespace reader_detail {

// The classic locale's white space: blank, \t, \n, \v, \f and \r.
inline bool is_space(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;
}

inline unsigned digit_of(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

inline std::uint64_t load_eight(const char* from) {
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    return word;
}

// The value of the last `count` (0 to 8) bytes of `word` in memory order
// (little-endian), which are digits; the bytes before them may be anything.
// Masking the others leaves the digits at the top of the word with zeros
// below them, which read as leading zeros; then pairs, quads and the whole
// are combined with three multiplications (the SWAR conversion of eight
// digits described by Daniel Lemire, "Quickly parsing eight digits", 2018,
// and used by fast_float).
inline std::uint64_t last_digits_value(std::uint64_t word, unsigned count) {
    static constexpr std::uint64_t keep_last[9] = {
        0,
        0xFF00000000000000,
        0xFFFF000000000000,
        0xFFFFFF0000000000,
        0xFFFFFFFF00000000,
        0xFFFFFFFFFF000000,
        0xFFFFFFFFFFFF0000,
        0xFFFFFFFFFFFFFF00,
        0xFFFFFFFFFFFFFFFF,
    };
    std::uint64_t v = (word ^ 0x3030303030303030) & keep_last[count];
    v = v * 10 + (v >> 8);
    constexpr std::uint64_t mask = 0x000000FF000000FF;
    constexpr std::uint64_t pairs = 100 + (std::uint64_t{1000000} << 32);
    constexpr std::uint64_t quads = 1 + (std::uint64_t{10000} << 32);
    return ((v & mask) * pairs + ((v >> 16) & mask) * quads) >> 32;
}

// The value of the `count` (0 to 16) digits that end just before `end`. It
// loads the 16 bytes before `end`, so they must lie inside the allocation.
inline std::uint64_t digits_before(const char* end, unsigned count) {
    if (count <= 8) {
        return last_digits_value(load_eight(end - 8), count);
    }
    return last_digits_value(load_eight(end - 8), 8) +
           last_digits_value(load_eight(end - 16), count - 8) * 100000000;
}

// Gives `magnitude` its sign in `value` when the result fits 32 signed bits;
// anything larger is out of range, with either sign.
inline read_status signed_value(std::uint64_t magnitude, bool negative, std::int32_t& value) {
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit) {
        return read_status::out_of_range;
    }
    const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
    return read_status::number;
}

}  // namespace reader_detail
