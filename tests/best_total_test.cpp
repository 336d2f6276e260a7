/*
 * Checks best_total against a fixed table of cases, and against a brute-force search over every
 * subset on seeded random instances. It repeats the random check with each row_keeping forced
 * through best_total_kept, and again on instances whose capacity is large but whose answer needs
 * only a narrow row. A last case needs 64-bit totals. The generators use fixed-seed mt19937_64
 * streams, so a failure can be replayed from the round number it reports.
 */
#include "best_total.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "random_instance.hpp"
#include "table_case.hpp"

namespace {

// Each table_case becomes one test, named by row.param.name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
class best_total_cases : public testing::TestWithParam<table_case> {};

TEST_P(best_total_cases, gives_the_best_total) {
    const table_case& c = GetParam();
    EXPECT_EQ(best_total(c.capacity, c.values, c.weights), c.expected);
}

constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();

// In "typical", weights 2 and 3 fill capacity 5 for a value of 4 + 5 = 9, which beats 5 + 3 = 8 at
// weight 4. The three orderings of the same items must give the same answer.
// "total_beyond_32_bits" expects 2 * (2^31 - 1) = 4294967294, so the result must not wrap at 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    cases, best_total_cases,
    testing::Values(
        table_case{"typical", 5, {4, 5, 3}, {2, 3, 1}, 9},
        table_case{"typical_reordered", 5, {3, 4, 5}, {1, 2, 3}, 9},
        table_case{"typical_reversed", 5, {3, 5, 4}, {1, 3, 2}, 9},
        table_case{"no_items", 7, {}, {}, 0}, table_case{"no_items_capacity_zero", 0, {}, {}, 0},
        table_case{"item_does_not_fit", 5, {3}, {10}, 0},
        table_case{"capacity_zero_takes_weight_zero", 0, {5, 6}, {1, 0}, 6},
        table_case{"weight_equals_capacity", 4, {9}, {4}, 9},
        table_case{"weight_one_above_capacity", 3, {9}, {4}, 0},
        table_case{"negative_value_never_taken", 10, {-5}, {1}, 0},
        table_case{"weight_zero_mixed_signs", 0, {7, -4}, {0, 0}, 7},
        table_case{"each_item_once", 10, {5}, {3}, 5},
        table_case{"total_beyond_32_bits", 2, {max32, max32}, {1, 1}, 4294967294},
        table_case{"weight_zero_beyond_32_bits", 0, {max32, max32, max32}, {0, 0, 0}, 6442450941},
        table_case{"most_negative_value", 3, {min32, 1}, {1, 1}, 1},
        table_case{"largest_weight", 3, {100}, {max32}, 0},
        table_case{"light_items_beat_heavy_one", 6, {10, 4, 4, 4}, {6, 2, 2, 2}, 12},
        table_case{"heavy_item_beats_light_ones", 6, {13, 4, 4, 4}, {6, 2, 2, 2}, 13},
        table_case{"fill_exactly", 10, {6, 6, 5}, {5, 5, 6}, 12}),
    [](const testing::TestParamInfo<table_case>& row) { return std::string(row.param.name); });

// Every subset, tried: independent of any table.
std::int64_t exhaustive_best(std::int32_t capacity, const std::vector<std::int32_t>& values,
                             const std::vector<std::int32_t>& weights) {
    // The empty subset always has weight 0, so the answer is never below 0 and negative values can
    // never lower it.
    std::int64_t best = 0;
    const std::size_t n = values.size();
    // The shift 1u << n needs n below 32. Callers keep n at 12 or fewer, which is at most 4096
    // subsets.
    for (std::uint32_t subset = 0; subset < (1u << n); ++subset) {
        // The sums are 64-bit, so three max32 values or weights add up without overflow, as in
        // "weight_zero_beyond_32_bits".
        std::int64_t value = 0;
        std::int64_t weight = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if ((subset >> i) & 1u) {
                value += values[i];
                weight += weights[i];
            }
        }
        if (weight <= capacity) {
            best = std::max(best, value);
        }
    }
    return best;
}

// Small instances of every shape: weights 0, above the capacity and the
// largest, values of 0, below it and near 2^31.
instance random_small_instance(std::mt19937_64& random) {
    // The capacity is sometimes drawn from 0..3, to exercise tiny capacities including 0, and
    // otherwise from 0..60.
    instance in{static_cast<std::int32_t>(pick(random, 0, 3) == 0 ? pick(random, 0, 3)
                                                                  : pick(random, 0, 60)),
                {},
                {}};
    const std::int64_t n = pick(random, 0, 12);
    for (std::int64_t i = 0; i < n; ++i) {
        // Taking the max with 1 keeps the range nonempty when the capacity is 0. Cases 0 to 2
        // below override this default, and any other draw keeps it.
        std::int64_t weight = pick(random, 0, std::max(in.capacity, 1));
        switch (pick(random, 0, 5)) {
            case 0:
                weight = 0;
                break;
            case 1:
                // This weight is strictly above the capacity, so the item can never be taken.
                weight = in.capacity + pick(random, 1, 5);
                break;
            case 2:
                // Here the weight is either the largest int32 weight or 1.
                weight = pick(random, 0, 1) == 0 ? max32 : 1;
                break;
        }
        const std::int64_t value = pick_value(random, 1000, 5);
        push_item(in, value, weight);
    }
    return in;
}

