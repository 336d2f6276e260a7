// The row kept as its steps, held to the plain downward sweep (and, where
// the capacity is too large for it, to every subset) on the classes of
// instances of the literature and on awkward shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "best_total.hpp"
#include "bits/bits.hpp"
#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "steps/item_order.hpp"
#include "steps/steps.hpp"

namespace {

constexpr steps_limits unlimited{std::numeric_limits<std::size_t>::max(),
                                 std::numeric_limits<std::size_t>::max()};

// The engine's answer for any instance: it takes the items that can change
// the table, weight 0 apart, as the program gives them.
steps_outcome steps_answer(const instance& in, steps_limits limits = unlimited) {
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
    std::int64_t weightless = 0;
    for (std::size_t i = 0; i < in.values.size(); ++i) {
        if (in.values[i] > 0 && in.weights[i] <= in.capacity) {
            if (in.weights[i] == 0) {
                weightless += in.values[i];
            } else {
                values.push_back(in.values[i]);
                weights.push_back(in.weights[i]);
            }
        }
    }
    steps_outcome outcome = steps_best_total(in.capacity, values, weights, limits);
    outcome.total += weightless;
    return outcome;
}

TEST(steps, match_the_plain_sweep_on_every_class) {
    std::mt19937_64 random(2026);
    for (kind k : every_kind) {
        for (int round = 0; round < 300; ++round) {
            const auto n = static_cast<std::size_t>(round % 3 == 0 ? round % 7 : 5 + round % 60);
            const std::int64_t range = std::int64_t{10} << (3 * (round % 4));
            instance in = class_instance(random, k, n, k == kind::similar_weights ? 10 : range);
            const steps_outcome got = steps_answer(in);
            ASSERT_TRUE(got.solved);
            ASSERT_EQ(got.total, plain_sweep(in.capacity, in.values, in.weights))
                << kind_name(k) << ", round " << round << ", capacity " << in.capacity << ", " << n
                << " items";
        }
    }
}

TEST(steps, match_the_plain_sweep_when_pricing_the_count_at_once) {
    // Pricing the count of items (and splitting the sets by it, searching
    // each kind with floors below its largest total, fixing items by
    // reduced cost, nesting) forced on small instances from the first step
    // on, at every limit: either the plain sweep's answer or a give-up.
    std::mt19937_64 random(2027);
    const steps_limits at_once{unlimited.work, unlimited.steps, unlimited.nanoseconds, 1, 0};
    for (kind k : every_kind) {
        for (int round = 0; round < 400; ++round) {
            const auto n = static_cast<std::size_t>(3 + round % 40);
            const std::int64_t range = std::int64_t{10} << (3 * (round % 4));
            instance in = class_instance(random, k, n, k == kind::similar_weights ? 10 : range);
            if (round % 5 == 4) {
                // Every item twice: items done out of order stand for one
                // copy only.
                const instance once = in;
                for (std::size_t i = 0; i < once.values.size(); ++i) {
                    push_item(in, once.values[i], once.weights[i]);
                }
                in.capacity = static_cast<std::int32_t>(
                    std::min<std::int64_t>(std::int64_t{in.capacity} * 2, 2147483647));
            }
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            for (const std::size_t priced_row : {std::size_t{1}, std::size_t{16}}) {
                steps_limits limits = at_once;
                limits.priced_row = priced_row;
                const steps_outcome got = steps_answer(in, limits);
                ASSERT_TRUE(got.solved);
                ASSERT_EQ(got.total, expected)
                    << kind_name(k) << ", round " << round << ", capacity " << in.capacity << ", "
                    << n << " items, priced at " << priced_row;
            }
            for (const std::size_t budget : {std::size_t{300}, std::size_t{3000}}) {
                steps_limits limits = at_once;
                limits.work = budget;
                const steps_outcome got = steps_answer(in, limits);
                if (got.solved) {
                    ASSERT_EQ(got.total, expected) << kind_name(k) << ", round " << round;
                }
            }
        }
    }
}

TEST(steps, tell_equal_items_on_either_side_of_the_break_apart) {
    // Rates 1, 2 and 3, each item twice, the break among the items of rate
    // 3: two of them are done out of order as items to remove, while their
    // equal copies lie past the break, to be added. A copy past the break
    // must not pass for one done out of order.
    const std::vector<std::pair<std::int32_t, std::int32_t>> items = {
        {690, 345},   {716, 358},  {2510, 1255}, {552, 184},   {966, 483},  {2366, 1183},
        {603, 603},   {134, 67},   {1009, 1009}, {1219, 1219}, {822, 411},  {419, 419},
        {3204, 1068}, {522, 174},  {84, 42},     {3252, 1084}, {1092, 546}, {1236, 412},
        {2613, 871},  {1482, 741}, {730, 365},   {1078, 539}};
    instance in{2648, {}, {}};
    for (int copy = 0; copy < 2; ++copy) {
        for (const auto& [v, w] : items) {
            push_item(in, v, w);
        }
    }
    const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
    for (const std::size_t priced_row : {std::size_t{1}, std::size_t{16}}) {
        const steps_outcome got = steps_answer(
            in, {unlimited.work, unlimited.steps, unlimited.nanoseconds, priced_row, 0});
        ASSERT_TRUE(got.solved);
        EXPECT_EQ(got.total, expected) << "priced at " << priced_row;
    }
}

TEST(steps, match_every_subset_at_capacities_beyond_a_row) {
    // Heavy items, capacities up to 2^31 - 1 and totals beyond 2^31.
    std::mt19937_64 random(31);
    for (int round = 0; round < 400; ++round) {
        instance in{0, {}, {}};
        const auto n = static_cast<std::size_t>(pick(random, 1, 16));
        std::int64_t total_weight = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t w = pick(random, 1, round % 2 == 0 ? 2147483647 : 100000000);
            in.weights.push_back(static_cast<std::int32_t>(w));
            in.values.push_back(static_cast<std::int32_t>(
                round % 3 == 0 ? 2147483647 - pick(random, 0, 3) : pick(random, 1, 2147483647)));
            total_weight += w;
        }
        in.capacity = static_cast<std::int32_t>(
            round % 5 == 0 ? 2147483647 : std::min<std::int64_t>(total_weight / 2, 2147483647));
        const steps_outcome got = steps_answer(in);
        ASSERT_TRUE(got.solved);
        ASSERT_EQ(got.total, every_subset(in)) << "round " << round;
    }
}

