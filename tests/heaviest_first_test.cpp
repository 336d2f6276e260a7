// The steps heaviest first: held to the plain sweep on every class, from
// every kind of known total, and within any limits, where they answer
// exactly or give up with a floor no higher than the answer; and reached
// where the program answers groups of heavy items among light ones.
#include "heaviest_first.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "best_total.hpp"
#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "steps/steps.hpp"

namespace {

constexpr heaviest_first_limits no_limits{std::numeric_limits<std::uint64_t>::max(),
                                          std::numeric_limits<std::size_t>::max()};

TEST(heaviest_first, holds_to_the_plain_sweep_on_every_class_from_any_known_total) {
    std::mt19937_64 random(4099);
    for (kind k : every_kind) {
        for (int round = 0; round < 60; ++round) {
            const auto n = static_cast<std::size_t>(pick(random, 1, 40));
            const instance in = class_instance(random, k, n, pick(random, 0, 1) == 0 ? 100 : 3000);
            item_storage storage;
            const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            const std::int64_t answer = expected - prepared.zero_weight_total;
            // Nothing known, the answer itself, just below it, and any
            // total in between.
            for (const std::int64_t known :
                 {std::int64_t{0}, answer, std::max<std::int64_t>(answer - 1, 0),
                  pick(random, 0, answer)}) {
                const heaviest_first_outcome outcome =
                    heaviest_first_best_total(prepared, known, no_limits);
                ASSERT_TRUE(outcome.total.has_value());
                ASSERT_EQ(*outcome.total + prepared.zero_weight_total, expected)
                    << kind_name(k) << ", round " << round << ", capacity " << in.capacity << ", "
                    << n << " items, known " << known;
                EXPECT_EQ(outcome.known, *outcome.total);
            }
        }
    }
}

TEST(heaviest_first, rounded_bound_drops_only_what_cannot_win) {
    // Groups of heavy items near C/2, C/4 and C/8 among light ones, every
    // weight a whole number of the rows' least unit (2^7), so that the
    // rounded rows lose nothing to the rounding and bound a run's items
    // exactly: from just below the answer, a bound one too low, or one that
    // misses an item still to come, loses the answer. Values near the
    // weights leave the linear bound little to drop, so the rows do it.
    std::mt19937_64 random(1741);
    constexpr std::int64_t unit = 128;
    for (int round = 0; round < 80; ++round) {
        const std::int64_t units = pick(random, 40, 600);
        instance in{static_cast<std::int32_t>(units * unit), {}, {}};
        const auto n = static_cast<std::size_t>(pick(random, 8, 48));
        for (std::size_t i = 0; i < n; ++i) {
            const int group = static_cast<int>(i % 4);
            const std::int64_t w =
                (group == 0 ? pick(random, 1, 4) : (units >> group) + pick(random, 0, 3)) * unit;
            in.weights.push_back(static_cast<std::int32_t>(w));
            in.values.push_back(static_cast<std::int32_t>(w + pick(random, -60, 60)));
        }
        item_storage storage;
        const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
        const std::int64_t answer =
            plain_sweep(in.capacity, in.values, in.weights) - prepared.zero_weight_total;
        for (const std::int64_t known : {std::int64_t{0}, std::max<std::int64_t>(answer - 1, 0)}) {
            const heaviest_first_outcome outcome =
                heaviest_first_best_total(prepared, known, no_limits);
            ASSERT_TRUE(outcome.total.has_value());
            EXPECT_EQ(*outcome.total, answer) << "round " << round << ", capacity " << in.capacity
                                              << ", " << n << " items, known " << known;
        }
    }
}

TEST(heaviest_first, match_every_subset_under_capacities_beyond_a_row) {
    // Groups near C/2^k among light items under capacities up to 2^31 - 1,
    // where the linear test's products are largest (near 2^62): few enough
    // items to try every subset.
    std::mt19937_64 random(40961);
    for (int round = 0; round < 40; ++round) {
        const std::int64_t capacity =
            pick(random, 0, 1) == 0 ? std::numeric_limits<std::int32_t>::max()
                                    : pick(random, std::int64_t{1} << 24, std::int64_t{1} << 30);
        instance in{static_cast<std::int32_t>(capacity), {}, {}};
        const auto n = static_cast<std::size_t>(pick(random, 12, 20));
        for (std::size_t i = 0; i < n; ++i) {
            const int group = static_cast<int>(i % 4);
            const std::int64_t w = group == 0 ? pick(random, 1, 100000)
                                              : (capacity >> group) + pick(random, 0, 100000);
            push_item(in, std::max<std::int64_t>(w + pick(random, -50000, 50000), 1), w);
        }
        item_storage storage;
        const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
        const std::int64_t answer = every_subset(in) - prepared.zero_weight_total;
        for (const std::int64_t known : {std::int64_t{0}, std::max<std::int64_t>(answer - 1, 0)}) {
            const heaviest_first_outcome outcome =
                heaviest_first_best_total(prepared, known, no_limits);
            ASSERT_TRUE(outcome.total.has_value());
            EXPECT_EQ(*outcome.total, answer)
                << "round " << round << ", capacity " << in.capacity << ", known " << known;
        }
    }
}

TEST(heaviest_first, answers_exactly_or_gives_up_with_a_floor_within_any_limits) {
    std::mt19937_64 random(613);
    int answered = 0;
    int gave_up = 0;
    for (int round = 0; round < 600; ++round) {
        const kind k = every_kind[pick(random, 0, std::size(every_kind) - 1)];
        const instance in = class_instance(random, k, static_cast<std::size_t>(pick(random, 2, 60)),
                                           pick(random, 0, 1) == 0 ? 300 : 30000);
        item_storage storage;
        const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
        const std::int64_t answer =
            plain_sweep(in.capacity, in.values, in.weights) - prepared.zero_weight_total;
        // No time at all, one round in ten: the clock is read before the
        // first merge, however little work the instance needs, so the try
        // gives up at once where there is an item to merge.
        const bool timeless = round % 10 == 0;
        heaviest_first_limits limits{static_cast<std::uint64_t>(pick(random, 0, 5000)),
                                     static_cast<std::size_t>(pick(random, 1, 400))};
        if (timeless) {
            limits.nanoseconds = 0;
        }
        const heaviest_first_outcome outcome = heaviest_first_best_total(prepared, 0, limits);
        EXPECT_LE(outcome.known, answer) << kind_name(k) << ", round " << round;
        EXPECT_FALSE(timeless && outcome.total && !prepared.values.empty())
            << kind_name(k) << ", round " << round;
        if (outcome.total) {
            EXPECT_EQ(*outcome.total, answer) << kind_name(k) << ", round " << round;
            ++answered;
        } else {
            ++gave_up;
        }
    }
    EXPECT_GT(answered, 50);
    EXPECT_GT(gave_up, 50);
}

TEST(heaviest_first, holds_ties_and_items_that_all_fit) {
    struct edge_case {
        const char* name;
        instance in;
    };
    const edge_case cases[] = {
        // Copies of one item: equal weights and totals at every merge.
        {"copies", {10, {5, 5, 5, 5, 5}, {3, 3, 3, 3, 3}}},
        // Equal weights, different values, and an item that fills the
        // capacity exactly.
        {"equal_weights", {9, {4, 7, 2, 9, 3}, {3, 3, 3, 9, 1}}},
        // The capacity exactly filled by the light items, not the heavy.
        {"light_fill", {12, {10, 4, 4, 4}, {7, 4, 4, 4}}},
        // Everything fits: the greedy solution is the answer at once.
        {"all_fit", {100, {3, 4, 5}, {10, 20, 30}}},
        // One item, too heavy to take with the other.
        {"one_of_two", {5, {6, 5}, {5, 4}}},
    };
    for (const edge_case& c : cases) {
        item_storage storage;
        const prepared_instance prepared =
            prepare(c.in.capacity, c.in.values, c.in.weights, storage);
        const heaviest_first_outcome outcome = heaviest_first_best_total(prepared, 0, no_limits);
        ASSERT_TRUE(outcome.total.has_value()) << c.name;
        EXPECT_EQ(*outcome.total + prepared.zero_weight_total,
                  plain_sweep(c.in.capacity, c.in.values, c.in.weights))
            << c.name;
    }
}

TEST(heaviest_first, hands_over_from_its_best_total_at_any_budget) {
    // The program's order where the steps would run: the steps' quick try,
    // the steps heaviest first, then the steps, the window and the dense
    // sweep from the best total the two found, at budgets from nothing to
    // enough, so that each of them answers somewhere.
    std::mt19937_64 random(8191);
    for (int round = 0; round < 400; ++round) {
        const kind k = every_kind[pick(random, 0, std::size(every_kind) - 1)];
        const instance in = class_instance(random, k, static_cast<std::size_t>(pick(random, 2, 50)),
                                           pick(random, 0, 1) == 0 ? 300 : 30000);
        // Time as well: none, a few microseconds to a millisecond, or no
        // limit, so that the later turns start with some of it left or none.
        const std::int64_t time_kind = pick(random, 0, 2);
        const steps_limits limits{
            static_cast<std::size_t>(pick(random, 0, 1) == 0 ? pick(random, 0, 64)
                                                             : pick(random, 0, 20000)),
            static_cast<std::size_t>(pick(random, 1, 4096)),
            time_kind == 0   ? 0
            : time_kind == 1 ? pick(random, 1000, 1000000)
                             : std::numeric_limits<std::int64_t>::max()};
        EXPECT_EQ(best_total_heaviest_first_within(limits, in.capacity, in.values, in.weights),
                  plain_sweep(in.capacity, in.values, in.weights))
            << kind_name(k) << ", round " << round;
    }
}

TEST(heaviest_first, answers_groups_in_the_programs_own_run) {
    // Groups of heavy items near C/2^k among light ones, under capacities
    // whose full row the steps would be tried on: the program's own run,
    // whichever way answers, against the plain sweep.
    std::mt19937_64 random(29);
    for (int round = 0; round < 20; ++round) {
        const instance in =
            class_instance(random, kind::groups, static_cast<std::size_t>(pick(random, 40, 120)),
                           pick(random, 10000, 40000));
        EXPECT_EQ(best_total(in.capacity, in.values, in.weights),
                  plain_sweep(in.capacity, in.values, in.weights))
            << "round " << round;
    }
}

}  // namespace
