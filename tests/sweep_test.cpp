// Every version of the dense sweep, held to the plain downward sweep. Each
// test runs for every version the program has; a version this machine
// cannot run is skipped by name, so a run says what it did not test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "best_total.hpp"
#include "pace.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "table_case.hpp"
#include "whole_row.hpp"

// Found by GoogleTest beside the enum, in the global namespace.
void PrintTo(sweep_isa isa, std::ostream* out) {
    *out << isa_name(isa);
}

namespace {

// One sweep version with one schedule, one entry width and one counting of
// the row: every path the dense sweep can take.
struct path {
    sweep_isa isa;
    sweep_schedule schedule;
    entry_width width;
    row_counting counting;
};

std::vector<path> every_path() {
    std::vector<path> paths;
    for (sweep_isa isa : every_isa) {
        for (sweep_schedule schedule : every_schedule) {
            for (row_counting counting : {row_counting::taken, row_counting::left_out}) {
                paths.push_back({isa, schedule, entry_width::narrowest, counting});
                paths.push_back({isa, schedule, entry_width::wide, counting});
            }
        }
    }
    return paths;
}

void PrintTo(const path& p, std::ostream* out) {
    *out << isa_name(p.isa) << ", " << schedule_name(p.schedule) << ", "
         << (p.width == entry_width::wide ? "wide" : "narrowest") << ", "
         << (p.counting == row_counting::taken ? "taken" : "left_out");
}

class every_version : public testing::TestWithParam<path> {
protected:
    void SetUp() override {
        if (!isa_supported(GetParam().isa)) {
            GTEST_SKIP() << isa_name(GetParam().isa) << " not supported";
        }
    }

    static std::int64_t best(std::int32_t capacity, std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights) {
        const path& p = GetParam();
        return best_total_with(p.isa, p.schedule, p.width, capacity, values, weights, p.counting);
    }

    // Whether the path gives the plain sweep's answer on `in`.
    static testing::AssertionResult matches_plain(const instance& in) {
        const std::int64_t swept = best(in.capacity, in.values, in.weights);
        const std::int64_t plain = plain_sweep(in.capacity, in.values, in.weights);
        if (swept == plain) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << swept << ", the plain sweep " << plain << ": capacity " << in.capacity << ", "
               << in.values.size() << " items, total weight " << total_weight(in);
    }
};

// Random instances of every shape: capacities from 0 to past the vector
// width and far beyond, weights of 0, 1, below the lane count, near and above
// the capacity, values negative, zero, small and near 2^31.
instance random_instance(std::mt19937_64& random) {
    const std::int64_t capacities[][2] = {{0, 20}, {0, 300}, {300, 5000}, {0, 70}};
    const auto* range = capacities[pick(random, 0, 3)];
    instance in{static_cast<std::int32_t>(pick(random, range[0], range[1])), {}, {}};
    const std::int64_t n = pick(random, 0, pick(random, 0, 1) == 0 ? 8 : 60);
    const std::int64_t cap = in.capacity;
    constexpr std::int64_t max32 = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t weight = pick(random, 1, std::max<std::int64_t>(1, cap / 4));
        switch (pick(random, 0, 7)) {
            case 0:
                weight = 0;
                break;
            case 1:
                weight = pick(random, 1, 17);
                break;
            case 2:
                weight = std::max<std::int64_t>(0, cap - pick(random, 0, 3));
                break;
            case 3:
                weight = cap + pick(random, 1, 3);
                break;
            case 4:
                weight = max32;
                break;
        }
        const std::int64_t value = pick_value(random, 1000000, 6);
        push_item(in, value, weight);
    }
    return in;
}

TEST_P(every_version, matches_the_plain_sweep_on_random_instances) {
    std::mt19937_64 random(4242);
    for (int round = 0; round < 3000; ++round) {
        ASSERT_TRUE(matches_plain(random_instance(random))) << "round " << round;
    }
}

