// Turns the bytes of an input stream into 32-bit signed integers, with the
// semantics of `std::istream >> std::int32_t` in the classic locale.
//
// Invariant: every number the reader returns, and every refusal, is the one
// the standard extraction gives at the same point of the same bytes; and a
// read of the source happens only when the next byte is needed to decide
// what the current extraction yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

enum class read_status {
    number,        // a number was read and stored
    no_number,     // end of input, or text that does not begin a number
    out_of_range,  // a well-formed number outside the 32-bit signed range
    read_error,    // the source reported an error; `input_reader::error` holds errno
};

// How numbers are found and converted ahead of the caller: a block of 64
// bytes at a time in AVX-512 vectors, or a number at a time with SSE2 or
// portable code. Chosen once per reader.
enum class reader_isa { portable, sse2, avx512vbmi };

// The sets the build has and the CPU runs, best first; the portable one is
// always last.
std::vector<reader_isa> supported_reader_isas();
const char* reader_isa_name(reader_isa isa);

// Numbers parsed ahead of the caller, from bytes already in the buffer: at
// most 32 numbers begin in a block of 64 bytes, and a vector parse writes
// 8 past its last, so a block is parsed only while 40 places are free.
inline constexpr unsigned queue_capacity = 256;
inline constexpr unsigned block_numbers = 32;
inline constexpr unsigned token_group = 8;

// Streams a source through one fixed buffer, so memory does not grow with the
// input. The byte after the buffered data is always '\0', a sentinel that ends
// the whitespace and digit loops without a bounds test on every byte. Around
// the data lie zeroed margins, so that a block of 64 bytes and the eight-byte
// loads of its numbers never leave the allocation.
struct input_reader {
    std::FILE* source;
    int descriptor;  // fileno(source), or -1 for a stream without one (read with fread)
    reader_isa isa;
    std::unique_ptr<char[]> buffer;  // front margin, `chunk` bytes of data, sentinel, back margin
    std::size_t chunk;
    char* next;           // first byte not yet consumed, once the queue is empty
    char* last;           // one past the buffered data; *last == '\0'
    bool source_done;     // the source has reported end of input or an error
    int error;            // errno of a failed read, 0 if none
    unsigned queue_head;  // queue[queue_head, queue_tail) lie before `next`, in order
    unsigned queue_tail;
    std::int32_t queue[queue_capacity];
};

// The largest chunk one read takes: together with the sentinel, 1 MiB.
inline constexpr std::size_t default_chunk = (std::size_t{1} << 20) - 1;
// Bytes before and after the data that blocks and loads may touch.
inline constexpr std::size_t front_margin = 16;
inline constexpr std::size_t back_margin = 64 + 16;

// Reads `source` through a buffer of `chunk` bytes with the best instruction set
// the CPU has. A source with a descriptor is read with read(2), one call a
// refill, so that a pipe's bytes are parsed as soon as they arrive; it must
// not hold input buffered by stdio (make it unbuffered before any read).
// Throws std::bad_alloc when the buffer cannot be had.
input_reader make_reader(std::FILE* source, std::size_t chunk = default_chunk);
// The same with a chosen instruction set, which must be one of the supported ones.
input_reader make_reader_with(reader_isa isa, std::FILE* source, std::size_t chunk);

// Everything but a queued number: parses the buffered blocks ahead, or reads
// one number byte by byte, refilling wherever the buffer runs out.
read_status read_number_slow(input_reader& in, std::int32_t& value);

// Skips whitespace and reads one optionally signed decimal integer. `value` is
// written only when the result is `read_status::number`. A number that is cut
// by a buffer refill, or carries any number of leading zeros, reads the same.
//
// Inline, so that the common case, a number parsed ahead, costs no call: it
// is most of the work of reading a large instance.
inline read_status read_number(input_reader& in, std::int32_t& value) {
    if (in.queue_head != in.queue_tail) {
        value = in.queue[in.queue_head++];
        return read_status::number;
    }
    return read_number_slow(in, value);
}
