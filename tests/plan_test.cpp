// The prepared instance and the plan of the dense sweep, alone: which items
// are kept, and the ranges each item fills and sweeps, carried out here by
// a plain loop, one entry at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "dense/plan.hpp"
#include "plain_sweep.hpp"
#include "prepared.hpp"
#include "random_instance.hpp"

namespace {

constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();

struct prepared_case {
    const char* name;
    instance items;
    std::vector<std::int32_t> kept_values;
    std::vector<std::int32_t> kept_weights;
    std::int64_t zero_weight_total;
};

void PrintTo(const prepared_case& c, std::ostream* out) {
    *out << c.name;
}

class prepared_cases : public testing::TestWithParam<prepared_case> {};

TEST_P(prepared_cases, keep_exactly_the_items_that_can_change_the_row) {
    const prepared_case& c = GetParam();
    item_storage storage;
    const prepared_instance p = prepare(c.items.capacity, c.items.values, c.items.weights, storage);
    EXPECT_EQ(p.capacity, c.items.capacity);
    EXPECT_EQ(std::vector<std::int32_t>(p.values.begin(), p.values.end()), c.kept_values);
    EXPECT_EQ(std::vector<std::int32_t>(p.weights.begin(), p.weights.end()), c.kept_weights);
    EXPECT_EQ(p.zero_weight_total, c.zero_weight_total);
    std::int64_t weight = 0;
    std::int64_t value = 0;
    for (std::size_t j = 0; j < c.kept_values.size(); ++j) {
        weight += c.kept_weights[j];
        value += c.kept_values[j];
    }
    EXPECT_EQ(p.total_weight, weight);
    EXPECT_EQ(p.value_sum, value);
}

INSTANTIATE_TEST_SUITE_P(
    cases, prepared_cases,
    testing::Values(
        prepared_case{"none", {5, {}, {}}, {}, {}, 0},
        prepared_case{"in_input_order", {5, {4, 5, 3}, {2, 3, 1}}, {4, 5, 3}, {2, 3, 1}, 0},
        prepared_case{"weight_at_and_above_capacity", {4, {9, 8}, {4, 5}}, {9}, {4}, 0},
        prepared_case{
            "values_of_zero_and_below", {9, {0, -1, min32, 2}, {1, 1, 1, 1}}, {2}, {1}, 0},
        prepared_case{"weight_zero", {0, {7, -4, 0, max32}, {0, 0, 0, 0}}, {}, {}, 7LL + max32},
        prepared_case{"largest_weight_and_value",
                      {max32, {max32, 1}, {max32, max32}},
                      {max32, 1},
                      {max32, max32},
                      0}),
    [](const testing::TestParamInfo<prepared_case>& row) { return std::string(row.param.name); });

// The last entry after every item of `p` has filled and swept its ranges,
// one entry at a time, over a row of min(capacity, total weight) + 1
// entries; with the weight-0 items added.
std::int64_t swept_by_plan(const prepared_instance& p) {
    const auto entries =
        static_cast<std::size_t>(std::min<std::int64_t>(p.capacity, p.total_weight)) + 1;
    std::vector<std::int64_t> best(entries);
    row_plan plan = start_plan(entries, 0, p.total_weight);
    for (std::size_t j = 0; j < p.values.size(); ++j) {
        const auto weight = static_cast<std::size_t>(p.weights[j]);
        const item_sweep s = admit(plan, weight, p.values[j]);
        EXPECT_LE(weight, s.low);
        EXPECT_LT(s.low, s.high) << "an empty range, item " << j;
        EXPECT_LE(s.high, entries);
        EXPECT_LE(s.fill_low, s.fill_high);
        EXPECT_LE(s.fill_high, s.high);
        std::fill(best.begin() + static_cast<std::ptrdiff_t>(s.fill_low),
                  best.begin() + static_cast<std::ptrdiff_t>(s.fill_high), s.fill_value);
        for (std::size_t w = s.high; w-- > s.low;) {
            best[w] = std::max(best[w], best[w - weight] + s.value);
        }
    }
    return best.back() + p.zero_weight_total;
}

TEST(plan, gives_the_plain_sweeps_answer_on_random_instances) {
    // Capacities from below to beyond the total weight, so that rows are cut
    // at the top, at the bottom and not at all.
    std::mt19937_64 random(161803);
    for (int round = 0; round < 3000; ++round) {
        instance in{0, {}, {}};
        const std::int64_t n = pick(random, 0, 25);
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick(random, -5, 1000),
                      pick(random, 0, 4) == 0 ? pick(random, 0, 3) : pick(random, 1, 120));
        }
        in.capacity = static_cast<std::int32_t>(
            std::max<std::int64_t>(0, total_weight(in) - pick(random, -10, total_weight(in))));
        item_storage storage;
        const prepared_instance p = prepare(in.capacity, in.values, in.weights, storage);
        ASSERT_EQ(swept_by_plan(p), plain_sweep(in.capacity, in.values, in.weights))
            << "round " << round << ", capacity " << in.capacity << ", " << n << " items";
    }
}

TEST(plan, trims_each_range_to_the_entries_the_answer_needs) {
    // Weights 3, 4 and 5 over entries [0, 11): the answer is entry 10.
    // Item 1 reaches entries below 4 only, and later items read no lower
    // than 10 - 9; item 2 needs no entry below 10 - 5, and finds entries
    // [5, 8) holding item 1's value; item 3 sweeps the answer alone.
    row_plan plan = start_plan(11, 0, 12);
    struct expected_sweep {
        std::size_t low, high, fill_low, fill_high;
        std::int64_t fill_value;
    };
    const std::size_t weights[] = {3, 4, 5};
    const std::int64_t values[] = {10, 20, 30};
    const expected_sweep expected[] = {{3, 4, 4, 4, 0}, {5, 8, 5, 8, 10}, {10, 11, 10, 11, 30}};
    for (std::size_t j = 0; j < 3; ++j) {
        const item_sweep s = admit(plan, weights[j], values[j]);
        EXPECT_EQ(s.low, expected[j].low) << "item " << j;
        EXPECT_EQ(s.high, expected[j].high) << "item " << j;
        EXPECT_EQ(s.fill_low, expected[j].fill_low) << "item " << j;
        EXPECT_EQ(s.fill_high, expected[j].fill_high) << "item " << j;
        if (s.fill_low < s.fill_high) {
            EXPECT_EQ(s.fill_value, expected[j].fill_value) << "item " << j;
        }
    }
}

TEST(plan, sweeps_whole_rows_given_weight_around_them) {
    // Told of enough weight before and after, no entry is trimmed and none
    // is filled: the rows the benchmarks and the whole-row tests sweep.
    row_plan plan = start_plan(100, 99, 99 + 10 + 1000);
    const item_sweep s = admit(plan, 10, 7);
    EXPECT_EQ(s.low, 10u);
    EXPECT_EQ(s.high, 100u);
    EXPECT_EQ(s.fill_low, s.fill_high);
}

}  // namespace
