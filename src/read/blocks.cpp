// The generic parse of classified blocks. A token is a maximal run of bytes
// that are not white space; the queue takes a token when it is an optional
// sign and 1 to 16 digits, followed by white space, and its value fits.
//
// Why this gives the standard extraction's numbers: `in.next` is where an
// extraction would begin, and each queued token begins after white space
// only, so the extraction skips to it; it reads the sign and the digits and
// stops at the white space after them, which is where the next token's
// extraction begins. The first token that is not of this form is left to the
// byte-wise path, from its first byte, and the parse ends there.
#include "read/blocks.hpp"

#include <algorithm>
#include <bit>

#include "read/number.hpp"

namespace reader_detail {

namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

// The bytes of a block that hold buffered data.
std::uint64_t known_bytes(std::ptrdiff_t left) {
    if (left >= 64) {
        return ~std::uint64_t{0};
    }
    return left > 0 ? (std::uint64_t{1} << left) - 1 : 0;
}

// Records the token [first, end] when it is an optional sign and at most
// 16 digits (the masks have shown it holds nothing else). Returns false for
// a longer one.
bool add_token(token_list& tokens, std::size_t& size, const char* first, const char* end,
               bool sign) {
    const auto count = static_cast<std::size_t>(end - first) + 1 - (sign ? 1 : 0);
    if (count > 16) {
        return false;
    }
    tokens.after[size] = end + 1;
    tokens.keep[keep_slot(size)] = static_cast<std::uint16_t>(0xFFFF0000u >> count);
    tokens.sign[size] = static_cast<std::uint8_t>(sign ? (*first == '-' ? 1 : 2) : 0);
    ++size;
    return true;
}

// Records the tokens of a block that has no bad byte, `starts` and `ends`
// holding exactly the block's complete tokens, without a branch per token:
// eight at a time, past the last if need be (the list has room), so that
// the loop's end is mispredicted once a block at most. Returns false, having
// recorded nothing, when one has more than 16 digits.
[[gnu::always_inline]] inline bool add_block(token_list& tokens, std::size_t& size, const char* q,
                                             std::uint64_t starts, std::uint64_t ends,
                                             std::uint64_t signs, std::uint64_t pluses) {
    std::size_t complete = 0;
    bool too_long = false;
    auto put = [&]() {
        // The top bit keeps the scans off zero, which costs a branch
        // without BMI; a token past the last is not counted anyway.
        const bool real = ends != 0;
        const auto start = static_cast<unsigned>(std::countr_zero(starts | top_bit));
        const auto end = static_cast<unsigned>(std::countr_zero(ends | top_bit));
        starts &= starts - 1;
        ends &= ends - 1;
        const auto sign = static_cast<unsigned>(signs >> start) & 1;
        const unsigned count = end - start + 1 - sign;
        too_long |= real && count > 16;
        const std::size_t at = size + complete;
        tokens.after[at] = q + end + 1;
        tokens.keep[keep_slot(at)] = static_cast<std::uint16_t>(0xFFFF0000u >> (count & 31));
        tokens.sign[at] = static_cast<std::uint8_t>(sign << ((pluses >> start) & 1));
        complete += real ? 1 : 0;
    };
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        put();
    }
    while (ends != 0) {
        put();
    }
    if (too_long) {
        return false;
    }
    size += complete;
    return true;
}

}  // namespace

unsigned token_digits(const token_list& tokens, std::size_t i) {
    return static_cast<unsigned>(std::popcount(tokens.keep[keep_slot(i)]));
}

const char* token_first(const token_list& tokens, std::size_t i) {
    return tokens.after[i] - token_digits(tokens, i) - (tokens.sign[i] != 0 ? 1 : 0);
}

std::size_t convert_portable(token_list& tokens, std::size_t size, std::int32_t* out, const char*) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t magnitude = digits_before(tokens.after[i], token_digits(tokens, i));
        if (signed_value(magnitude, tokens.sign[i] == 1, out[i]) != read_status::number) {
            return i;
        }
    }
    return size;
}