TEST_P(every_version, matches_the_plain_sweep_for_each_small_weight) {
    // One weight for all items, from 0 to beyond two vectors of lanes, over
    // capacities on both sides of every block boundary, and rows long enough
    // for the unrolled and aligned loops.
    std::mt19937_64 random(99);
    for (std::int32_t weight = 0; weight <= 40; ++weight) {
        for (std::int32_t capacity = 0; capacity <= 330; capacity += capacity < 70 ? 1 : 13) {
            instance in{capacity, {}, {}};
            for (int i = 0; i < 5; ++i) {
                push_item(in, pick(random, 0, 99), weight);
            }
            ASSERT_TRUE(matches_plain(in)) << "weight " << weight;
        }
    }
}

TEST_P(every_version, matches_the_plain_sweep_of_rows_mixing_weights) {
    // Light and heavy items mixed over short rows, swept one by one.
    std::mt19937_64 random(314);
    for (int round = 0; round < 300; ++round) {
        instance in{static_cast<std::int32_t>(pick(random, 0, 1) == 0 ? pick(random, 0, 400)
                                                                      : pick(random, 400, 9000)),
                    {},
                    {}};
        const std::int64_t n = pick(random, 1, 40);
        const std::int64_t heaviest = pick(random, 0, 2) == 0 ? 40 : pick(random, 16, 1200);
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick(random, -10, 1000000),
                      pick(random, 0, 5) == 0 ? pick(random, 0, 20) : pick(random, 14, heaviest));
        }
        ASSERT_TRUE(matches_plain(in)) << "round " << round;
    }
}

TEST_P(every_version, matches_the_plain_sweep_when_items_sweep_in_tiles) {
    // Rows beyond L2 (over 1 MiB at either width), so that groups of light
    // items sweep together in trailing tiles by the program's own choice too.
    // Two heavy items before and two after them keep the whole row needed:
    // weights 0 and 1, weights near the tile, groups closed by their count
    // and by their span, and a part group at the end.
    std::mt19937_64 random(1618);
    for (std::size_t round = 0; round < 8; ++round) {
        instance in{static_cast<std::int32_t>(pick(random, 270000, 420000)), {}, {}};
        const std::int64_t lightest = round % 4 == 0 ? 0 : 1;
        const std::int64_t heaviest = std::vector<std::int64_t>{2, 450, 1100, 3000}[round % 4];
        auto add_heavy = [&] {
            push_item(in, pick(random, 1, 1000000), in.capacity / 2 + pick(random, 0, 9));
        };
        add_heavy();
        add_heavy();
        const std::int64_t light = pick(random, 10, 80);
        for (std::int64_t i = 0; i < light; ++i) {
            push_item(in, pick(random, -3, 1000000), pick(random, lightest, heaviest));
        }
        add_heavy();
        add_heavy();
        ASSERT_TRUE(matches_plain(in)) << "round " << round << ", weights up to " << heaviest;
    }
}

TEST_P(every_version, matches_the_plain_sweep_in_groups_of_every_size) {
    // A group closes at 32 items or when the lags of its items and a tile
    // no longer fit its span. Each instance draws its weights from one band,
    // from weight 1 (groups closed by their count) up to 8,200 (groups of
    // about 8 to 16 members, closed by their span), or mixes light and
    // heavy items; capacities from a few tiles to near the total weight, so
    // that groups meet rows cut at the top and at the bottom.
    std::mt19937_64 random(8128);
    for (std::size_t round = 0; round < 400; ++round) {
        // Bands spread evenly on a logarithmic scale from 1 to 8,200.
        const auto heaviest = static_cast<std::int64_t>(
            std::exp(std::uniform_real_distribution<double>(0.0, std::log(8200.0))(random)));
        const bool mixed = round % 3 == 2;
        const std::int64_t n = pick(random, 1, 90);
        instance in{0, {}, {}};
        for (std::int64_t i = 0; i < n; ++i) {
            std::int64_t weight = pick(random, heaviest - heaviest / 4, heaviest);
            if (mixed && pick(random, 0, 3) == 0) {
                weight = pick(random, 0, 1) == 0 ? pick(random, 0, 1) : pick(random, 4000, 9000);
            }
            push_item(in, pick(random, -3, 1000000), weight);
        }
        in.capacity = static_cast<std::int32_t>(
            pick(random, 0, 1) == 0
                ? pick(random, 1000, 40000)
                : std::max<std::int64_t>(0, total_weight(in) - pick(random, -5, 3000)));
        ASSERT_TRUE(matches_plain(in)) << "round " << round << ", weights up to " << heaviest;
    }
}

