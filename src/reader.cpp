// The reader's buffer and its refills, and the byte-wise path that reads
// whatever the parse ahead leaves: numbers cut by a refill, leading zeros
// beyond 16 digits, junk, and the end of the input.
//
// Invariant: the source is read only when the byte-wise path needs the byte
// after the buffered data to decide what it reads, and one refill is one
// read(2), which returns what the source has (a pipe's bytes as they come);
// so the answer never waits for input the run does not need.
#include "reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "read/ahead.hpp"
#include "read/number.hpp"

namespace {

// One read(2) of the descriptor: a short count is what the source had at
// the moment, not its end; only 0 is. A descriptor in non-blocking mode is
// waited on rather than reported as failing.
long read_descriptor(int descriptor, char* into, std::size_t size, int& error) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into, size);
        if (got >= 0) {
            return got;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        error = errno != 0 ? errno : EIO;
        return -1;
    }
}

// Replaces the consumed buffer with what one read brings. Returns false when
// the source has nothing more; `in.error` then tells an error from the end.
bool refill(input_reader& in) {
    if (in.source_done) {
        return false;
    }
    char* const data = in.buffer.get() + front_margin;
    std::size_t got = 0;
    if (in.descriptor >= 0) {
        const long n = read_descriptor(in.descriptor, data, in.chunk, in.error);
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        // After the end or an error the source is not read again: asking
        // again could block on a terminal.
        in.source_done = n <= 0;
    } else {
        // A stream without a descriptor (in memory, or of custom functions):
        // fread returns a short count only at the end or on an error.
        errno = 0;
        got = std::fread(data, 1, in.chunk, in.source);
        if (got < in.chunk) {
            in.source_done = true;
            if (std::ferror(in.source)) {
                in.error = errno != 0 ? errno : EIO;
            }
        }
    }
    in.next = data;
    in.last = data + got;
    // The sentinel, and the back margin after it.
    std::memset(in.last, 0, 1 + back_margin);
    return got > 0;
}

read_status end_status(const input_reader& in) {
    return in.error != 0 ? read_status::read_error : read_status::no_number;
}

read_status read_number_bytewise(input_reader& in, std::int32_t& value) {
    using reader_detail::digit_of;
    using reader_detail::is_space;
    for (;;) {
        while (is_space(*in.next)) {
            ++in.next;
        }
        if (in.next != in.last) {
            break;
        }
        if (!refill(in)) {
            return end_status(in);
        }
    }

    bool negative = false;
    if (*in.next == '+' || *in.next == '-') {
        negative = *in.next == '-';
        ++in.next;
        if (in.next == in.last && !refill(in)) {
            return end_status(in);
        }
    }

    // Leading zeros first, so that the significant digits can be counted: a
    // number of more than ten of them is out of range whatever they are, and
    // with ten or fewer the magnitude cannot overflow. Each loop goes on
    // across refills until a byte that is not its own, or the end of the
    // source.
    bool any_digit = false;
    do {
        while (*in.next == '0') {
            ++in.next;
            any_digit = true;
        }
    } while (in.next == in.last && refill(in));
    std::uint64_t magnitude = 0;  // wraps only when `significant` exceeds 19
    std::size_t significant = 0;
    do {
        const char* const first = in.next;
        unsigned d = 0;
        while ((d = digit_of(*in.next)) < 10) {
            magnitude = magnitude * 10 + d;
            ++in.next;
        }
        significant += static_cast<std::size_t>(in.next - first);
    } while (in.next == in.last && refill(in));
    // Digits that reach the end of what a failing source gave may have gone on.
    if (in.next == in.last && in.error != 0) {
        return read_status::read_error;
    }

    if (!any_digit && significant == 0) {
        return read_status::no_number;
    }
    return reader_detail::signed_value(significant > 10 ? ~std::uint64_t{0} : magnitude, negative,
                                       value);
}

}  // namespace

input_reader make_reader_with(reader_isa isa, std::FILE* source, std::size_t chunk) {
    chunk = std::max<std::size_t>(chunk, 1);
    // Not zeroed as a whole: a megabyte of zeros costs 256 page faults, a
    // third of a small run. The front margin is zeroed here and what
    // follows the data at every refill, so that a block or a load that
    // reaches past the data reads bytes that were written, and the parse
    // ignores them.
    auto buffer = std::make_unique_for_overwrite<char[]>(front_margin + chunk + 1 + back_margin);
    std::memset(buffer.get(), 0, front_margin);
    char* const data = buffer.get() + front_margin;
    std::memset(data, 0, 1 + back_margin);
    return input_reader{
        source, fileno(source), isa, std::move(buffer), chunk, data, data, false, 0, 0, 0, {}};
}

input_reader make_reader(std::FILE* source, std::size_t chunk) {
    return make_reader_with(supported_reader_isas().front(), source, chunk);
}

read_status read_number_slow(input_reader& in, std::int32_t& value) {
    // The parse loads words in memory order as little-endian numbers.
    if constexpr (std::endian::native == std::endian::little) {
        // Every byte is consumed, so the next is needed: read it first, so
        // that the parse ahead starts with the input's first number.
        if (in.next == in.last && !refill(in)) {
            return end_status(in);
        }
        reader_detail::parse_ahead(in);
        if (in.queue_tail != 0) {
            value = in.queue[in.queue_head++];
            return read_status::number;
        }
    }
    return read_number_bytewise(in, value);
}
