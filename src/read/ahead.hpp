// Reading ahead: every number of the bytes already in the buffer that the
// fast paths can read is parsed into the reader's queue, up to the first
// text that the byte-wise path must read (junk, more than 16 digits, a value
// out of range, or a number whose end has not arrived yet). `in.next` is
// left where that text begins; the byte-wise path gives the same result
// there. Nothing is read from the source.
#pragma once

#include "reader.hpp"

namespace reader_detail {

// With the reader's instruction set.
void parse_ahead(input_reader& in);

// A number at a time, eight bytes at a time, positions from SSE2 windows
// unless the set is the portable one (words.cpp).
void parse_ahead_words(input_reader& in);

#if defined(__x86_64__)
// A block of 64 bytes at a time in vectors, for CPUs with AVX-512 VBMI2,
// BMI1, BMI2 and POPCNT (vbmi.cpp).
void parse_ahead_vbmi(input_reader& in);
#endif

}  // namespace reader_detail
