// Bytes per second of the reader alone, by input shape and
// instruction set, reading a 16 MiB file from the page cache with read(2), as
// the program reads standard input; beside it, the standard formatted
// extraction (`std::ifstream >>`) on the same files, which is how the
// textbook program reads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "reader.hpp"

namespace {

struct shape {
    const char* name;
    std::string (*text)(std::mt19937_64& random, std::size_t field);
};

std::string number(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return std::to_string(std::uniform_int_distribution<std::int64_t>(low, high)(random));
}

const shape shapes[] = {
    // Numbers of 1 to 3 digits, one blank between them.
    {"short", [](std::mt19937_64& random, std::size_t) { return number(random, 0, 999) + ' '; }},
    // Numbers of up to 10 digits.
    {"long",
     [](std::mt19937_64& random, std::size_t) { return number(random, 0, 2147483647) + ' '; }},
    // Signs, leading zeros and every kind of white space.
    {"signs_and_junk",
     [](std::mt19937_64& random, std::size_t field) {
         static const char* const separators[] = {" ", "\t", "\r\n", "  ", "\n\v", "\f "};
         static const char* const leads[] = {"", "+", "-", "00", "-0", "+000"};
         return leads[field % 6] + number(random, 0, 99999) + separators[(field / 6) % 6];
     }},
    // The shape of bench/make_instance: a value up to 10^9 and a weight up
    // to 10^6 on each line.
    {"pairs",
     [](std::mt19937_64& random, std::size_t field) {
         return field % 2 == 0 ? number(random, 1, 1000000000) + ' '
                               : number(random, 1, 1000000) + '\n';
     }},
};

// The shape's text, 16 MiB of it, in a temporary file.
std::FILE* shape_file(const shape& s, std::size_t& bytes) {
    std::mt19937_64 random(1);
    std::string text;
    for (std::size_t field = 0; text.size() < (std::size_t{16} << 20); ++field) {
        text += s.text(random, field);
    }
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    std::setvbuf(file, nullptr, _IONBF, 0);
    bytes = text.size();
    return file;
}

void read_all(benchmark::State& state, const shape& s, reader_isa isa) {
    std::size_t bytes = 0;
    std::FILE* file = shape_file(s, bytes);
    std::int64_t numbers = 0;
    for (auto _ : state) {
        lseek(fileno(file), 0, SEEK_SET);
        input_reader in = make_reader_with(isa, file, default_chunk);
        std::int32_t value = 0;
        std::int64_t sum = 0;
        numbers = 0;
        while (read_number(in, value) == read_status::number) {
            sum += value;
            ++numbers;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["numbers"] = static_cast<double>(numbers);
    std::fclose(file);
}

void extract_all(benchmark::State& state, const shape& s) {
    std::size_t bytes = 0;
    std::FILE* file = shape_file(s, bytes);
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
    for (auto _ : state) {
        std::ifstream stream(path);
        std::int32_t value = 0;
        std::int64_t sum = 0;
        while (stream >> value) {
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    for (const shape& s : shapes) {
        for (reader_isa isa : supported_reader_isas()) {
            benchmark::RegisterBenchmark(
                (std::string("read/") + s.name + '/' + reader_isa_name(isa)).c_str(),
                [&s, isa](benchmark::State& state) { read_all(state, s, isa); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((std::string("read/") + s.name + "/ifstream").c_str(),
                                     [&s](benchmark::State& state) { extract_all(state, s); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
