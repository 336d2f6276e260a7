// The row kept as its steps under rounded bounds: held to the plain sweep on
// every class at every unit from 1 to past every weight, with one segment
// to more than the items, by every sweep version that makes the rounded
// rows; within any limits it answers exactly or gives up; and the priced
// way answers the groups it is for.
#include "rounded.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "best_total.hpp"
#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"

namespace {

constexpr std::uint64_t no_work_limit = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t no_steps_limit = std::numeric_limits<std::size_t>::max();

std::optional<std::int64_t> rounded_total(const instance& in, const rounded_limits& limits,
                                          sweep_isa isa = chosen_isa(),
                                          sweep_schedule schedule = sweep_schedule::chosen) {
    item_storage storage;
    const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
    const std::optional<std::int64_t> total = rounded_best_total(isa, schedule, prepared, limits);
    if (total) {
        return *total + prepared.zero_weight_total;
    }
    return total;
}

// Rows of 2 entries (every weight below the capacity rounds to 0 or 1) up
// to one entry a unit of weight (no rounding at all).
std::size_t pick_entries(std::mt19937_64& random, std::int32_t capacity) {
    switch (pick(random, 0, 3)) {
        case 0:
            return static_cast<std::size_t>(pick(random, 2, 3));
        case 1:
            return static_cast<std::size_t>(pick(random, 4, 64));
        case 2:
            return static_cast<std::size_t>(pick(random, 65, std::max(65, capacity / 4 + 1)));
        default:
            return static_cast<std::size_t>(capacity) + 1;
    }
}

TEST(rounded_rows, hold_to_the_plain_sweep_on_every_class_at_every_unit) {
    std::mt19937_64 random(2026);
    const std::span<const sweep_isa> isas = supported_isas();
    for (kind k : every_kind) {
        for (int round = 0; round < 60; ++round) {
            const auto n = static_cast<std::size_t>(pick(random, 1, 40));
            const std::int64_t range = pick(random, 0, 1) == 0 ? 100 : 3000;
            const instance in = class_instance(random, k, n, range);
            const rounded_limits limits{pick_entries(random, in.capacity),
                                        static_cast<std::size_t>(pick(random, 1, 45)),
                                        no_work_limit, no_steps_limit};
            const sweep_isa isa = isas[static_cast<std::size_t>(
                pick(random, 0, static_cast<std::int64_t>(isas.size()) - 1))];
            const sweep_schedule schedule = every_schedule[pick(random, 0, 2)];
            const std::optional<std::int64_t> total = rounded_total(in, limits, isa, schedule);
            ASSERT_TRUE(total.has_value()) << kind_name(k) << ", round " << round;
            ASSERT_EQ(*total, plain_sweep(in.capacity, in.values, in.weights))
                << kind_name(k) << ", round " << round << ", capacity " << in.capacity << ", " << n
                << " items, " << limits.entries << " entries, " << limits.segments << " segments";
        }
    }
}

TEST(rounded_rows, answer_exactly_or_give_up_within_any_limits) {
    std::mt19937_64 random(4051);
    int answered = 0;
    int gave_up = 0;
    for (kind k : every_kind) {
        for (int round = 0; round < 40; ++round) {
            const instance in =
                class_instance(random, k, static_cast<std::size_t>(pick(random, 2, 40)),
                               pick(random, 0, 1) == 0 ? 100 : 3000);
            const rounded_limits limits{pick_entries(random, in.capacity),
                                        static_cast<std::size_t>(pick(random, 1, 20)),
                                        static_cast<std::uint64_t>(pick(random, 0, 3000)),
                                        static_cast<std::size_t>(pick(random, 1, 300))};
            const std::optional<std::int64_t> total = rounded_total(in, limits);
            if (total) {
                ++answered;
                ASSERT_EQ(*total, plain_sweep(in.capacity, in.values, in.weights))
                    << kind_name(k) << ", round " << round;
            } else {
                ++gave_up;
            }
        }
    }
    EXPECT_GT(answered, 100);
    EXPECT_GT(gave_up, 100);
}

struct edge_case {
    const char* name;
    instance in;
    std::size_t entries;
};

TEST(rounded_rows, answer_at_the_edges) {
    const edge_case cases[] = {
        {"no_items", {10, {}, {}}, 4},
        {"capacity_zero", {0, {5, 3}, {1, 0}}, 2},
        // Every item fits: the greedy solution is the answer.
        {"all_fit", {100, {4, 9, 2}, {30, 40, 30}}, 4},
        // Every weight rounds to 0 in a row of 2 entries over 1,000, and
        // the bound adds their values in every room.
        {"all_round_to_zero", {1000, {9, 8, 7, 6}, {300, 300, 300, 300}}, 2},
        // Values with a common divisor of 1,000: the floors fall by it.
        {"common_divisor", {50, {7000, 5000, 4000, 3000}, {31, 20, 19, 11}}, 5},
        // Two items that fill the capacity exactly, a unit of 32 apart from
        // it: rounded down, they fit the rounded row's room of 2 units.
        {"exact_fill", {64, {33, 33, 1}, {33, 31, 1}}, 3},
        // Values of 0 and below, and items heavier than the capacity, are
        // left out before the rows are made.
        {"left_out", {10, {0, -4, 12, 7}, {1, 2, 11, 9}}, 3},
        // Values that add up to 2^31 - 1 keep the rows' sweep in 32-bit
        // entries; more than that widen it: the two lighter items beat the
        // greedy one by a total beyond 2^31 - 1, which a 32-bit row would
        // lose, and bound the answer by the greedy total.
        {"values_up_to_32_bits", {10, {1073741819, 1073741823, 5}, {4, 5, 6}}, 11},
        {"values_beyond_32_bits", {10, {2000000000, 1200000000, 1200000000}, {6, 5, 5}}, 11},
    };
    for (const edge_case& c : cases) {
        const std::int64_t expected = plain_sweep(c.in.capacity, c.in.values, c.in.weights);
        for (std::size_t segments : {std::size_t{1}, std::size_t{2}, std::size_t{9}}) {
            EXPECT_EQ(rounded_total(c.in, {c.entries, segments, no_work_limit, no_steps_limit}),
                      expected)
                << c.name << ", " << segments << " segments";
        }
    }
}

// Groups of items of about half, a quarter, an eighth and a sixteenth of a
// capacity over 2^21, a share of it more, among small items: where the
// priced way runs (rounded rows of a 64th of the capacity's entries pay).
instance large_groups(std::mt19937_64& random, std::size_t n) {
    constexpr std::int64_t capacity = 3000000;
    instance in{static_cast<std::int32_t>(capacity), {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 5 == 0) {
            push_item(in, pick(random, 1, 100), pick(random, 1, 100));
        } else {
            const std::int64_t base = (capacity >> (1 + i % 4)) + capacity / 1000;
            push_item(in, base + pick(random, 1, 100), base + pick(random, 1, 100));
        }
    }
    return in;
}

TEST(rounded_rows, priced_answer_the_groups_they_are_for) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 3; ++round) {
        const instance in = large_groups(random, static_cast<std::size_t>(pick(random, 40, 70)));
        item_storage storage;
        const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
        const std::int64_t full = static_cast<std::int64_t>(prepared.values.size()) * in.capacity;
        const std::optional<rounded_plan> plan = plan_rounded(prepared, full / 16);
        ASSERT_TRUE(plan.has_value()) << "round " << round;
        const rounded_rows rows = sweep_rounded_rows(*plan);
        EXPECT_LT(rows.bound(0, in.capacity), plan->linear) << "round " << round;
        const std::optional<std::int64_t> total = rounded_best_total(*plan, rows);
        const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
        ASSERT_TRUE(total.has_value()) << "round " << round;
        EXPECT_EQ(*total, expected) << "round " << round;
        EXPECT_EQ(best_total(in.capacity, in.values, in.weights), expected) << "round " << round;
        // No budget, no try.
        EXPECT_FALSE(plan_rounded(prepared, 0).has_value());
    }
}

TEST(rounded_rows, priced_leave_to_the_steps_what_rounding_cannot_sharpen) {
    // Uncorrelated items of weights up to 10^5 under a capacity of 2^21:
    // the greedy solution is within a few units of the linear bound, far
    // less than rounding loses.
    std::mt19937_64 random(11);
    instance in{2097152, {}, {}};
    for (int i = 0; i < 60; ++i) {
        push_item(in, pick(random, 1, 100000), pick(random, 1, 100000));
    }
    item_storage storage;
    const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
    EXPECT_FALSE(plan_rounded(prepared, std::int64_t{60} * in.capacity / 16).has_value());
}

}  // namespace
