// Writes a seeded random instance of one of the classes of the knapsack
// literature, in the program's input format, one pair a line:
//   make_class CLASS ITEMS RANGE SEED [CAPACITY]
// Weights are uniform in 1..RANGE (R below) unless the class says otherwise;
// the capacity is floor(50/101 of the total weight), at most 2147483647,
// unless the class says otherwise or CAPACITY is given. The literature runs
// series of H instances in which instance h has h/(H+1) of the total weight;
// 50/101 is the middle of a series of 100.
//
// The classes, R/10 and the like rounded down:
//   uncorrelated                 v uniform in 1..R
//   weakly-correlated            v uniform in max(1, w - R/10)..w + R/10
//   strongly-correlated          v = w + R/10
//   inverse-strongly-correlated  v uniform in 1..R, w = v + R/10
//   almost-strongly-correlated   v uniform in w + R/10 - R/500..w + R/10 + R/500
//   subset-sum                   v = w
//   similar-weights              w uniform in 100000..100100, v in 1..1000
//   huge-capacity                uncorrelated under a capacity of 2147483647
//   spanner-uncorrelated, spanner-weakly, spanner-strongly
//                                two spanner items drawn as the uncorrelated,
//                                weakly or strongly correlated class, their
//                                value and weight divided by 11 (at least 1);
//                                every item is one of them, chosen uniformly,
//                                times a multiplier uniform in 1..10
//   mstr                         v = w + 3R/10 where 6 divides w, else w + 2R/10
//   pceil                        v = 3 ceil(w / 3)
//   circle                       v = floor(2/3 sqrt(4R^2 - (w - 2R)^2))
//   groups-G[-E-F-S]             capacity C = CAPACITY, else R; F% of the items
//                                (default 20) small, w and v uniform in 1..S
//                                (default 100); the others dealt in turn to
//                                groups k = 1..G-1, where w and v are each
//                                floor((1/2^k + 10^-E) C) + a draw uniform in
//                                1..S (E defaults to 5)
//   all-fit                      uncorrelated, capacity the total weight
//   nearly-all-fit               uncorrelated, capacity the total weight - R
//   few-heavy                    w = 600000000 + a draw uniform in 0..R,
//                                v uniform in 1..R, capacity total weight - 1
//   one-rate                     v = 3w, capacity the total weight + 1
//   near-line                    v = w + R/10 + a draw uniform in -5..5, or, for
//                                a draw of 1..100 at most 2, v uniform in
//                                1..2R; capacity 2147483647 where the total
//                                weight is larger, else 50/101 of it
// A capacity beyond 2147483647 is clamped to it. A class whose coefficient
// would pass 2147483647 is refused, except near-line, whose values are
// clamped to 1..2147483647: its outliers are a draw, not the line.
//
// Every draw is mt19937_64 (whose output sequence the standard fixes) reduced
// to a range by rejection with explicit integer arithmetic, so a seed names
// the same instance under every standard library; the std distributions are
// left alone because their algorithms are not specified, and no floating
// point is used.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

