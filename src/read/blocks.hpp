// Reading ahead, in two stages. The bytes already in the buffer are
// classified 64 at a time into digits, white space and signs, and the masks
// give every token (a run of bytes that are not white space) that is a
// number of at most 16 digits; then the tokens' digits are converted, a few
// numbers at a time, into the reader's queue. The classifiers and the
// converters are the only code that differs per instruction set; finding the
// tokens is one generic loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader.hpp"

namespace reader_detail {

// Bit k describes byte k of a block of 64.
struct block_masks {
    std::uint64_t digits;  // '0' to '9'
    std::uint64_t spaces;  // the classic locale's white space
    std::uint64_t signs;   // '+' and '-'
    std::uint64_t pluses;  // '+'
};

// Classifies `count` consecutive blocks of 64 bytes from `from`. Bytes past
// the buffered data are classified too; the parse ignores them.
using classify_fn = void (*)(const char* from, std::size_t count, block_masks* out);

// Numbers found by the first stage, as parallel arrays. Converters take
// them 8 at a time, so there is room for a group of 8 past the last, which
// they fill with harmless tokens.
inline constexpr std::size_t token_group = 8;
inline constexpr std::size_t token_room = queue_capacity + token_group;
struct token_list {
    const char* after[token_room];  // one past the last digit; the 16 bytes before are readable
    std::uint8_t sign[token_room];  // 0 for none, 1 for '-', 2 for '+'
    // Bit k set when byte k of the 16 before `after` is a digit of the
    // number, stored at `keep_slot(i)`: the tokens of a group that are even
    // first, then the odd ones, as a vector converter takes them.
    std::uint16_t keep[token_room];
};

inline std::size_t keep_slot(std::size_t i) {
    return (i & ~std::size_t{7}) | ((i & 1) << 2) | ((i >> 1) & 3);
}

// The number of digits of token `i`, and its first byte.
unsigned token_digits(const token_list& tokens, std::size_t i);
const char* token_first(const token_list& tokens, std::size_t i);

// Converts tokens [0, size) into `out` (with room for `size` rounded up to
// a multiple of 8). Returns how many lead tokens fit 32 signed bits: the
// first that does not is left to the byte-wise path. `harmless` has 16
// readable bytes before it.
using convert_fn = std::size_t (*)(token_list& tokens, std::size_t size, std::int32_t* out,
                                   const char* harmless);

classify_fn classifier_for(reader_isa isa);
convert_fn converter_for(reader_isa isa);
std::size_t convert_portable(token_list& tokens, std::size_t size, std::int32_t* out,
                             const char* harmless);

// Parses from `in.next` into the (empty) queue every number of at most 16
// digits that is followed by white space in the buffer, up to the first text
// that is anything else: junk, a longer number, one out of range, or one
// whose end has not arrived yet. Leaves `in.next` where that text begins,
// for the byte-wise path, which gives the same result there. Reads nothing
// from the source.
void parse_ahead(input_reader& in);
#if defined(__x86_64__)
// The same in one stage, for CPUs with AVX-512 VBMI2, BMI2 and LZCNT.
void parse_ahead_vbmi(input_reader& in);
#endif

}  // namespace reader_detail
