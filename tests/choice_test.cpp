// The choice of how the row is kept and how wide its entries are, and the
// bound it rests on, against the linear relaxation computed by sorting.
#include "choice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "bits/bits.hpp"
#include "random_instance.hpp"

namespace {

constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();

// The linear relaxation, rounded down: the items by value per unit of
// weight, best first, and the fraction of the first that does not fit.
std::int64_t sorted_relaxation(const prepared_instance& p, std::int64_t capacity) {
    std::vector<std::size_t> order(p.values.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
        order[j] = j;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::int64_t{p.values[a]} * p.weights[b] > std::int64_t{p.values[b]} * p.weights[a];
    });
    std::int64_t room = capacity;
    std::int64_t total = 0;
    for (const std::size_t j : order) {
        if (p.weights[j] > room) {
            return total + std::int64_t{p.values[j]} * room / p.weights[j];
        }
        room -= p.weights[j];
        total += p.values[j];
    }
    return total;
}

TEST(relaxation_bound, is_the_linear_bound_within_its_stated_slack) {
    // Above the linear bound by at most max(capacity, total weight) / 2^32,
    // under 1 here, before both are rounded down: so by 1 at the most.
    std::mt19937_64 random(7);
    for (int round = 0; round < 3000; ++round) {
        instance in{0, {}, {}};
        const std::int64_t n = pick(random, 0, 30);
        const std::int64_t largest = pick(random, 0, 1) == 0 ? 100 : max32;
        for (std::int64_t i = 0; i < n; ++i) {
            push_item(in, pick(random, 1, largest), pick(random, 1, pick(random, 1, 100000)));
        }
        in.capacity = static_cast<std::int32_t>(pick(random, 0, total_weight(in) + 10));
        item_storage storage;
        const prepared_instance p = prepare(in.capacity, in.values, in.weights, storage);
        const std::int64_t capacity = std::min<std::int64_t>(p.capacity, p.total_weight);
        const std::int64_t linear = sorted_relaxation(p, capacity);
        const std::int64_t bound = relaxation_bound(p, capacity);
        ASSERT_GE(bound, linear) << "round " << round;
        ASSERT_LE(bound, linear + 1) << "round " << round;
    }
}

struct width_case {
    const char* name;
    instance items;
    bool narrow;
};

void PrintTo(const width_case& c, std::ostream* out) {
    *out << c.name;
}

class width_cases : public testing::TestWithParam<width_case> {};

TEST_P(width_cases, allow_32_bit_entries_exactly_where_no_total_can_pass_2_to_the_31) {
    const width_case& c = GetParam();
    item_storage storage;
    const prepared_instance p = prepare(c.items.capacity, c.items.values, c.items.weights, storage);
    EXPECT_EQ(totals_fit_narrow(p), c.narrow);
    EXPECT_EQ(choose_row(p).narrow_entries, c.narrow);
    // A row of a few entries never pays for ordering items.
    EXPECT_NE(choose_row(p).keeping, row_keeping::steps);
}

