// The row over totals: held to the plain sweep on every class, from every
// kind of known total, by every sweep version and schedule; planned only
// where it is the narrower row; and reached in the dense row's place and
// where the steps hand over.
#include "totals_row.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include "best_total.hpp"
#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "steps/steps.hpp"

namespace {

constexpr std::uint64_t any_width = std::numeric_limits<std::uint64_t>::max();

TEST(totals_row, holds_to_the_plain_sweep_on_every_class_from_any_known_total) {
    std::mt19937_64 random(3301);
    const std::span<const sweep_isa> isas = supported_isas();
    int swept = 0;
    for (kind k : every_kind) {
        for (int round = 0; round < 50; ++round) {
            const auto n = static_cast<std::size_t>(pick(random, 1, 40));
            const instance in = class_instance(random, k, n, pick(random, 0, 1) == 0 ? 100 : 3000);
            item_storage storage;
            const prepared_instance prepared = prepare(in.capacity, in.values, in.weights, storage);
            std::optional<totals_row_plan> plan = plan_totals_row(prepared, any_width);
            if (!plan) {
                continue;
            }
            // Its own entries, and any wider ones.
            plan->entry_bytes = std::max(plan->entry_bytes, std::size_t{1} << pick(random, 0, 2));
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            const std::int64_t answer = expected - prepared.zero_weight_total;
            // Nothing known, the answer itself, and just below it (totals
            // are multiples of the unit, so one less asks for the answer).
            for (const std::int64_t known :
                 {std::int64_t{0}, answer, std::max<std::int64_t>(answer - 1, 0),
                  pick(random, 0, answer)}) {
                const sweep_isa isa = isas[static_cast<std::size_t>(
                    pick(random, 0, static_cast<std::int64_t>(isas.size()) - 1))];
                const sweep_schedule schedule = every_schedule[pick(random, 0, 2)];
                ASSERT_EQ(totals_row_best_total(isa, schedule, prepared, *plan, known) +
                              prepared.zero_weight_total,
                          expected)
                    << kind_name(k) << ", round " << round << ", capacity " << in.capacity << ", "
                    << n << " items, known " << known << ", unit " << plan->unit << ", slope "
                    << plan->slope << ", top " << plan->top;
            }
            ++swept;
        }
    }
    EXPECT_GT(swept, 500);
}

struct plan_case {
    const char* name;
    instance in;
    std::int64_t unit;  // 0: no plan
    std::int64_t slope;
    std::int64_t top;
    std::size_t entry_bytes;
};

TEST(totals_row, is_planned_only_where_it_is_the_narrower_row) {
    const plan_case cases[] = {
        // Profit ceiling, v = 3 ceil(w / 3): gaps of 0 to 2, a third of
        // the entries. top = (capacity + gaps) / 3 = (20 + 5) / 3.
        {"profit_ceiling", {20, {9, 6, 12, 3}, {7, 6, 10, 2}}, 3, 3, 8, 1},
        // The widths at their edges, where the answer needs the largest
        // sum of gaps: a weight of 64 sets the slope to 64, the items of
        // weight 1 have gaps of 63 and, with a third of weight 63, the
        // gaps add up to 127, the most bytes hold. The answer, 3, is the
        // three light items, of gaps 127 in all.
        {"gaps_of_127", {128, {1, 1, 1, 1}, {64, 1, 1, 63}}, 1, 64, 3, 1},
        // Gaps of 64 and 64: 128 takes 16-bit entries. The answer, 2, is
        // the two light items alone (the heavy one with either is 66).
        {"gaps_of_128", {65, {1, 1, 1}, {65, 1, 1}}, 1, 65, 2, 2},
        // The same at the edge of 16-bit entries: 2 * 16384 = 32768.
        {"gaps_of_32767", {16384, {1, 1, 1, 1}, {16384, 1, 1, 16383}}, 1, 16384, 2, 2},
        {"gaps_of_32768", {16385, {1, 1, 1}, {16385, 1, 1}}, 1, 16385, 2, 4},
        // Values above their weights at a unit of 1: the slope is 1 and
        // the row as wide as the capacity and more.
        {"values_above_weights", {20, {9, 7, 13}, {7, 6, 10}}, 0, 0, 0, 0},
        // An item of one unit and a weight of 2^30 makes every other
        // item's gap beyond 2^30.
        {"gaps_too_large", {1 << 30, {1, 1000}, {1 << 30, 5}}, 0, 0, 0, 0},
        // Every item fits: no row at all.
        {"all_fit", {100, {30, 60}, {10, 20}}, 0, 0, 0, 0},
    };
    for (const plan_case& c : cases) {
        item_storage storage;
        const prepared_instance prepared =
            prepare(c.in.capacity, c.in.values, c.in.weights, storage);
        const std::optional<totals_row_plan> plan =
            plan_totals_row(prepared, static_cast<std::uint64_t>(c.in.capacity) + 1);
        if (c.unit == 0) {
            EXPECT_FALSE(plan.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(plan.has_value()) << c.name;
        EXPECT_EQ(plan->unit, c.unit) << c.name;
        EXPECT_EQ(plan->slope, c.slope) << c.name;
        EXPECT_EQ(plan->top, c.top) << c.name;
        EXPECT_EQ(plan->entry_bytes, c.entry_bytes) << c.name;
        for (const sweep_isa isa : supported_isas()) {
            EXPECT_EQ(totals_row_best_total(isa, sweep_schedule::chosen, prepared, *plan, 0),
                      plain_sweep(c.in.capacity, c.in.values, c.in.weights))
                << c.name << ", " << isa_name(isa);
        }
        // Not where the row it would stand in for is narrower still.
        EXPECT_FALSE(plan_totals_row(prepared, static_cast<std::uint64_t>(2 * c.top + 1)))
            << c.name;
    }
}

TEST(totals_row, answers_in_the_dense_rows_place) {
    // Small profit ceiling instances, whose full row costs too little for
    // the steps to be tried: the program's own choice is the dense row,
    // which the row over totals replaces. Items of weight 0 are added
    // beside it.
    std::mt19937_64 random(19);
    for (int round = 0; round < 60; ++round) {
        instance in = class_instance(random, kind::profit_ceiling,
                                     static_cast<std::size_t>(pick(random, 5, 40)),
                                     pick(random, 0, 1) == 0 ? 100 : 3000);
        if (round % 3 == 0) {
            push_item(in, 3 * pick(random, 1, 50), 0);
        }
        EXPECT_EQ(best_total(in.capacity, in.values, in.weights),
                  plain_sweep(in.capacity, in.values, in.weights))
            << "round " << round;
    }
}

TEST(totals_row, answers_where_the_steps_hand_over) {
    // Profit ceiling instances whose steps run out at once or soon: the
    // program's own hand-over takes the row over totals, from the best
    // total the steps found, which is often the optimum itself (then the
    // row proves that nothing beats it).
    std::mt19937_64 random(77);
    for (int round = 0; round < 200; ++round) {
        const instance in = class_instance(random, kind::profit_ceiling,
                                           static_cast<std::size_t>(pick(random, 5, 40)), 3000);
        const steps_limits limits{
            static_cast<std::size_t>(round % 2 == 0 ? 0 : pick(random, 1, 3000)), 4096};
        EXPECT_EQ(best_total_within(limits, in.capacity, in.values, in.weights),
                  plain_sweep(in.capacity, in.values, in.weights))
            << "round " << round;
    }
}

}  // namespace