void parse_ahead(input_reader& in) {
#if defined(__x86_64__)
    if (in.isa == reader_isa::avx512vbmi) {
        parse_ahead_vbmi(in);
        return;
    }
#endif
    // Blocks are classified in batches of 1, 2, 4 and then 8, so that input
    // the byte-wise path must read anyway (long numbers, junk) does not pay
    // for classifying much it will not use; one block more is classified as
    // a look-ahead, to tell whether a block's last token ends with it.
    constexpr std::size_t most_blocks = 8;
    block_masks masks[most_blocks + 1];
    const classify_fn classify = classifier_for(in.isa);
    token_list tokens;
    std::size_t size = 0;
    const char* const last = in.last;
    auto blocks_from = [last](const char* from) {
        return (static_cast<std::size_t>(last - from) + 63) / 64;
    };

    char* q = in.next;     // the block being parsed
    char* open = nullptr;  // a token begun in an earlier block that has not ended yet
    bool open_signed = false;
    bool after_token = false;  // the byte before `q` is in a token; not so at `in.next`
    std::size_t batch = 1;
    std::size_t have = std::min(batch + 1, blocks_from(q));
    if (have > 0) {
        classify(q, have, masks);
    }
    std::size_t k = 0;
    char* stop = q;
    while (q < last) {
        if (size + block_numbers + token_group > queue_capacity) {
            stop = open != nullptr ? open : q;
            break;
        }
        if (k + 1 == have && q + 64 < last) {
            masks[0] = masks[k];
            batch = std::min(2 * batch, most_blocks);
            const std::size_t more = std::min(batch, blocks_from(q + 64));
            classify(q + 64, more, masks + 1);
            have = 1 + more;
            k = 0;
        }
        const std::ptrdiff_t left = last - q;
        const std::uint64_t known = known_bytes(left);
        const std::uint64_t spaces = masks[k].spaces & known;
        const std::uint64_t digits = masks[k].digits & known;
        std::uint64_t next_spaces = 0;
        std::uint64_t next_digits = 0;
        if (k + 1 < have) {
            const std::uint64_t next_known = known_bytes(left - 64);
            next_spaces = masks[k + 1].spaces & next_known;
            next_digits = masks[k + 1].digits & next_known;
        }
        // Bytes past the data count as a token that has not ended.
        const std::uint64_t token = ~spaces;
        std::uint64_t starts = token & ~((token << 1) | (after_token ? 1 : 0));
        std::uint64_t ends = token & ((spaces >> 1) | (next_spaces << 63));
        const std::uint64_t signs =
            masks[k].signs & known & starts & ((digits >> 1) | (next_digits << 63));
        const std::uint64_t bad = known & ~(digits | spaces | signs);
        // A token that starts with a sign byte has a good one: a bad sign
        // stops the parse first.
        const int first_bad = std::countr_zero(bad);  // 64 when there is none

        // A token with a bad byte ends at or after it, so the first such end
        // stops the parse at its token's start.
        if (open != nullptr && ends != 0) {
            const int end = std::countr_zero(ends);
            ends &= ends - 1;
            if (end >= first_bad || !add_token(tokens, size, open, q + end, open_signed)) {
                stop = open;
                break;
            }
            open = nullptr;
        }
        bool stopped = false;
        const std::uint64_t complete_starts =
            ends == 0 ? 0 : starts & (~std::uint64_t{0} >> std::countl_zero(ends));
        if (first_bad < 64 ||
            !add_block(tokens, size, q, complete_starts, ends, signs, masks[k].pluses)) {
            while (ends != 0) {
                const int start = std::countr_zero(starts);
                const int end = std::countr_zero(ends);
                starts &= starts - 1;
                ends &= ends - 1;
                if (end >= first_bad ||
                    !add_token(tokens, size, q + start, q + end, ((signs >> start) & 1) != 0)) {
                    stop = q + start;
                    stopped = true;
                    break;
                }
            }
        } else {
            starts &= ~complete_starts;
        }
        if (stopped) {
            break;
        }
        if (starts != 0) {
            const int start = std::countr_zero(starts);
            open = q + start;
            open_signed = ((signs >> start) & 1) != 0;
        }
        if (first_bad < 64) {
            // The bad byte's token has not ended in this block: it is `open`.
            stop = open != nullptr ? open : q + first_bad;
            break;
        }
        after_token = (token >> 63) != 0;
        q += 64;
        ++k;
        stop = open != nullptr ? open : std::min(q, const_cast<char*>(last));
    }
    // The second stage: a value out of range stops the queue at its token.
    const std::size_t converted =
        size == 0 ? 0
                  : converter_for(in.isa)(tokens, size, in.queue, in.buffer.get() + front_margin);
    in.next = converted < size ? const_cast<char*>(token_first(tokens, converted)) : stop;
    in.queue_head = 0;
    in.queue_tail = static_cast<unsigned>(converted);
}

}  // namespace reader_detail
