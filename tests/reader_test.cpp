#include "reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "extraction.hpp"
#include "failing_source.hpp"

namespace {

// Chunk sizes that put a refill at every position of short inputs, and the
// program's own size.
const std::vector<std::size_t> chunks = {1, 2, 3, 4, 5, 7, 8, 11, 16, 64, default_chunk};
// Pieces of a descriptor's input, one a read: every size from 1 to 5, and
// sizes around a block of 64.
const std::vector<std::vector<std::size_t>> piece_patterns = {
    {1}, {2}, {3}, {1, 4, 2, 5, 3}, {63, 1, 65, 7}};

struct reader_case {
    const char* bytes;
    extraction expected;
};

const read_status none = read_status::no_number;
const read_status out = read_status::out_of_range;

const std::vector<reader_case> cases = {
    {"", {{}, none, false}},
    {" \t\n\v\f\r", {{}, none, false}},
    {"3 5\n4 2", {{3, 5, 4, 2}, none, false}},
    {"+7 -0 +0 007", {{7, 0, 0, 7}, none, false}},
    {"12x 3", {{12}, none, false}},
    {"1-2", {{1, -2}, none, false}},
    {"1+2", {{1, 2}, none, false}},
    {"- 5", {{}, none, false}},
    {"5 -", {{5}, none, false}},
    {"+-5", {{}, none, false}},
    {".5", {{}, none, false}},
    {"0x1f", {{0}, none, false}},
    {"2147483647 -2147483648", {{2147483647, -2147483648}, none, false}},
    {"1 2147483648 3", {{1}, out, false}},
    {"-2147483649", {{}, out, false}},
    {"99999999999999999999999999", {{}, out, false}},
    {"-0000000000000000000000000000000000000042", {{-42}, none, false}},
    // Sixteen digits and seventeen, with and without a sign, and the
    // largest values in sixteen digits.
    {"0000002147483647 -0000002147483648 00000000000000001 -00000000000000001 ",
     {{2147483647, -2147483648, 1, -1}, none, false}},
    {"0000002147483648 ", {{}, out, false}},
    {"9999999999999999 ", {{}, out, false}},
    {"10000000000000001 ", {{}, out, false}},
    {"-10000000000000001 ", {{}, out, false}},
    // A block of 64 bytes full of numbers, then numbers across its end.
    {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 "
     "-33 +34 35 ",
     {{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  16, 17, 18,
       19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, -33, 34, 35},
      none,
      false}},
};

// Every test of this suite runs once per instruction set of the reader; the ones the CPU
// lacks are skipped by name.
class every_isa : public testing::TestWithParam<reader_isa> {
protected:
    void SetUp() override {
        const std::vector<reader_isa> supported = supported_reader_isas();
        if (std::find(supported.begin(), supported.end(), GetParam()) == supported.end()) {
            GTEST_SKIP() << reader_isa_name(GetParam()) << " is not supported by this CPU";
        }
    }
};

INSTANTIATE_TEST_SUITE_P(isas, every_isa,
                         testing::Values(reader_isa::avx512vbmi, reader_isa::sse2,
                                         reader_isa::portable),
                         [](const testing::TestParamInfo<reader_isa>& isa) {
                             return std::string(reader_isa_name(isa.param));
                         });

TEST_P(every_isa, reads_every_case_like_the_standard_extraction) {
    for (const reader_case& c : cases) {
        ASSERT_EQ(standard_extraction(c.bytes), c.expected)
            << "the case itself is wrong: " << c.bytes;
        for (std::size_t chunk : chunks) {
            EXPECT_EQ(reader_extraction(c.bytes, chunk, GetParam()), c.expected)
                << '"' << c.bytes << "\", chunk " << chunk;
        }
        for (const std::vector<std::size_t>& pieces : piece_patterns) {
            EXPECT_EQ(reader_extraction_in_pieces(c.bytes, pieces, GetParam()), c.expected)
                << '"' << c.bytes << "\", pieces from " << pieces.front();
        }
    }
}

TEST_P(every_isa, reads_a_thousand_leading_zeros) {
    const std::string bytes =
        "1 " + std::string(1000, '0') + "2147483647 " + std::string(1000, '0') + "2147483648";
    const extraction expected{{1, 2147483647}, out, false};
    for (std::size_t chunk : chunks) {
        EXPECT_EQ(reader_extraction(bytes, chunk, GetParam()), expected) << "chunk " << chunk;
    }
}

TEST_P(every_isa, matches_the_standard_extraction_on_a_random_corpus) {
    std::mt19937_64 random(7);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::vector<std::string> signs = {"", "", "", "+", "-"};
    const std::vector<std::string> junk = {
        "x", ".", "-", "+", "--1", "+-1", "e", "\x80", std::string(1, '\0'), "0x", ",", "_"};
    const std::vector<std::string> edges = {"2147483647", "2147483648", "4294967296",
                                            "9223372036854775808", "0"};
    const std::string blanks = " \t\n\v\f\r";
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Every tenth input is long, so that whole blocks of 64 bytes are read.
        const std::size_t tokens = round % 10 == 0 ? 100 + pick(300) : pick(12);
        // Junk is rare in some inputs, so that long runs of numbers are read.
        const std::size_t junk_odds = round % 3 == 0 ? 400 : 20;
        for (std::size_t t = 0; t < tokens; ++t) {
            const std::size_t kind = pick(junk_odds);
            if (kind == 0) {
                bytes += junk[pick(junk.size())];
            } else if (kind == 1) {
                bytes += signs[pick(signs.size())] + edges[pick(edges.size())];
            } else {
                bytes += signs[pick(signs.size())] + std::string(pick(4) == 0 ? pick(8) : 0, '0');
                const std::size_t digits = 1 + pick(pick(3) == 0 ? 12 : 6);
                for (std::size_t d = 0; d < digits; ++d) {
                    bytes += static_cast<char>('0' + pick(10));
                }
            }
            const std::size_t separators = pick(8) == 0 ? 0 : 1 + pick(3);
            for (std::size_t s = 0; s < separators; ++s) {
                bytes += blanks[pick(blanks.size())];
            }
        }
        const extraction expected = standard_extraction(bytes);
        for (std::size_t chunk :
             {std::size_t{1}, 1 + pick(9), 1 + pick(40), 72 + pick(200), default_chunk}) {
            ASSERT_EQ(reader_extraction(bytes, chunk, GetParam()), expected)
                << "chunk " << chunk << ", bytes \"" << bytes << '"';
        }
        if (round % 4 == 0) {
            const std::vector<std::size_t> pieces = {1 + pick(3), 1 + pick(80), 1 + pick(9)};
            ASSERT_EQ(reader_extraction_in_pieces(bytes, pieces, GetParam()), expected)
                << "pieces " << pieces[0] << ' ' << pieces[1] << ' ' << pieces[2] << ", bytes \""
                << bytes << '"';
        }
    }
}

