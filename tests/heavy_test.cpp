// At most one item heavier than half the capacity: the answer against the
// plain sweep where the light items fit beside every heavy one, where a row
// is needed beside some, and the cases the way must decline.
#include "heavy.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "best_total.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"

namespace {

constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

std::optional<std::int64_t> heavy_total(sweep_isa isa, sweep_schedule schedule, const instance& in,
                                        std::int64_t budget = unlimited) {
    item_storage storage;
    const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
    const std::optional<std::int64_t> total = heavy_best_total(isa, schedule, prepared, budget);
    if (total) {
        return *total + prepared.zero_weight_total;
    }
    return total;
}

// Heavy items of weight above half the capacity, up to `spread` above it,
// among light ones of weight 1 to `light_weight`; a value of every shape
// now and then, and an item of weight 0.
instance heavy_instance(std::mt19937_64& random, std::int32_t capacity, int heavy, int light,
                        std::int64_t spread, std::int64_t light_weight) {
    instance in{capacity, {}, {}};
    const std::int64_t half = capacity / 2;
    for (int i = 0; i < heavy; ++i) {
        push_item(in, pick_value(random, 2 * half + 50, 8),
                  std::min<std::int64_t>(capacity, half + pick(random, 1, spread)));
    }
    for (int i = 0; i < light; ++i) {
        push_item(in, pick_value(random, 3 * light_weight, 8), pick(random, 1, light_weight));
    }
    if (pick(random, 0, 3) == 0) {
        push_item(in, pick(random, 1, 9), 0);
    }
    return in;
}

TEST(heavy_items, hold_to_the_plain_sweep_with_and_without_a_row) {
    std::mt19937_64 random(17);
    int answered = 0;
    int with_row = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto capacity = static_cast<std::int32_t>(pick(random, 2, 400));
        const int heavy = static_cast<int>(pick(random, 1, 6));
        const int light = static_cast<int>(pick(random, 0, 12));
        // Light items light enough to fit beside every heavy item, or beside
        // some, or not all within the capacity.
        const std::int64_t light_weight = pick(random, 1, std::max(1, capacity / 4));
        const instance in = heavy_instance(random, capacity, heavy, light,
                                           pick(random, 1, capacity / 2 + 1), light_weight);
        const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
        for (const sweep_isa isa : supported_isas()) {
            for (const sweep_schedule schedule : every_schedule) {
                const std::optional<std::int64_t> total = heavy_total(isa, schedule, in);
                if (total) {
                    ASSERT_EQ(*total, expected) << "round " << round;
                }
            }
        }
        const std::optional<std::int64_t> total =
            heavy_total(chosen_isa(), sweep_schedule::chosen, in);
        if (total) {
            ++answered;
            // A budget of one update leaves it only the answers without a row.
            if (!heavy_total(chosen_isa(), sweep_schedule::chosen, in, 1)) {
                ++with_row;
            }
        }
        ASSERT_EQ(best_total(in.capacity, in.values, in.weights), expected) << "round " << round;
    }
    // Both ways were taken often: the cases are not all declined.
    EXPECT_GT(answered, 1000);
    EXPECT_GT(with_row, 300);
}

struct decline_case {
    const char* name;
    instance in;
    std::int64_t budget;
};

class declined : public testing::TestWithParam<decline_case> {};

TEST_P(declined, gives_nothing) {
    const decline_case& c = GetParam();
    EXPECT_EQ(heavy_total(chosen_isa(), sweep_schedule::chosen, c.in, c.budget), std::nullopt);
    EXPECT_EQ(best_total(c.in.capacity, c.in.values, c.in.weights),
              plain_sweep(c.in.capacity, c.in.values, c.in.weights));
}

INSTANTIATE_TEST_SUITE_P(
    cases, declined,
    testing::Values(
        // Two items of exactly half an even capacity fit together: neither
        // is heavy.
        decline_case{"half_is_light", {10, {7, 8, 1}, {5, 5, 1}}, unlimited},
        // The light items do not all fit.
        decline_case{"light_overflow", {10, {9, 4, 4, 4}, {6, 4, 4, 3}}, unlimited},
        // A row is needed (2 beside the item of weight 8, the light ones
        // weigh 3), and the budget will not have it.
        decline_case{"over_budget", {10, {9, 4, 4}, {8, 2, 1}}, 2}),
    [](const testing::TestParamInfo<decline_case>& param) { return param.param.name; });

struct answer_case {
    const char* name;
    instance in;
    std::int64_t expected;
};

TEST(heavy_items, answer_at_the_edges) {
    const answer_case cases[] = {
        // An odd capacity: 5 of 9 is heavy, 4 is not; at most one heavy.
        {"odd_capacity", {9, {10, 10, 3, 3}, {5, 5, 4, 1}}, 13},
        // The light ones fit beside the lighter heavy item only.
        {"beside_lighter", {10, {20, 12, 5, 5}, {9, 6, 2, 2}}, 22},
        // Only one heavy item, beside which nothing fits; the light ones
        // are worth more.
        {"light_win", {10, {5, 4, 4}, {10, 3, 3}}, 8},
        // No light item at all.
        {"heavy_only", {7, {3, 9, 4}, {4, 7, 5}}, 9},
    };
    for (const answer_case& c : cases) {
        EXPECT_EQ(plain_sweep(c.in.capacity, c.in.values, c.in.weights), c.expected) << c.name;
        EXPECT_EQ(heavy_total(chosen_isa(), sweep_schedule::chosen, c.in), c.expected) << c.name;
    }
}

}  // namespace
