// The reader and the standard formatted extraction it must match, each run
// over the same bytes to the first failure: shared by tests and fuzzers.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reader.hpp"

// What a sequence of extractions yields: the fields, then why it stopped.
struct extraction {
    std::vector<std::int32_t> fields;
    read_status stop;
    bool stored_on_failure;  // a failed read wrote its output: never allowed
    bool operator==(const extraction&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const extraction& e) {
    out << "fields {";
    for (std::int32_t f : e.fields) {
        out << ' ' << f;
    }
    out << " } then status " << static_cast<int>(e.stop);
    return e.stored_on_failure ? out << ", with a value stored on failure" : out;
}

// The standard formatted extraction. It signals a number outside the range by
// failing with the largest or smallest value stored; any other failure stores 0.
inline extraction standard_extraction(const std::string& bytes) {
    std::istringstream stream(bytes);
    extraction result{{}, read_status::no_number, false};
    for (;;) {
        std::int32_t value = 0;
        if (stream >> value) {
            result.fields.push_back(value);
            continue;
        }
        if (value == std::numeric_limits<std::int32_t>::max() ||
            value == std::numeric_limits<std::int32_t>::min()) {
            result.stop = read_status::out_of_range;
        }
        return result;
    }
}

// Reads numbers from `in` to the first failure.
inline extraction extract_all(input_reader& in) {
    extraction result{{}, read_status::no_number, false};
    for (;;) {
        constexpr std::int32_t untouched = 12345;
        std::int32_t value = untouched;
        const read_status status = read_number(in, value);
        if (status != read_status::number) {
            result.stop = status;
            result.stored_on_failure = value != untouched;
            return result;
        }
        result.fields.push_back(value);
    }
}

// The reader over the same bytes, refilling its buffer every `chunk` bytes.
inline extraction reader_extraction(const std::string& bytes, std::size_t chunk,
                                    reader_isa isa = supported_reader_isas().front()) {
    // fmemopen refuses an empty buffer; an empty temporary file reads the same.
    std::string copy = bytes;
    std::FILE* source = copy.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "r");
    if (source == nullptr) {
        return {{}, read_status::read_error, false};
    }
    input_reader in = make_reader_with(isa, source, chunk);
    const extraction result = extract_all(in);
    std::fclose(source);
    return result;
}

// The reader over the same bytes arriving on a descriptor in pieces whose
// sizes cycle through `pieces`: each piece is one message of a packet
// socket, and one read(2) returns at most one message, so every refill
// gets exactly one piece, as from a pipe that a slow writer feeds.
inline extraction reader_extraction_in_pieces(const std::string& bytes,
                                              const std::vector<std::size_t>& pieces,
                                              reader_isa isa) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
        return {{}, read_status::read_error, false};
    }
    std::thread writer([&bytes, &pieces, end = ends[1]] {
        std::size_t sent = 0;
        for (std::size_t k = 0; sent < bytes.size(); ++k) {
            const std::size_t size = std::min(pieces[k % pieces.size()], bytes.size() - sent);
            if (send(end, bytes.data() + sent, size, MSG_NOSIGNAL) < 0) {
                break;
            }
            sent += size;
        }
        close(end);
    });
    std::FILE* source = fdopen(ends[0], "r");
    std::setvbuf(source, nullptr, _IONBF, 0);
    input_reader in = make_reader_with(isa, source, default_chunk);
    const extraction result = extract_all(in);
    // Closed first, so that a writer with bytes the reader left is released.
    std::fclose(source);
    writer.join();
    return result;
}