TEST(reader, reports_a_read_error) {
    // A stream opened for writing only fails every read.
    std::FILE* write_only = std::fopen("/dev/null", "w");
    ASSERT_NE(write_only, nullptr);
    input_reader in = make_reader(write_only, 16);
    std::int32_t value = 0;
    EXPECT_EQ(read_number(in, value), read_status::read_error);
    EXPECT_NE(in.error, 0);
    std::fclose(write_only);
}

TEST(reader, reports_a_read_error_in_the_middle_of_a_number) {
    // Cut after a complete number, after a sign and inside the digits: the
    // error is reported where the data ends, never a number made of half.
    const std::vector<std::pair<std::string, std::vector<std::int32_t>>> cut = {
        {"12 34 ", {12, 34}}, {"12 -", {12}}, {"12 +3", {12}}, {"7 000", {7}}};
    for (const auto& [bytes, fields] : cut) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, default_chunk}) {
            failing_cookie cookie{bytes, 0};
            std::FILE* source = open_failing(cookie);
            ASSERT_NE(source, nullptr);
            input_reader in = make_reader(source, chunk);
            const extraction got = extract_all(in);
            EXPECT_EQ(got.stop, read_status::read_error) << '"' << bytes << "\", chunk " << chunk;
            EXPECT_EQ(in.error, EIO);
            EXPECT_EQ(got.fields, fields) << '"' << bytes << "\", chunk " << chunk;
            std::fclose(source);
        }
    }
}

