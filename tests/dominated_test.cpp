// Items that no best set needs: the plain sweep over the items kept against
// the plain sweep over all of them, where bands crowd and at their edges.
#include "dominated.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "best_total.hpp"
#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"

namespace {

// The plain sweep over the items `drop_dominated` keeps; `dropped` counts
// those it drops.
std::int64_t kept_sweep(const instance& in, std::size_t& dropped) {
    item_storage storage;
    const prepared_instance all = prepare(in.capacity, in.values, in.weights, storage);
    item_storage kept_storage;
    prepared_instance kept = all;
    dropped = 0;
    if (drop_dominated(all, kept_storage, kept)) {
        dropped = all.values.size() - kept.values.size();
        EXPECT_GT(dropped, 0U);
    }
    return plain_sweep(in.capacity, kept.values, kept.weights) + kept.zero_weight_total;
}

struct band_case {
    const char* name;
    std::int32_t capacity;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
    std::size_t dropped;
};

class band_cases : public testing::TestWithParam<band_case> {};

TEST_P(band_cases, drop_only_what_the_band_allows) {
    const band_case& c = GetParam();
    const instance in{c.capacity, c.values, c.weights};
    std::size_t dropped = 0;
    EXPECT_EQ(kept_sweep(in, dropped), plain_sweep(c.capacity, c.values, c.weights));
    EXPECT_EQ(dropped, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(cases, band_cases,
                         testing::Values(
                             // More than half the capacity: one fits; of two the lighter and better
                             // stays, and a heavier but better one stays too.
                             band_case{"one_of_the_heavy", 10, {6, 5, 7, 1}, {6, 7, 8, 1}, 1},
                             // Equal copies: one stays.
                             band_case{"copies_above_half", 10, {5, 5, 5, 1}, {6, 6, 6, 1}, 2},
                             // Exactly half: band 2, where two fit and nothing is beaten twice.
                             band_case{"exactly_half", 10, {5, 4, 3}, {5, 5, 5}, 1},
                             // A third and a little more: band 2, two of the three better ones
                             // fit, the fourth goes.
                             band_case{"band_two", 12, {9, 8, 7, 6}, {5, 5, 5, 6}, 2},
                             // Better but heavier: not beaten.
                             band_case{"heavier_and_better", 10, {5, 9}, {6, 7}, 0},
                             // Lighter but worse: not beaten either.
                             band_case{"lighter_and_worse", 10, {5, 9}, {7, 6}, 1},
                             // One item: nothing to compare.
                             band_case{"alone", 10, {5}, {6}, 0}),
                         [](const testing::TestParamInfo<band_case>& row) {
                             return std::string(row.param.name);
                         });

TEST(dominated, keep_the_answer_where_bands_crowd) {
    // Weights bunched just above and at C / k for k = 1..6, values close
    // to each other, many copies: every band boundary and tie is reached.
    std::mt19937_64 random(1720);
    std::size_t dropped_somewhere = 0;
    for (int round = 0; round < 600; ++round) {
        instance in{static_cast<std::int32_t>(pick(random, 20, 400)), {}, {}};
        const auto n = static_cast<std::size_t>(pick(random, 2, 40));
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t k = pick(random, 1, 6);
            const std::int64_t w =
                std::clamp<std::int64_t>(in.capacity / k + pick(random, -2, 3), 1, in.capacity);
            push_item(in, pick(random, 1, 8), w);
        }
        if (round % 3 == 0) {
            push_item(in, pick(random, 1, 20), pick(random, 1, 5));
        }
        std::size_t dropped = 0;
        ASSERT_EQ(kept_sweep(in, dropped), plain_sweep(in.capacity, in.values, in.weights))
            << "round " << round;
        dropped_somewhere += dropped > 0 ? 1 : 0;
    }
    EXPECT_GT(dropped_somewhere, 300U);
}

TEST(dominated, worth_finding_where_a_band_crowds) {
    // Groups: the heaviest bands hold hundreds of times what fits. Random
    // weights under a capacity of 2^31 - 1: about twice, not worth a pass.
    std::mt19937_64 random(1722);
    instance crowded{1000000, {}, {}};
    instance spread{2147483647, {}, {}};
    for (int i = 0; i < 5000; ++i) {
        push_item(crowded, 500001 + pick(random, 0, 99), 500001 + pick(random, 0, 99));
        push_item(crowded, pick(random, 1, 100), pick(random, 1, 100));
        push_item(spread, pick(random, 1, 10000000), pick(random, 1, 10000000));
    }
    item_storage storage;
    EXPECT_TRUE(dominated_worth_finding(
        prepare(crowded.capacity, crowded.values, crowded.weights, storage)));
    item_storage other;
    EXPECT_FALSE(
        dominated_worth_finding(prepare(spread.capacity, spread.values, spread.weights, other)));
}

TEST(dominated, keep_the_answer_on_every_class) {
    std::mt19937_64 random(1721);
    for (kind k : every_kind) {
        for (int round = 0; round < 60; ++round) {
            const auto n = static_cast<std::size_t>(5 + round % 50);
            const instance in =
                class_instance(random, k, n, k == kind::similar_weights ? 10 : 1000);
            std::size_t dropped = 0;
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            ASSERT_EQ(kept_sweep(in, dropped), expected) << kind_name(k) << ", round " << round;
            ASSERT_EQ(best_total(in.capacity, in.values, in.weights), expected)
                << kind_name(k) << ", round " << round;
        }
    }
}

}  // namespace