TEST(steps, answer_awkward_shapes) {
    const std::vector<std::pair<instance, std::int64_t>> cases = {
        {{0, {5, 6}, {1, 0}}, 6},
        {{4, {9}, {4}}, 9},
        {{3, {9}, {4}}, 0},
        {{10, {-5}, {1}}, 0},
        {{0, {7, -4}, {0, 0}}, 7},
        {{10, {5}, {3}}, 5},
        {{5, {4, 5, 3}, {2, 3, 1}}, 9},
        {{5, {3, 5, 4}, {1, 3, 2}}, 9},
        {{7, {}, {}}, 0},
        // All items fit.
        {{100, {1, 2, 3}, {10, 20, 30}}, 6},
        // Equal rates, the optimum needs the break item left out.
        {{10, {6, 6, 10}, {6, 6, 10}}, 10},
        {{10, {3, 3, 3, 3, 10}, {3, 3, 3, 3, 10}}, 10},
        // The most efficient item is not in the optimum.
        {{10, {12, 10, 10}, {6, 5, 5}}, 20},
        {{2, {2147483647, 2147483647}, {1, 1}}, 4294967294},
        {{2147483647, {2147483647, 2147483647, 5}, {2147483647, 2147483646, 1}}, 2147483652},
    };
    for (const auto& [in, expected] : cases) {
        const steps_outcome got = steps_answer(in);
        ASSERT_TRUE(got.solved);
        EXPECT_EQ(got.total, expected) << "capacity " << in.capacity;
    }
}

TEST(steps, either_answer_exactly_or_give_up_at_any_limit) {
    std::mt19937_64 random(77);
    for (kind k : every_kind) {
        for (int round = 0; round < 40; ++round) {
            const instance in =
                class_instance(random, k, 40, k == kind::similar_weights ? 10 : 1000);
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            for (std::size_t budget : {std::size_t{0}, std::size_t{10}, std::size_t{100},
                                       std::size_t{1000}, std::size_t{100000}}) {
                for (std::size_t steps : {std::size_t{1}, std::size_t{8}, std::size_t{64},
                                          std::numeric_limits<std::size_t>::max()}) {
                    const steps_outcome got = steps_answer(in, {budget, steps});
                    if (got.solved) {
                        ASSERT_EQ(got.total, expected) << kind_name(k) << ", round " << round;
                    } else {
                        // Given up near the budget: no merge or search
                        // starts beyond it; finding the break item and the
                        // ordering of an interval may overrun it.
                        ASSERT_LE(got.work, budget + 16 * in.values.size() + 64)
                            << kind_name(k) << ", round " << round;
                    }
                }
            }
        }
    }
}