// A pipe whose write end the test keeps, read through a FILE as standard
// input is.
struct open_pipe {
    int write_end = -1;
    std::FILE* source = nullptr;
};

open_pipe make_open_pipe(int read_flags = 0) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    if (read_flags != 0) {
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | read_flags);
    }
    std::FILE* source = fdopen(ends[0], "r");
    std::setvbuf(source, nullptr, _IONBF, 0);
    return {ends[1], source};
}

TEST(reader, returns_what_a_pipe_holds_without_waiting_for_more) {
    // Numbers that end in white space are read while the writer keeps the
    // pipe open: the reader must not wait to fill its buffer. A last digit
    // with nothing after it may still go on, so that read waits, as the
    // standard extraction does, until the writer closes.
    open_pipe p = make_open_pipe();
    ASSERT_NE(p.source, nullptr);
    const std::string bytes = "3 -5\n+7 12";
    ASSERT_EQ(write(p.write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    input_reader in = make_reader(p.source);
    auto read_three = std::async(std::launch::async, [&in] {
        std::vector<std::int32_t> got;
        std::int32_t value = 0;
        while (got.size() < 3 && read_number(in, value) == read_status::number) {
            got.push_back(value);
        }
        return got;
    });
    const bool answered =
        read_three.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!answered) {
        close(p.write_end);  // releases the read, so that the test ends
    }
    ASSERT_TRUE(answered) << "the reader waited for input it did not need";
    EXPECT_EQ(read_three.get(), (std::vector<std::int32_t>{3, -5, 7}));

    auto read_last = std::async(std::launch::async, [&in] {
        std::int32_t value = 0;
        const read_status status = read_number(in, value);
        return std::make_pair(status, value);
    });
    EXPECT_EQ(read_last.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "a number at the end of what has arrived was taken as complete";
    ASSERT_EQ(write(p.write_end, "3", 1), 1);
    close(p.write_end);
    EXPECT_EQ(read_last.get(), std::make_pair(read_status::number, std::int32_t{123}));
    std::int32_t value = 0;
    EXPECT_EQ(read_number(in, value), read_status::no_number);
    std::fclose(p.source);
}

TEST(reader, waits_on_a_non_blocking_descriptor) {
    // Standard input may come in non-blocking mode; a read that would block
    // is then waited for, not reported as an error.
    open_pipe p = make_open_pipe(O_NONBLOCK);
    ASSERT_NE(p.source, nullptr);
    std::thread writer([end = p.write_end] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string bytes = "41 -42 ";
        (void)!write(end, bytes.data(), bytes.size());
        close(end);
    });
    input_reader in = make_reader(p.source);
    const extraction got = extract_all(in);
    writer.join();
    EXPECT_EQ(got, (extraction{{41, -42}, read_status::no_number, false}));
    std::fclose(p.source);
}

extern "C" void ignore_signal(int) {}

TEST(reader, reads_on_after_a_signal_interrupts_a_read) {
    // A handler installed without SA_RESTART makes a blocked read fail with
    // EINTR: that is no error of the input, and the read is made again.
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    open_pipe p = make_open_pipe();
    ASSERT_NE(p.source, nullptr);
    const pthread_t reader_thread = pthread_self();
    std::thread writer([end = p.write_end, reader_thread] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(reader_thread, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!write(end, "8 9 ", 4);
        close(end);
    });
    input_reader in = make_reader(p.source);
    const extraction got = extract_all(in);
    writer.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(got, (extraction{{8, 9}, read_status::no_number, false}));
    EXPECT_EQ(in.error, 0);
    std::fclose(p.source);
}

}  // namespace
