// Items on few rays: the answer from the rays' subset sums against the
// plain sweep, and the instances it declines.
#include "rays.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "plain_sweep.hpp"
#include "random_instance.hpp"

namespace {

constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

std::optional<std::int64_t> rays_of(const instance& in, std::int64_t budget = unlimited) {
    item_storage storage;
    const prepared_instance p = prepare(in.capacity, in.values, in.weights, storage);
    return rays_best_total(p, budget);
}

// A base item whose value and weight share a factor now and then, so that
// its ray's direction is not the item itself.
void pick_base(std::mt19937_64& random, std::int64_t& value, std::int64_t& weight) {
    const std::int64_t shared = pick(random, 0, 2) == 0 ? pick(random, 2, 4) : 1;
    value = shared * pick(random, 1, 12);
    weight = shared * pick(random, 1, 12);
}

// Multiples of `base_count` random base items, `copies` items in all, each
// a multiple 1..`largest` of its base, some repeated many times.
instance multiples(std::mt19937_64& random, std::int64_t base_count, std::int64_t copies,
                   std::int64_t largest) {
    std::int64_t values[2];
    std::int64_t weights[2];
    for (std::int64_t b = 0; b < base_count; ++b) {
        pick_base(random, values[b], weights[b]);
    }
    instance in{0, {}, {}};
    while (static_cast<std::int64_t>(in.values.size()) < copies) {
        const std::int64_t b = pick(random, 0, base_count - 1);
        const std::int64_t m = pick(random, 1, largest);
        const std::int64_t repeats = pick(random, 0, 3) == 0 ? pick(random, 2, 40) : 1;
        for (std::int64_t k = 0; k < repeats; ++k) {
            push_item(in, m * values[b], m * weights[b]);
        }
    }
    in.capacity = static_cast<std::int32_t>(pick(random, 0, total_weight(in) + 20));
    return in;
}

TEST(rays, give_the_plain_sweeps_answer_on_one_or_two_rays) {
    struct shape {
        std::int64_t base_count;
        std::int64_t copies;
        std::int64_t largest;
    };
    // Spanner-like multiples 1..10, longer multiples whose sums spread
    // over several words, and few items, some alone on their ray.
    const shape shapes[] = {{2, 60, 10}, {2, 12, 200}, {2, 3, 10}, {1, 40, 10}, {1, 8, 300}};
    std::mt19937_64 random(2718);
    for (const shape& s : shapes) {
        for (int round = 0; round < 300; ++round) {
            const instance in = multiples(random, s.base_count, s.copies, s.largest);
            const std::optional<std::int64_t> total = rays_of(in);
            ASSERT_TRUE(total.has_value()) << "round " << round;
            ASSERT_EQ(*total, plain_sweep(in.capacity, in.values, in.weights))
                << "round " << round << ", " << s.base_count << " rays, capacity " << in.capacity
                << ", " << in.values.size() << " items";
        }
    }
}

TEST(rays, never_answer_wrongly_in_general_position) {
    // Small values and weights, so that some instances do lie on two rays.
    std::mt19937_64 random(31);
    int answered = 0;
    for (int round = 0; round < 2000; ++round) {
        instance in{0, {}, {}};
        const std::int64_t n = pick(random, 1, 5);
        for (std::int64_t j = 0; j < n; ++j) {
            push_item(in, pick(random, 1, 4), pick(random, 1, 4));
        }
        in.capacity = static_cast<std::int32_t>(pick(random, 0, total_weight(in) + 2));
        if (const std::optional<std::int64_t> total = rays_of(in)) {
            ++answered;
            ASSERT_EQ(*total, plain_sweep(in.capacity, in.values, in.weights)) << "round " << round;
        }
    }
    EXPECT_GT(answered, 100);
}

struct ray_case {
    const char* name;
    std::int32_t capacity;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
    std::optional<std::int64_t> expected;  // else the plain sweep's answer
};

class ray_cases : public testing::TestWithParam<ray_case> {};

TEST_P(ray_cases, answer) {
    const ray_case& c = GetParam();
    const instance in{c.capacity, c.values, c.weights};
    const std::optional<std::int64_t> total = rays_of(in);
    ASSERT_TRUE(total.has_value());
    EXPECT_EQ(*total, c.expected ? *c.expected : plain_sweep(c.capacity, c.values, c.weights));
}

const std::int32_t big = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    cases, ray_cases,
    testing::Values(
        ray_case{"no_items", 10, {}, {}, std::nullopt},
        ray_case{"nothing_fits", 0, {5}, {3}, std::nullopt},
        ray_case{"single_item", 3, {5}, {3}, std::nullopt},
        ray_case{"one_ray_of_different_multipliers", 11, {2, 4, 6, 10}, {1, 2, 3, 5}, std::nullopt},
        // 300 copies, of which 299 fit: the bundles 1, 2, ..., 128 make at
        // most 255 copies, so the last one, the rest of 45, is needed.
        ray_case{"equal_items_in_many_copies", 599, std::vector<std::int32_t>(300, 3),
                 std::vector<std::int32_t>(300, 2), std::nullopt},
        // Every multiplier fits: their sum is exactly floor(C / q).
        ray_case{"sum_at_the_capacity", 13, {3, 6, 9}, {2, 4, 6}, std::nullopt},
        // Values near 2^31 whose sum passes 32 bits.
        ray_case{"values_near_two_to_the_31",
                 30,
                 {big, big, big, big - 1, big - 1, big - 1},
                 {7, 7, 7, 2, 2, 2},
                 std::nullopt},
        // Weights near 2^31: two of the first do not fit, three of the
        // second (multiplier 3 on direction (1, 238609294)) do.
        ray_case{"weights_near_two_to_the_31",
                 big,
                 {5, 5, 3, 3, 3},
                 {1 << 30, 1 << 30, 715827882, 715827882, 715827882},
                 9}),
    [](const testing::TestParamInfo<ray_case>& row) { return std::string(row.param.name); });