namespace {

constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();

__extension__ typedef unsigned __int128 uint128;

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

// floor(sqrt(x)), one bit of the root at a time: exact for every x, where a
// floating-point root can be off by one near squares.
std::int64_t isqrt(uint128 x) {
    uint128 root = 0;
    uint128 bit = uint128{1} << 126;
    while (bit > x)
        bit >>= 2;
    while (bit != 0) {
        if (x >= root + bit) {
            x -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<std::int64_t>(root);
}

struct item {
    std::int64_t value;
    std::int64_t weight;
};

// One item of a class whose items are drawn independently of each other;
// false for a name that is not one.
bool draw_plain(std::string_view name, std::int64_t range, std::mt19937_64& random, item& out) {
    const std::int64_t tenth = range / 10;
    if (name == "uncorrelated" || name == "all-fit" || name == "nearly-all-fit") {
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
    } else if (name == "mstr") {
        out.weight = uniform(random, 1, range);
        out.value = out.weight + (out.weight % 6 == 0 ? 3 * range / 10 : 2 * range / 10);
    } else if (name == "pceil") {
        out.weight = uniform(random, 1, range);
        out.value = 3 * ((out.weight + 2) / 3);
    } else if (name == "circle") {
        // floor(2/3 sqrt(x)) = floor(sqrt(4x) / 3) = floor(isqrt(4x) / 3), and
        // x = 4R^2 - (w - 2R)^2 = w (4R - w), at most 3R^2.
        out.weight = uniform(random, 1, range);
        const uint128 x =
            static_cast<uint128>(out.weight) * static_cast<uint128>(4 * range - out.weight);
        out.value = isqrt(4 * x) / 3;
    } else if (name == "few-heavy") {
        // A handful of items whose row would span billions of entries: no
        // more than three fit under 2147483647, each above a quarter of it.
        out.weight = 600000000 + uniform(random, 0, range);
        out.value = uniform(random, 1, range);
    } else if (name == "one-rate") {
        out.weight = uniform(random, 1, range);
        out.value = 3 * out.weight;
    } else if (name == "near-line") {
        out.weight = uniform(random, 1, range);
        if (uniform(random, 1, 100) <= 2) {
            out.value = uniform(random, 1, 2 * range);
        } else {
            out.value = out.weight + tenth + uniform(random, -5, 5);
        }
        out.value = std::clamp<std::int64_t>(out.value, 1, int32_max);
    } else {
        return false;
    }
    return true;
}

constexpr int spanner_count = 2;
constexpr std::int64_t spanner_multiplier = 10;

// A class as named on the command line, with what its items depend on
// beyond one item's draws: the spanner items of a spanner class, the
// parameters and the capacity of a groups class.
struct item_class {
    std::string_view name;
    std::int64_t range = 0;
    // Spanner classes: the class the spanner items are drawn from, empty for
    // every other class.
    std::string_view spanner_base;
    item spanners[spanner_count] = {};
    // Groups classes: group_count is G, 0 for every other class.
    std::int64_t group_count = 0;
    std::int64_t epsilon_exponent = 5;
    std::int64_t small_percent = 20;
    std::int64_t noise = 100;
    std::int64_t small_items = 0;
    std::int64_t group_capacity = 0;
};

// A whole decimal field of a class name.
bool parse_field(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    out = parsed;
    return true;
}

// groups-G or groups-G-E-F-S. G up to 62 keeps 2^(G-1) 10^E within 128 bits
// with E up to 18.
bool parse_groups(std::string_view name, item_class& out) {
    constexpr std::string_view prefix = "groups-";
    if (!name.starts_with(prefix))
        return false;
    std::string_view rest = name.substr(prefix.size());
    std::string_view fields[4];
    int count = 0;
    while (count < 4) {
        const std::size_t dash = rest.find('-');
        fields[count++] = rest.substr(0, dash);
        if (dash == std::string_view::npos)
            break;
        rest = rest.substr(dash + 1);
        if (count == 4)
            return false;
    }
    if (count != 1 && count != 4)
        return false;
    if (!parse_field(fields[0], 2, 62, out.group_count))
        return false;
    return count == 1 || (parse_field(fields[1], 0, 18, out.epsilon_exponent) &&
                          parse_field(fields[2], 0, 100, out.small_percent) &&
                          parse_field(fields[3], 1, int32_max, out.noise));
}

// False for an unknown class name.
bool find_class(std::string_view name, std::int64_t items, std::int64_t range,
                std::int64_t capacity, item_class& out) {
    out.name = name;
    out.range = range;
    if (name == "spanner-uncorrelated") {
        out.spanner_base = "uncorrelated";
    } else if (name == "spanner-weakly") {
        out.spanner_base = "weakly-correlated";
    } else if (name == "spanner-strongly") {
        out.spanner_base = "strongly-correlated";
    } else if (parse_groups(name, out)) {
        out.small_items = items * out.small_percent / 100;
        out.group_capacity = capacity >= 0 ? capacity : range;
    } else {
        item unused{};
        std::mt19937_64 random;
        return draw_plain(name, range, random, unused);
    }
    return true;
}

// Draws what the whole instance shares, from the start of a pass.
void start_pass(item_class& cls, std::mt19937_64& random) {
    if (cls.spanner_base.empty())
        return;
    for (item& spanner : cls.spanners) {
        draw_plain(cls.spanner_base, cls.range, random, spanner);
        spanner.weight = std::max<std::int64_t>(1, spanner.weight / (spanner_multiplier + 1));
        spanner.value = std::max<std::int64_t>(1, spanner.value / (spanner_multiplier + 1));
    }
}

// Item `index` of the instance, counted from 0.
void draw_item(const item_class& cls, std::int64_t index, std::mt19937_64& random, item& out) {
    if (!cls.spanner_base.empty()) {
        const item& spanner = cls.spanners[uniform(random, 0, spanner_count - 1)];
        const std::int64_t multiplier = uniform(random, 1, spanner_multiplier);
        out.weight = spanner.weight * multiplier;
        out.value = spanner.value * multiplier;
    } else if (cls.group_count != 0) {
        if (index < cls.small_items) {
            out.weight = uniform(random, 1, cls.noise);
            out.value = uniform(random, 1, cls.noise);
            return;
        }
        // floor(C / 2^k + C / 10^E), as one exact quotient.
        const std::int64_t k = 1 + (index - cls.small_items) % (cls.group_count - 1);
        uint128 power_of_ten = 1;
        for (std::int64_t e = 0; e < cls.epsilon_exponent; ++e)
            power_of_ten *= 10;
        const uint128 power_of_two = uint128{1} << k;
        const auto c = static_cast<uint128>(cls.group_capacity);
        const auto base = static_cast<std::int64_t>((c * power_of_ten + c * power_of_two) /
                                                    (power_of_two * power_of_ten));
        out.weight = base + uniform(random, 1, cls.noise);
        out.value = base + uniform(random, 1, cls.noise);
    } else {
        draw_plain(cls.name, cls.range, random, out);
    }
}

// The capacity of the class over items of `total_weight`, before clamping.
std::int64_t class_capacity(const item_class& cls, std::int64_t total_weight) {
    const std::int64_t half = total_weight / 101 * 50 + total_weight % 101 * 50 / 101;
    if (cls.group_count != 0)
        return cls.group_capacity;
    if (cls.name == "huge-capacity")
        return int32_max;
    if (cls.name == "all-fit")
        return total_weight;
    if (cls.name == "nearly-all-fit")
        return std::max<std::int64_t>(0, total_weight - cls.range);
    if (cls.name == "few-heavy")
        return std::max<std::int64_t>(0, total_weight - 1);
    if (cls.name == "one-rate")
        return std::min(total_weight + 1, int32_max);
    if (cls.name == "near-line")
        return total_weight > int32_max ? int32_max : half;
    return half;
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
        "  similar-weights (RANGE unused), huge-capacity (capacity 2147483647),\n"
        "  spanner-uncorrelated, spanner-weakly, spanner-strongly, mstr, pceil, circle,\n"
        "  all-fit, nearly-all-fit, few-heavy, one-rate, near-line,\n"
        "  groups-G or groups-G-E-F-S: capacity C = CAPACITY, else RANGE; F% of the\n"
        "    items small (1..S), the others in groups k = 1..G-1 of weight and value\n"
        "    floor((1/2^k + 10^-E) C) + 1..S; G 2..62, E 0..18, F 0..100, S >= 1;\n"
        "    groups-G is groups-G-5-20-100\n",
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
    item_class cls;
    if (!find_class(name, items, range, capacity, cls))
        return usage();
    // Two passes over the same seed: the first sums the weights for the
    // capacity on the first line, the second writes the items, so no item is
    // kept in memory whatever ITEMS is.
    item it{};
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    start_pass(cls, random);
    std::int64_t total_weight = 0;
    for (std::int64_t i = 0; i < items; ++i) {
        draw_item(cls, i, random, it);
        if (it.value > int32_max || it.weight > int32_max) {
            std::fprintf(stderr,
                         "make_class: RANGE %lld puts a coefficient of %s beyond 2147483647\n",
                         static_cast<long long>(range), argv[1]);
            return 2;
        }
        total_weight += it.weight;  // fewer than 2^31 items of less than 2^31 each
    }
    if (capacity < 0) {
        capacity = class_capacity(cls, total_weight);
        if (capacity > int32_max) {
            std::fprintf(stderr,
                         "make_class: the capacity of %s, %lld for a total weight of %lld, is "
                         "beyond 2147483647; it is clamped to 2147483647\n",
                         argv[1], static_cast<long long>(capacity),
                         static_cast<long long>(total_weight));
            capacity = int32_max;
        }
    }
    std::printf("%lld %lld\n", static_cast<long long>(items), static_cast<long long>(capacity));
    random.seed(static_cast<std::uint64_t>(seed));
    start_pass(cls, random);
    for (std::int64_t i = 0; i < items; ++i) {
        draw_item(cls, i, random, it);
        std::printf("%lld %lld\n", static_cast<long long>(it.value),
                    static_cast<long long>(it.weight));
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "make_class: cannot write the instance: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
