// Writes a seeded random instance of one of the classes of the knapsack
// literature, in the program's input format, one pair a line:
//   make_class CLASS ITEMS RANGE SEED [CAPACITY]
// Weights are uniform in 1..RANGE unless the class says otherwise; the
// capacity is floor(50/101 of the total weight), at most 2147483647, unless
// CAPACITY is given.
//
// Every draw is mt19937_64 (whose output sequence the standard fixes) reduced
// to a range by rejection with explicit integer arithmetic, so a seed names
// the same instance under every standard library; the std distributions are
// left alone because their algorithms are not specified.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

namespace {

constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();

// Uniform in [low, high]: accepts only draws below the largest multiple of the
// span, so every residue is equally likely.
std::int64_t uniform(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    const std::uint64_t reject_from = std::numeric_limits<std::uint64_t>::max() -
                                      std::numeric_limits<std::uint64_t>::max() % span;
    std::uint64_t draw = random();
    while (draw >= reject_from)
        draw = random();
    return low + static_cast<std::int64_t>(draw % span);
}

struct item {
    std::int64_t value;
    std::int64_t weight;
};

// One item of the class; false for an unknown class name.
bool draw_item(std::string_view name, std::int64_t range, std::mt19937_64& random, item& out) {
    const std::int64_t tenth = range / 10;
    if (name == "uncorrelated") {
        out.weight = uniform(random, 1, range);
        out.value = uniform(random, 1, range);
    } else if (name == "weakly-correlated") {
        // Values below 1 are not drawn at all (rather than raised to 1), so the
        // values left are uniform over the admissible part of the interval.
        out.weight = uniform(random, 1, range);
        out.value =
            uniform(random, std::max<std::int64_t>(1, out.weight - tenth), out.weight + tenth);
    } else if (name == "strongly-correlated") {
        out.weight = uniform(random, 1, range);
        out.value = out.weight + tenth;
    } else if (name == "inverse-strongly-correlated") {
        out.value = uniform(random, 1, range);
        out.weight = out.value + tenth;
    } else if (name == "almost-strongly-correlated") {
        out.weight = uniform(random, 1, range);
        out.value =
            uniform(random, out.weight + tenth - range / 500, out.weight + tenth + range / 500);
    } else if (name == "subset-sum") {
        out.weight = uniform(random, 1, range);
        out.value = out.weight;
    } else if (name == "similar-weights") {
        out.weight = uniform(random, 100000, 100100);
        out.value = uniform(random, 1, 1000);
    } else if (name == "huge-capacity") {
        // Weights and values uniform in 1..RANGE under a capacity of
        // 2147483647: with 100 items of weight up to 10^8 the weights add up to
        // billions, so the capacity binds while a dense row would need 2^31
        // entries.
        out.weight = uniform(random, 1, range);
        out.value = uniform(random, 1, range);
    } else {
        return false;
    }
    return true;
}

bool parse(const char* text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    out = parsed;
    return true;
}

int usage() {
    std::fputs(
        "usage: make_class CLASS ITEMS RANGE SEED [CAPACITY]\n"
        "CLASS: uncorrelated, weakly-correlated, strongly-correlated,\n"
        "  inverse-strongly-correlated, almost-strongly-correlated, subset-sum,\n"
        "  similar-weights (RANGE unused), huge-capacity (capacity 2147483647)\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6)
        return usage();
    const std::string_view name = argv[1];
    std::int64_t items = 0;
    std::int64_t range = 0;
    std::int64_t seed = 0;
    std::int64_t capacity = -1;
    if (!parse(argv[2], 0, int32_max, items) || !parse(argv[3], 1, int32_max, range) ||
        !parse(argv[4], 0, std::numeric_limits<std::int64_t>::max(), seed) ||
        (argc == 6 && !parse(argv[5], 0, int32_max, capacity))) {
        return usage();
    }
    // Two passes over the same seed: the first sums the weights for the
    // capacity on the first line, the second writes the items, so no item is
    // kept in memory whatever ITEMS is.
    item it{};
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    if (!draw_item(name, range, random, it))
        return usage();
    random.seed(static_cast<std::uint64_t>(seed));
    std::int64_t total_weight = 0;
    for (std::int64_t i = 0; i < items; ++i) {
        draw_item(name, range, random, it);
        if (it.value > int32_max || it.weight > int32_max) {
            std::fprintf(stderr,
                         "make_class: RANGE %lld puts a coefficient of %s beyond 2147483647\n",
                         static_cast<long long>(range), argv[1]);
            return 2;
        }
        total_weight += it.weight;  // fewer than 2^31 items of less than 2^31 each
    }
    if (capacity < 0) {
        capacity = name == "huge-capacity"
                       ? int32_max
                       : total_weight / 101 * 50 + total_weight % 101 * 50 / 101;
        if (capacity > int32_max) {
            std::fprintf(stderr,
                         "make_class: 50/101 of the total weight %lld is beyond 2147483647; the "
                         "capacity is clamped to 2147483647\n",
                         static_cast<long long>(total_weight));
            capacity = int32_max;
        }
    }
    std::printf("%lld %lld\n", static_cast<long long>(items), static_cast<long long>(capacity));
    random.seed(static_cast<std::uint64_t>(seed));
    for (std::int64_t i = 0; i < items; ++i) {
        draw_item(name, range, random, it);
        std::printf("%lld %lld\n", static_cast<long long>(it.value),
                    static_cast<long long>(it.weight));
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "make_class: cannot write the instance: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