TEST_P(every_version, matches_the_plain_sweep_where_the_row_is_trimmed) {
    // Capacities near the total weight of the items, so that both the top
    // and the bottom of the row are cut for many items.
    std::mt19937_64 random(2718);
    for (int round = 0; round < 400; ++round) {
        const std::int64_t n = pick(random, 1, 30);
        instance in{0, {}, {}};
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick(random, -5, 100000),
                      pick(random, 0, 3) == 0 ? pick(random, 0, 20) : pick(random, 0, 400));
        }
        in.capacity = static_cast<std::int32_t>(
            std::max<std::int64_t>(0, total_weight(in) + pick(random, -60, 5)));
        ASSERT_TRUE(matches_plain(in)) << "round " << round;
    }
}

TEST_P(every_version, is_exact_at_the_edge_of_32_bit_totals) {
    constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
    const std::vector<table_case> cases = {
        {"sum_is_largest_narrow", 2, {max32 - 1, 1}, {1, 1}, max32},
        {"sum_one_past_narrow", 2, {max32 - 1, 2}, {1, 1}, std::int64_t{max32} + 1},
        {"relaxation_allows_narrow", 10, {2000000000, 2000000000}, {10, 10}, 2000000000},
        {"relaxation_just_too_large", 9, {max32, max32}, {5, 5}, max32},
        {"two_largest_beyond_32_bits", 40, {max32, max32, 7}, {20, 20, 1}, 4294967294},
        {"weight_zero_beyond_32_bits", 1, {max32, max32, 5}, {0, 0, 1}, 4294967299},
        {"many_near_largest_narrow", 64, std::vector<std::int32_t>(40, 53687091),
         std::vector<std::int32_t>(40, 1), 53687091LL * 40},
    };
    for (const table_case& c : cases) {
        EXPECT_EQ(best(c.capacity, c.values, c.weights), c.expected) << c.name;
        EXPECT_EQ(plain_sweep(c.capacity, c.values, c.weights), c.expected) << c.name;
    }
}

TEST_P(every_version, needs_no_row_beyond_the_total_weight) {
    // The largest capacities with light items: the row ends at their total
    // weight, a few entries, where the plain sweep would need 16 GiB.
    const std::vector<std::int32_t> values = {5, 7, -3, 2147483647};
    const std::vector<std::int32_t> weights = {3, 4, 1, 2147483647};
    EXPECT_EQ(best(2147483646, values, weights), 12);
    EXPECT_EQ(best(2147483647, std::span(values).first(3), std::span(weights).first(3)), 12);
}

TEST_P(every_version, matches_the_plain_sweep_when_the_items_nearly_all_fit) {
    // Capacities a little short of the total weight, so that a row of the
    // weight left out has a few entries: items heavier than that row, and
    // lighter, of weights around the vector width and beyond a tile, with
    // values near 2^31 that take the row to 64-bit entries, and a weight
    // left out of 0 to a few tiles.
    std::mt19937_64 random(2718);
    for (int round = 0; round < 300; ++round) {
        const std::int64_t short_of =
            pick(random, 0, 3) == 0 ? pick(random, 0, 40) : pick(random, 0, 2500);
        const std::int64_t heaviest =
            std::vector<std::int64_t>{20, 300, 3000}[static_cast<std::size_t>(round % 3)];
        instance in{0, {}, {}};
        const std::int64_t n = pick(random, 1, 24);
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick_value(random, 1000000, 8),
                      pick(random, 0, 6) == 0 ? pick(random, 0, 2) : pick(random, 1, heaviest));
        }
        in.capacity =
            static_cast<std::int32_t>(std::max<std::int64_t>(0, total_weight(in) - short_of));
        ASSERT_TRUE(matches_plain(in)) << "round " << round << ", " << short_of << " short";
    }
}

INSTANTIATE_TEST_SUITE_P(versions, every_version, testing::ValuesIn(every_path()),
                         [](const testing::TestParamInfo<path>& row) {
                             return std::string(isa_name(row.param.isa)) + "_" +
                                    schedule_name(row.param.schedule) +
                                    (row.param.width == entry_width::wide ? "_wide"
                                                                          : "_narrowest") +
                                    (row.param.counting == row_counting::taken ? "" : "_left_out");
                         });