TEST(best_total_property, matches_every_subset_on_random_small_instances) {
    // The fixed seed makes every run draw the same 4000 instances.
    std::mt19937_64 random(20261211);
    for (int round = 0; round < 4000; ++round) {
        const instance in = random_small_instance(random);
        ASSERT_EQ(best_total(in.capacity, in.values, in.weights),
                  exhaustive_best(in.capacity, in.values, in.weights))
            << "round " << round << ", capacity " << in.capacity << ", " << in.values.size()
            << " items";
    }
}

// One test runs for each entry of every_row_keeping, named by row_keeping_name.
class every_way_of_keeping_the_row : public testing::TestWithParam<row_keeping> {};

TEST_P(every_way_of_keeping_the_row, matches_every_subset_on_random_small_instances) {
    // This seed differs from the unforced test's, so the forced ways see a different stream of
    // instances.
    std::mt19937_64 random(1202);
    for (int round = 0; round < 4000; ++round) {
        const instance in = random_small_instance(random);
        ASSERT_EQ(best_total_kept(GetParam(), in.capacity, in.values, in.weights),
                  exhaustive_best(in.capacity, in.values, in.weights))
            << "round " << round << ", capacity " << in.capacity << ", " << in.values.size()
            << " items";
    }
}

INSTANTIATE_TEST_SUITE_P(ways, every_way_of_keeping_the_row, testing::ValuesIn(every_row_keeping),
                         [](const testing::TestParamInfo<row_keeping>& row) {
                             return std::string(row_keeping_name(row.param));
                         });

// Instances whose row would be huge though the answer needs little: every
// item fits, nearly all do (a few units short of the total weight, with
// light and heavy items, and totals past 2^31), or a few heavy items under
// capacities up to 2^31 - 1. The program's own choice and every forced way
// against every subset.
TEST(best_total_property, matches_every_subset_where_the_answer_needs_a_narrow_row) {
    std::mt19937_64 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        instance in{0, {}, {}};
        const std::int64_t n = pick(random, 1, 12);
        // Even at max32 / 13, twelve items weigh less than 2^31 in total, so `total` and the
        // capacity stay within int32.
        const std::int64_t heaviest = pick(random, 0, 1) == 0 ? 1000 : max32 / 13;
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick_value(random, 1000000, 8),
                      pick(random, 0, 5) == 0 ? pick(random, 0, 3) : pick(random, 1, heaviest));
        }
        const std::int64_t total = total_weight(in);
        // A negative short_of puts the capacity above the total, so every item fits. A small one
        // leaves nearly every item fitting. Otherwise the capacity can fall anywhere from the
        // total down to 0.
        const std::int64_t short_of = pick(random, 0, 3) == 0   ? pick(random, -3, 0)
                                      : pick(random, 0, 1) == 0 ? pick(random, 0, 10)
                                                                : pick(random, 0, total);
        // The clamp keeps the capacity within [0, max32] before the cast.
        in.capacity =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(total - short_of, 0, max32));
        const std::int64_t expected = exhaustive_best(in.capacity, in.values, in.weights);
        ASSERT_EQ(best_total(in.capacity, in.values, in.weights), expected)
            << "round " << round << ", capacity " << in.capacity << ", " << n << " items";
        // A forced full row counts the weight taken where every item that
        // can change the row fits, and the narrower way otherwise: forced
        // only where that is small.
        item_storage storage;
        const std::int64_t kept_weight =
            prepare(in.capacity, in.values, in.weights, storage).total_weight;
        // For example, with capacity 10^9 and kept weight 10^9 + 50, taken_row is 10^9 but
        // left_row is 50, so every forced way is run. With a kept weight of 5 * 10^8, left_row is
        // negative and taken_row is too wide, so only steps is run.
        const std::int64_t taken_row = std::min<std::int64_t>(in.capacity, kept_weight);
        const std::int64_t left_row = kept_weight - in.capacity;
        const bool small_row = taken_row <= 100000 || (left_row > 0 && left_row <= 100000);
        for (const row_keeping keeping : every_row_keeping) {
            // The steps way is checked on every instance, and the other ways only where their row
            // is small.
            if (keeping != row_keeping::steps && !small_row) {
                continue;
            }
            ASSERT_EQ(best_total_kept(keeping, in.capacity, in.values, in.weights), expected)
                << row_keeping_name(keeping) << ", round " << round << ", capacity " << in.capacity
                << ", " << n << " items";
        }
    }
}

TEST(best_total, keeps_64_bit_entries_for_more_items_than_it_bounds) {
    // Over four million items whose values add up past 2^31: too many to sort
    // for the tighter bound, so the table must stay 64-bit, or the best total
    // of four items, 2.4e9, would overflow.
    const std::vector<std::int32_t> values(4200000, 600000000);
    // Weight 1 and capacity 4 take four items, worth 4 * 6 * 10^8 = 2.4 * 10^9, which is above
    // 2^31 - 1.
    const std::vector<std::int32_t> weights(values.size(), 1);
    EXPECT_EQ(best_total(4, values, weights), 2400000000);
}

}  // namespace
