// Copies of an item taken by count: the bundles' sizes, and the answer over
// the bundles against the plain sweep over every copy.
#include "copies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "best_total.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"

namespace {

struct bundle_case {
    const char* name;
    std::int32_t value;
    std::int32_t weight;
    std::int32_t copies;
    std::vector<std::int32_t> sizes;
};

class bundle_cases : public testing::TestWithParam<bundle_case> {};

TEST_P(bundle_cases, bundle_every_count_and_no_more) {
    const bundle_case& c = GetParam();
    // One other item, so that the copies are not all there is.
    std::vector<std::int32_t> values(static_cast<std::size_t>(c.copies), c.value);
    std::vector<std::int32_t> weights(values.size(), c.weight);
    values.push_back(1);
    weights.push_back(1);
    item_storage storage;
    const prepared_instance p =
        prepare(std::numeric_limits<std::int32_t>::max(), values, weights, storage);
    item_storage bundled_storage;
    prepared_instance bundled = p;
    ASSERT_TRUE(bundle_copies(p, bundled_storage, bundled));
    std::vector<std::int32_t> sizes;
    for (std::size_t i = 0; i < bundled.values.size(); ++i) {
        if (bundled.weights[i] % c.weight == 0 && bundled.values[i] % c.value == 0 &&
            bundled.values[i] / c.value == bundled.weights[i] / c.weight) {
            sizes.push_back(bundled.weights[i] / c.weight);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<std::int32_t> expected = c.sizes;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sizes, expected);
}

INSTANTIATE_TEST_SUITE_P(cases, bundle_cases,
                         testing::Values(bundle_case{"two", 5, 3, 2, {1, 1}},
                                         bundle_case{"three", 5, 3, 3, {1, 2}},
                                         bundle_case{"ten", 5, 3, 10, {1, 2, 4, 3}},
                                         bundle_case{"sixteen", 5, 3, 16, {1, 2, 4, 8, 1}},
                                         // A value above a third of 2^31: bundles of 3 would not
                                         // keep it within 32 bits, so sizes stop at 2.
                                         bundle_case{"capped", 715827883, 7, 7, {1, 2, 2, 2}},
                                         bundle_case{"largest", 2147483647, 2, 3, {1, 1, 1}}),
                         [](const testing::TestParamInfo<bundle_case>& row) {
                             return std::string(row.param.name);
                         });

TEST(copies, are_sought_where_they_are_many_and_the_row_costly) {
    // 1,000 items of 20 kinds, and 1,000 items of which none repeats.
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
    std::vector<std::int32_t> distinct;
    for (std::int32_t i = 0; i < 1000; ++i) {
        values.push_back(100 + i % 20);
        weights.push_back(50 + i % 20);
        distinct.push_back(50 + i);
    }
    item_storage storage;
    const prepared_instance kinds = prepare(100000, values, weights, storage);
    item_storage distinct_storage;
    const prepared_instance each = prepare(100000, distinct, distinct, distinct_storage);
    const std::int64_t costly = std::int64_t{1} << 30;
    EXPECT_TRUE(copies_worth_finding(kinds, costly));
    EXPECT_FALSE(copies_worth_finding(each, costly));
    // 1,000 items cost about 10^4 units to sort: not for a row of 10^6.
    EXPECT_FALSE(copies_worth_finding(kinds, 1000000));
}

TEST(copies, are_not_bundled_where_none_repeat) {
    const std::vector<std::int32_t> values = {5, 5, 6};
    const std::vector<std::int32_t> weights = {3, 4, 3};
    item_storage storage;
    const prepared_instance p = prepare(10, values, weights, storage);
    item_storage bundled_storage;
    prepared_instance bundled = p;
    EXPECT_FALSE(bundle_copies(p, bundled_storage, bundled));
    EXPECT_EQ(bundled.values.data(), p.values.data());
}

TEST(copies, bundled_give_the_plain_sweeps_answer) {
    // A few kinds of item, in up to a hundred copies each, some of values
    // near 2^31 (bundles capped), some heavier than part of their bundles
    // can fit, items of weight 0 and of value 0, under capacities from 0 to
    // past the total weight.
    std::mt19937_64 random(1729);
    for (int round = 0; round < 600; ++round) {
        instance in{0, {}, {}};
        const std::int64_t kinds = pick(random, 1, 6);
        for (std::int64_t k = 0; k < kinds; ++k) {
            const std::int64_t value = pick_value(random, 1000, 6);
            const std::int64_t weight = pick(random, 0, 5) == 0 ? 0 : pick(random, 1, 300);
            const std::int64_t copies = pick(random, 1, pick(random, 0, 1) == 0 ? 5 : 100);
            for (std::int64_t c = 0; c < copies; ++c) {
                push_item(in, value, weight);
            }
        }
        in.capacity = static_cast<std::int32_t>(pick(random, 0, total_weight(in) + 10));
        item_storage storage;
        const prepared_instance p = prepare(in.capacity, in.values, in.weights, storage);
        item_storage bundled_storage;
        prepared_instance bundled = p;
        bundle_copies(p, bundled_storage, bundled);
        EXPECT_LE(bundled.values.size(), p.values.size());
        ASSERT_EQ(best_total(bundled), plain_sweep(in.capacity, in.values, in.weights))
            << "round " << round << ", capacity " << in.capacity << ", " << in.values.size()
            << " items";
    }
}

}  // namespace