TEST(steps, keep_to_their_time) {
    // Out of time before any merge, the engine gives up once it first reads
    // the clock, after a few hundred units of work; with time to spare it
    // answers as without a limit, and in between it does either, exactly.
    std::mt19937_64 random(1111);
    for (kind k : every_kind) {
        for (int round = 0; round < 4; ++round) {
            const instance in =
                class_instance(random, k, 200, k == kind::similar_weights ? 10 : 3000);
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            const steps_outcome free = steps_answer(in);
            ASSERT_TRUE(free.solved);
            const steps_limits no_time{unlimited.work, unlimited.steps, 0};
            const steps_outcome timed_out = steps_answer(in, no_time);
            if (free.work > 2048 + 16 * in.values.size()) {
                ASSERT_FALSE(timed_out.solved) << kind_name(k) << ", round " << round;
            }
            for (const std::int64_t nanoseconds : {std::int64_t{0}, std::int64_t{20000},
                                                   std::int64_t{1000000}, std::int64_t{1} << 40}) {
                const steps_outcome got =
                    steps_answer(in, {unlimited.work, unlimited.steps, nanoseconds});
                if (got.solved) {
                    ASSERT_EQ(got.total, expected) << kind_name(k) << ", round " << round;
                }
                ASSERT_EQ(best_total_within({unlimited.work, unlimited.steps, nanoseconds},
                                            in.capacity, in.values, in.weights),
                          expected)
                    << kind_name(k) << ", round " << round << ", " << nanoseconds << " ns";
            }
            const steps_outcome ample =
                steps_answer(in, {unlimited.work, unlimited.steps, std::int64_t{1} << 50});
            ASSERT_TRUE(ample.solved);
        }
    }
}

TEST(steps, order_items_around_the_break_item) {
    // After the break is found and every interval sorted in, the items are
    // in order of efficiency, the break item is the first that no longer
    // fits, and nothing was lost or made up.
    std::mt19937_64 random(5);
    for (int round = 0; round < 200; ++round) {
        const auto n = static_cast<std::size_t>(2 + round % 300);
        item_order order{{}, 0, 0, {}, {}, 0, 1};
        std::int64_t total_weight = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto w = static_cast<std::int32_t>(1 + random() % (round % 2 == 0 ? 5 : 1000));
            const auto v = static_cast<std::int32_t>(1 + random() % (round % 3 == 0 ? 3 : 1000));
            order.items.push_back({v, w});
            total_weight += w;
        }
        std::vector<step_item> given = order.items;
        const std::int64_t capacity = total_weight * (1 + round % 99) / 100;
        const break_point b = find_break(order, capacity);
        ASSERT_LE(order.sorted_low, b.index);
        ASSERT_LT(b.index, order.sorted_high);
        while (sort_next_right(order)) {
        }
        while (sort_next_left(order)) {
        }
        ASSERT_EQ(order.sorted_low, 0u);
        ASSERT_EQ(order.sorted_high, n);
        for (std::size_t i = 1; i < n; ++i) {
            ASSERT_FALSE(more_efficient(order.items[i], order.items[i - 1])) << "round " << round;
        }
        std::int64_t weight = 0;
        std::int64_t value = 0;
        for (std::size_t i = 0; i < b.index; ++i) {
            weight += order.items[i].weight;
            value += order.items[i].value;
        }
        ASSERT_EQ(weight, b.weight_before);
        ASSERT_EQ(value, b.value_before);
        ASSERT_LE(weight, capacity);
        ASSERT_GT(weight + order.items[b.index].weight, capacity);
        auto key = [](step_item a, step_item c) {
            return a.value != c.value ? a.value < c.value : a.weight < c.weight;
        };
        std::sort(given.begin(), given.end(), key);
        std::vector<step_item> kept = order.items;
        std::sort(kept.begin(), kept.end(), key);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(kept[i].value, given[i].value);
            ASSERT_EQ(kept[i].weight, given[i].weight);
        }
    }
}

}  // namespace

namespace {

TEST(steps, solve_easy_classes_with_little_work) {
    // Bounds and fixed items keep the row short where items differ in
    // efficiency: a few dozen steps per item at most, the ordering
    // included. An engine that bounds or fixes less still answers, but
    // not within this.
    std::mt19937_64 random(8);
    for (kind k : {kind::uncorrelated, kind::weakly, kind::similar_weights}) {
        for (int round = 0; round < 20; ++round) {
            const instance in =
                class_instance(random, k, 2000, k == kind::similar_weights ? 10 : 100000);
            const steps_outcome got = steps_answer(in);
            const std::size_t most = (k == kind::similar_weights ? 150 : 40) * in.values.size();
            ASSERT_TRUE(got.solved);
            EXPECT_LE(got.work, most) << kind_name(k) << ", round " << round;
        }
    }
}

}  // namespace