template <typename entry>
void expect_whole_row(sweep_isa isa, sweep_schedule schedule, const instance& in,
                      const std::vector<std::int64_t>& expected) {
    const std::vector<row_difference> differences =
        whole_row_differences<entry>(isa, schedule, in.capacity, in.values, in.weights, expected);
    for (std::size_t k = 0; k < differences.size() && k < 5; ++k) {
        ADD_FAILURE() << isa_name(isa) << ", " << schedule_name(schedule) << ", "
                      << 8 * sizeof(entry) << "-bit entries: entry " << differences[k].entry
                      << " is " << differences[k].swept << ", the plain sweep has "
                      << differences[k].plain;
    }
    EXPECT_TRUE(differences.empty()) << differences.size() << " entries differ, capacity "
                                     << in.capacity << ", " << in.values.size() << " items";
}

// Every entry of the row, by every schedule at both entry widths, against
// the plain sweep's table.
void expect_every_whole_row(sweep_isa isa, const instance& in) {
    const std::vector<std::int64_t> expected = plain_table(in.capacity, in.values, in.weights);
    for (sweep_schedule schedule : every_schedule) {
        expect_whole_row<std::int32_t>(isa, schedule, in, expected);
        expect_whole_row<std::int64_t>(isa, schedule, in, expected);
    }
}

class every_isa_row : public testing::TestWithParam<sweep_isa> {
protected:
    void SetUp() override {
        if (!isa_supported(GetParam())) {
            GTEST_SKIP() << isa_name(GetParam()) << " not supported";
        }
    }
};

TEST_P(every_isa_row, sweeps_every_entry_of_a_row_beyond_l2_like_the_plain_sweep) {
    // Light items over rows of over 1 MiB, so that groups sweep in trailing
    // tiles by the program's own choice too, with weights 0 and 1, weights
    // near and above the tile, groups closed by their count and by their
    // span, and a part group at the end.
    std::mt19937_64 random(577);
    for (std::int64_t heaviest : {1, 40, 700, 1500}) {
        instance in{static_cast<std::int32_t>(pick(random, 270000, 330000)), {}, {}};
        const std::int64_t n = pick(random, 16, 80);
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick(random, -3, 1000000), pick(random, 0, heaviest));
        }
        expect_every_whole_row(GetParam(), in);
    }
}

TEST_P(every_isa_row, sweeps_every_entry_of_heavy_items_like_the_plain_sweep) {
    // Heavy items in bands up to past the span of a group (512 KiB: 65,536
    // entries of 64 bits, 131,072 of 32), so that groups of a few heavy
    // members trail each other by lags of many tiles, the heaviest sweep
    // alone, and some light items join them.
    std::mt19937_64 random(1729);
    for (std::size_t round = 0; round < 8; ++round) {
        // Bands spread evenly on a logarithmic scale from 4,000 to 150,000.
        const auto heaviest = static_cast<std::int64_t>(std::exp(
            std::uniform_real_distribution<double>(std::log(4000.0), std::log(150000.0))(random)));
        const std::int64_t n = pick(random, 2, std::min<std::int64_t>(20, 1000000 / heaviest));
        instance in{0, {}, {}};
        for (std::int64_t i = 0; i < n; ++i) {
            std::int64_t weight = pick(random, heaviest / 2, heaviest);
            if (round % 3 == 2 && pick(random, 0, 3) == 0) {
                weight = pick(random, 0, 300);
            }
            push_item(in, pick(random, -3, 1000000), weight);
        }
        in.capacity = static_cast<std::int32_t>(total_weight(in));
        expect_every_whole_row(GetParam(), in);
    }
}