INSTANTIATE_TEST_SUITE_P(
    cases, width_cases,
    testing::Values(
        width_case{"sum_is_largest_narrow", {2, {max32 - 1, 1}, {1, 1}}, true},
        width_case{"sum_one_past", {2, {max32 - 1, 2}, {1, 1}}, false},
        width_case{"relaxation_exactly_largest", {2, {max32, max32}, {2, 2}}, true},
        width_case{"relaxation_one_past", {3, {max32, max32}, {2, 2}}, false},
        width_case{"fraction_rounds_down_to_fit", {10, {2000000000, 2000000000}, {10, 10}}, true},
        width_case{"weight_zero_never_counts", {0, {max32, max32}, {0, 0}}, true},
        width_case{"items_that_cannot_fit_never_count", {5, {max32, max32, 1}, {6, 6, 1}}, true}),
    [](const testing::TestParamInfo<width_case>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// The dense sweep's cost as its plan trims it, against a count of the
// entries each item updates in the plain sweep over the same row.
TEST(choice, counts_the_updates_of_the_trimmed_dense_sweep) {
    std::mt19937_64 random(12);
    for (int round = 0; round < 200; ++round) {
        instance in{static_cast<std::int32_t>(random() % 3000), {}, {}};
        for (std::size_t i = 0; i < 1 + random() % 30; ++i) {
            in.values.push_back(static_cast<std::int32_t>(1 + random() % 100));
            in.weights.push_back(static_cast<std::int32_t>(1 + random() % 400));
        }
        item_storage storage;
        const prepared_instance p = prepare(in.capacity, in.values, in.weights, storage);
        const std::int64_t updates = dense_updates(p, row_counting::taken);
        // Never more than the untrimmed sweep over the same row, and at
        // least one update for every item.
        const std::int64_t last = std::min<std::int64_t>(p.capacity, p.total_weight);
        std::int64_t untrimmed = 0;
        for (std::int32_t w : p.weights) {
            untrimmed += last - w + 1;
        }
        ASSERT_LE(updates, untrimmed);
        ASSERT_GE(updates, static_cast<std::int64_t>(p.values.size()));
    }
}

TEST(choice, keeps_steps_where_the_dense_sweep_is_costly_and_within_its_memory) {
    // 2,000 items of weights up to 10^6: a dense row of half a billion
    // entries. And 40 items of capacity 1,000: a few thousand updates.
    std::mt19937_64 random(3);
    instance large{0, {}, {}};
    std::int64_t total_weight = 0;
    for (int i = 0; i < 2000; ++i) {
        large.values.push_back(static_cast<std::int32_t>(1 + random() % 1000000));
        large.weights.push_back(static_cast<std::int32_t>(1 + random() % 1000000));
        total_weight += large.weights.back();
    }
    large.capacity = static_cast<std::int32_t>(total_weight / 2);
    item_storage storage;
    const prepared_instance p = prepare(large.capacity, large.values, large.weights, storage);
    const row_choice choice = choose_row(p);
    EXPECT_EQ(choice.keeping, row_keeping::steps);
    const std::uint64_t row_bytes =
        (static_cast<std::uint64_t>(large.capacity) + 1) * (choice.narrow_entries ? 4 : 8);
    // Three lists of steps of 24 bytes (two, and one while it grows) and
    // the items stay within the dense row.
    EXPECT_LE(choice.limits.steps * 72 + 24 * p.values.size(), row_bytes);
    // The budget is a small share of the dense sweep's updates.
    EXPECT_GT(choice.limits.work, 0u);
    EXPECT_LE(choice.limits.work,
              static_cast<std::uint64_t>(dense_updates(p, row_counting::taken) / 20));

    EXPECT_EQ(choice.full, row_keeping::dense);
    // Its items, of half a million on average, sweep its row one at a
    // time, from memory.
    EXPECT_TRUE(choice.full_streams);
    EXPECT_EQ(choice.full_swept_bytes, row_bytes);
    // Items of 500 on average, under half of their weight, sweep the row
    // in tiles: its size says nothing of their pace.
    instance light = large;
    std::int64_t light_weight = 0;
    for (std::int32_t& w : light.weights) {
        w = 1 + w % 1000;
        light_weight += w;
    }
    light.capacity = static_cast<std::int32_t>(light_weight / 2);
    item_storage light_storage;
    const row_choice light_choice =
        choose_row(prepare(light.capacity, light.values, light.weights, light_storage));
    EXPECT_EQ(light_choice.keeping, row_keeping::steps);
    EXPECT_FALSE(light_choice.full_streams);
    EXPECT_EQ(light_choice.full_swept_bytes, 0u);

    // A few hundred updates: no steps. Items of one rate keep bits.
    const instance small{100, {7, 8, 9}, {50, 60, 70}};
    const instance one_rate_small{20, {14, 16, 18}, {7, 8, 9}};
    item_storage small_storage;
    EXPECT_EQ(
        choose_row(prepare(small.capacity, small.values, small.weights, small_storage)).keeping,
        row_keeping::dense);
    EXPECT_EQ(choose_row(prepare(one_rate_small.capacity, one_rate_small.values,
                                 one_rate_small.weights, small_storage))
                  .keeping,
              row_keeping::bits);

    // Many light items under a small capacity: costly to sweep, but the
    // items alone would take more memory than the whole row.
    instance many{50, {}, {}};
    for (int i = 0; i < 400000; ++i) {
        push_item(many, 1 + i % 97, 1 + i % 40);
    }
    item_storage many_storage;
    const prepared_instance many_prepared =
        prepare(many.capacity, many.values, many.weights, many_storage);
    ASSERT_GE(dense_updates(many_prepared, row_counting::taken), std::int64_t{1} << 22);
    EXPECT_EQ(choose_row(many_prepared).keeping, row_keeping::dense);

    // The large one as a subset sum: steps first, bits where they run out.
    instance sums = large;
    sums.values = sums.weights;
    item_storage sums_storage;
    const row_choice sums_choice =
        choose_row(prepare(sums.capacity, sums.values, sums.weights, sums_storage));
    EXPECT_EQ(sums_choice.keeping, row_keeping::steps);
    EXPECT_EQ(sums_choice.full, row_keeping::bits);
    EXPECT_LT(sums_choice.limits.work, choice.limits.work);
    // Within the memory of the bits that take over.
    EXPECT_LE(sums_choice.limits.steps * 72 + 24 * p.values.size(),
              (static_cast<std::uint64_t>(sums.capacity) / 64 + 1) * 8);
    EXPECT_GT(sums_choice.full_work, 0);
}

}  // namespace

namespace {

row_choice choice_for(const instance& in, item_storage& storage) {
    return choose_row(prepare(in.capacity, in.values, in.weights, storage));
}

// The instances whose answer needs little where the capacity is large:
// each is kept the way that touches least, within the memory of the row
// that would take over.
TEST(choice, keeps_no_row_wider_than_the_answer_needs) {
    item_storage storage;
    // Every item fits, however large the capacity: no row.
    const instance all_fit{max32, {5, 6, 7}, {700000000, 700000000, 700000000}};
    EXPECT_EQ(choice_for(all_fit, storage).keeping, row_keeping::none);

    // 8,000 items under their total weight less 1,000: the dense row counts
    // the weight left out, 1,001 entries and their margin of zeros.
    std::mt19937_64 random(16);
    instance nearly{0, {}, {}};
    for (int i = 0; i < 8000; ++i) {
        push_item(nearly, pick(random, 1, 400000), pick(random, 1, 400000));
    }
    nearly.capacity = static_cast<std::int32_t>(total_weight(nearly) - 1000);
    const prepared_instance p = prepare(nearly.capacity, nearly.values, nearly.weights, storage);
    const row_choice left = choose_row(p);
    EXPECT_EQ(left.keeping, row_keeping::dense);
    EXPECT_EQ(left.counting, row_counting::left_out);
    EXPECT_EQ(dense_entries(p, row_counting::left_out), 2002u);
    // Its updates are those of the narrow row: at most 1,001 an item.
    EXPECT_LE(dense_updates(p, row_counting::left_out), 8000 * 1001);

    // Two items under the largest capacity: the steps list their subsets,
    // unlimited, where either dense row would take 2^31 entries.
    const instance two{max32, {5, 7}, {2147483000, 2147483001}};
    const row_choice few = choice_for(two, storage);
    EXPECT_EQ(few.keeping, row_keeping::steps);
    EXPECT_EQ(few.limits.work, std::numeric_limits<std::size_t>::max());
    EXPECT_GE(few.limits.steps, 4u);

    // Items of one rate whose bits would shift 2^31 / 64 words for every
    // item, but that nearly all fit: the narrow dense row costs less.
    instance one_rate{0, {}, {}};
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t w = pick(random, 1, 200000);
        push_item(one_rate, 3 * w, w);
    }
    one_rate.capacity = static_cast<std::int32_t>(total_weight(one_rate) - 100);
    const row_choice rate = choice_for(one_rate, storage);
    EXPECT_EQ(rate.full, row_keeping::dense);
    EXPECT_EQ(rate.counting, row_counting::left_out);
}

TEST(choice, prices_the_bits_by_the_words_they_shift) {
    // Each item shifts the words from its own weight's up to the weight
    // reached's, at most the capacity's: words 1..1, 1..3, 1..4 and 2..5.
    const std::vector<std::int32_t> weights = {100, 120, 64, 130};
    EXPECT_EQ(bits_words_shifted(350, weights), 1 + 3 + 4 + 4);
    EXPECT_EQ(bits_row_bytes(350), 6u * 8);
    EXPECT_EQ(bits_row_bytes(300), 5u * 8);
    // Counting the weight left out, the row ends at 414 - 350 + 130 - 1.
    EXPECT_EQ(bits_counting(350, 414, 130), row_counting::left_out);
    EXPECT_EQ(bits_last(row_counting::left_out, 350, 414, 130), 193);
    EXPECT_EQ(bits_counting(350, 300, 130), row_counting::taken);
    EXPECT_EQ(bits_counting(200, 414, 130), row_counting::taken);
}

}  // namespace