namespace {

TEST(steps, hand_over_to_the_dense_sweep_at_any_budget) {
    // Wherever the limits run out, from before the first merge to never,
    // the dense sweep takes over and the answer is the plain sweep's.
    std::mt19937_64 random(404);
    for (kind k : every_kind) {
        for (int round = 0; round < 12; ++round) {
            const instance in = class_instance(random, k, 10 + static_cast<std::size_t>(round) * 7,
                                               k == kind::similar_weights ? 10 : 1000);
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            for (std::size_t work = 0; work < 100000; work = work * 3 + 1) {
                for (std::size_t steps : {std::size_t{1}, std::size_t{16}, std::size_t{1} << 40}) {
                    ASSERT_EQ(best_total_within({work, steps}, in.capacity, in.values, in.weights),
                              expected)
                        << kind_name(k) << ", round " << round << ", work " << work;
                }
            }
        }
    }
}

}  // namespace

namespace {

// Instances whose items all have one rate: subset sums, and values a whole
// or a fractional multiple of the weight; weights across word boundaries
// and whole words, capacities on both sides of them.
TEST(bits, match_the_plain_sweep_where_every_item_has_one_rate) {
    std::mt19937_64 random(64);
    for (int round = 0; round < 3000; ++round) {
        instance in{0, {}, {}};
        const std::int64_t numerator = pick(random, 1, 3);
        const std::int64_t denominator = round % 3 == 0 ? 2 : 1;
        const std::int64_t heaviest = std::int64_t{1} << pick(random, 1, 12);
        const auto n = static_cast<std::size_t>(pick(random, 1, 30));
        for (std::size_t i = 0; i < n; ++i) {
            std::int64_t w = round % 7 == 0 ? 64 * pick(random, 1, 5) : pick(random, 1, heaviest);
            w = (w + denominator - 1) / denominator * denominator;
            push_item(in, w * numerator / denominator, w);
        }
        // Capacities around whole words, a little short of the total weight
        // (a row of the weight left out of a few words), or anywhere.
        in.capacity = static_cast<std::int32_t>(
            round % 5 == 0   ? 64 * pick(random, 0, 40) + pick(random, -1, 1)
            : round % 5 == 1 ? total_weight(in) - pick(random, 0, 200)
                             : pick(random, 1, total_weight(in)));
        in.capacity = std::max(in.capacity, 1);
        std::vector<std::int32_t> values;
        std::vector<std::int32_t> weights;
        for (std::size_t i = 0; i < n; ++i) {
            if (in.weights[i] <= in.capacity) {
                values.push_back(in.values[i]);
                weights.push_back(in.weights[i]);
            }
        }
        ASSERT_TRUE(one_rate(values, weights));
        for (const row_counting counting : {row_counting::taken, row_counting::left_out}) {
            ASSERT_EQ(bits_best_total(in.capacity, values, weights, counting),
                      plain_sweep(in.capacity, in.values, in.weights))
                << "round " << round << ", capacity " << in.capacity << ", " << n << " items, "
                << (counting == row_counting::taken ? "taken" : "left out");
        }
    }
}

TEST(bits, tell_one_rate_from_two) {
    const std::vector<std::int32_t> none;
    EXPECT_TRUE(one_rate(none, none));
    EXPECT_TRUE(one_rate(std::vector<std::int32_t>{6, 9, 3}, std::vector<std::int32_t>{4, 6, 2}));
    EXPECT_FALSE(one_rate(std::vector<std::int32_t>{6, 9, 4}, std::vector<std::int32_t>{4, 6, 2}));
    EXPECT_FALSE(one_rate(std::vector<std::int32_t>{2147483647, 2147483646},
                          std::vector<std::int32_t>{2147483647, 2147483646 - 1}));
}

}  // namespace

namespace {

TEST(steps, solve_circles_by_levels_below_the_cut) {
    // Values on a concave curve of the weight, half the weight fitting:
    // the linear relaxation is loose by a large share of an item, so
    // without the bound of the break item's row most items near the break
    // stay open and the row grows long. With it, each level leaves a few.
    std::mt19937_64 random(1719);
    for (int round = 0; round < 12; ++round) {
        instance in =
            class_instance(random, kind::circle, 100 + 25 * static_cast<std::size_t>(round), 10000);
        in.capacity = static_cast<std::int32_t>(total_weight(in) / 2);
        const steps_outcome got = steps_answer(in);
        ASSERT_TRUE(got.solved);
        ASSERT_EQ(got.total, plain_sweep(in.capacity, in.values, in.weights)) << "round " << round;
        // Without the levels: up to 13,000 units an item here.
        EXPECT_LE(got.work, 400 * in.values.size()) << "round " << round;
    }
}

}  // namespace