// One item over a row of random entries whose lower part the answer no
// longer needs: told the weight still to come, the sweep must update exactly
// the entries [max(weight, needed), entries) and leave every other alone.
template <typename entry>
void expect_one_item_range(sweep_isa isa, std::mt19937_64& random) {
    const auto entries = static_cast<std::size_t>(pick(random, 2, 700));
    const auto weight =
        static_cast<std::size_t>(pick(random, 1, static_cast<std::int64_t>(entries) - 1));
    const std::int64_t later = pick(random, 0, static_cast<std::int64_t>(entries) + 5);
    const std::int64_t value = pick(random, 1, 1000);
    std::vector<entry> best(entries);
    for (entry& e : best) {
        e = static_cast<entry>(pick(random, 0, 1000));
    }
    const std::vector<entry> before = best;
    const std::int64_t weight_before = static_cast<std::int64_t>(entries) - 1;
    const std::int32_t values[] = {static_cast<std::int32_t>(value)};
    const std::int32_t weights[] = {static_cast<std::int32_t>(weight)};
    dense_sweep(isa, sweep_schedule::chosen, std::span<entry>(best), weight_before,
                weight_before + static_cast<std::int64_t>(weight) + later, values, weights);
    const std::size_t low =
        std::max<std::size_t>(weight, static_cast<std::size_t>(std::max<std::int64_t>(
                                          static_cast<std::int64_t>(entries) - 1 - later, 0)));
    for (std::size_t w = 0; w < entries; ++w) {
        const entry expected =
            w < low ? before[w]
                    : std::max(before[w], static_cast<entry>(before[w - weight] + value));
        ASSERT_EQ(best[w], expected)
            << isa_name(isa) << ", " << 8 * sizeof(entry) << "-bit entries: entry " << w << " of "
            << entries << ", weight " << weight << ", sweeps from " << low;
    }
}

TEST_P(every_isa_row, updates_exactly_the_entries_of_an_items_range) {
    std::mt19937_64 random(9001);
    for (int round = 0; round < 3000; ++round) {
        expect_one_item_range<std::int32_t>(GetParam(), random);
        expect_one_item_range<std::int64_t>(GetParam(), random);
    }
}

INSTANTIATE_TEST_SUITE_P(versions, every_isa_row, testing::ValuesIn(every_isa),
                         [](const testing::TestParamInfo<sweep_isa>& row) {
                             return std::string(isa_name(row.param));
                         });

// The pace from memory that a second try of the steps is budgeted by: a
// positive, finite rate for every version and width, even for rows too
// short to stream.
TEST(sweep_versions, measure_a_positive_pace_on_a_streamed_row) {
    for (const sweep_isa isa : supported_isas()) {
        for (const bool narrow : {true, false}) {
            for (const std::size_t entries :
                 {std::size_t{1}, std::size_t{64}, std::size_t{100000}}) {
                const double pace = streamed_updates_per_nanosecond(isa, narrow, entries);
                EXPECT_TRUE(std::isfinite(pace) && pace > 0)
                    << isa_name(isa) << ", " << entries << " entries";
            }
        }
    }
}

// The largest entry, which the window tests its blocks by: every version,
// both widths, every length across the vector widths, the largest anywhere
// (first, last, in a tail past the last whole vector), and negative rows.
template <typename entry>
void check_largest(std::mt19937_64& random) {
    for (const sweep_isa isa : supported_isas()) {
        for (std::size_t size = 1; size <= 70; ++size) {
            for (int round = 0; round < 4; ++round) {
                std::vector<entry> row(size);
                for (entry& e : row) {
                    e = static_cast<entry>(pick(random, std::numeric_limits<entry>::min() / 2,
                                                round == 0 ? -1 : 1000));
                }
                row[static_cast<std::size_t>(
                    pick(random, 0, static_cast<std::int64_t>(size) - 1))] =
                    round == 3 ? std::numeric_limits<entry>::max() : row.back();
                ASSERT_EQ(largest_entry(isa, std::span<const entry>(row)),
                          *std::max_element(row.begin(), row.end()))
                    << isa_name(isa) << ", " << size << " entries";
            }
        }
    }
}

TEST(sweep_versions, find_the_largest_entry) {
    std::mt19937_64 random(64);
    check_largest<std::int32_t>(random);
    check_largest<std::int64_t>(random);
}

TEST(sweep_versions, scalar_is_always_supported_and_last) {
    ASSERT_FALSE(supported_isas().empty());
    EXPECT_EQ(supported_isas().back(), sweep_isa::scalar);
    EXPECT_EQ(chosen_isa(), supported_isas().front());
    EXPECT_TRUE(isa_supported(sweep_isa::scalar));
}

}  // namespace