TEST(rays, decline_a_third_ray) {
    // The third direction first, then late among many items on two rays.
    EXPECT_FALSE(rays_of({10, {1, 2, 1}, {1, 1, 2}}).has_value());
    instance late{100, {}, {}};
    for (std::int32_t m = 1; m <= 20; ++m) {
        push_item(late, 2 * m, 3 * m);
        push_item(late, 5 * m, m);
    }
    ASSERT_TRUE(rays_of(late).has_value());
    push_item(late, 4, 6);  // a multiple of (2, 3): still two rays
    ASSERT_TRUE(rays_of(late).has_value());
    push_item(late, 3, 2);
    EXPECT_FALSE(rays_of(late).has_value());
}

TEST(rays, decline_past_the_budget_and_answer_within_it) {
    // Spanner-like: multiples 1..10 of two items in 400 copies, under a
    // capacity of 200,000; the dense row costs n C = 8 10^7 updates.
    std::mt19937_64 random(5);
    instance in{200000, {}, {}};
    for (int k = 0; k < 400; ++k) {
        const std::int64_t m = pick(random, 1, 10);
        if (k % 2 == 0) {
            push_item(in, 7 * m, 1000 * m);
        } else {
            push_item(in, 9 * m, 1300 * m);
        }
    }
    const std::int64_t row = static_cast<std::int64_t>(in.values.size()) * in.capacity;
    const std::optional<std::int64_t> total = rays_of(in, row / 1000);
    ASSERT_TRUE(total.has_value());
    EXPECT_EQ(*total, plain_sweep(in.capacity, in.values, in.weights));
    // The combining pass alone reads every sum of both rays: 200 and 153.
    EXPECT_FALSE(rays_of(in, 200 + 153).has_value());
    EXPECT_FALSE(rays_of(in, 0).has_value());
    // Multipliers 1..100 on one ray: the bitset of 5,051 sums is 79 words,
    // shifted by each of 100 bundles, so about 8 10^4 updates; a budget of
    // 2 10^4 pays for one bundle a ray but not for the rest.
    instance distinct{5050, {}, {}};
    for (std::int32_t m = 1; m <= 100; ++m) {
        push_item(distinct, 3 * m, 2 * m);
    }
    EXPECT_FALSE(rays_of(distinct, 20000).has_value());
    EXPECT_EQ(rays_of(distinct, 100000),
              plain_sweep(distinct.capacity, distinct.values, distinct.weights));
}

}  // namespace
