// The bound from the break item's row held to every subset of small
// instances of every class: no set totals more than it, and no set that
// beats a total changes an item its fixing decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "steps/cut_bound.hpp"
#include "steps/item_order.hpp"

namespace {

// The items of `in` that the step engine takes (a positive value, a weight
// in [1, capacity]), ordered around the break item as the engine orders
// them; false where they all fit.
struct ordered_instance {
    std::vector<step_item> items;
    break_point b;
};

bool order_around_break(const instance& in, ordered_instance& out) {
    item_order order{};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < in.values.size(); ++i) {
        if (in.values[i] > 0 && in.weights[i] >= 1 && in.weights[i] <= in.capacity) {
            order.items.push_back({in.values[i], in.weights[i]});
            total += in.weights[i];
        }
    }
    if (total <= in.capacity) {
        return false;
    }
    out.b = find_break(order, in.capacity);
    out.items = order.items;
    return true;
}

TEST(cut_bound, holds_every_set_and_fixes_only_what_no_better_set_changes) {
    std::mt19937_64 random(1717);
    std::size_t active = 0;
    for (kind k : every_kind) {
        for (int round = 0; round < 160; ++round) {
            const auto n = static_cast<std::size_t>(2 + round % 13);
            const std::int64_t range = std::int64_t{10} << (3 * (round % 5));
            const instance in =
                class_instance(random, k, n, k == kind::similar_weights ? 10 : range);
            ordered_instance o;
            if (!order_around_break(in, o)) {
                continue;
            }
            const cut_bound cut = make_cut_bound(o.items, o.b, in.capacity);
            ASSERT_LE(cut.highest, cut.linear);
            active += cut.active ? 1 : 0;
            const std::size_t m = o.items.size();
            std::vector<std::int64_t> change(m, 0);
            for (std::size_t j = 0; j < m; ++j) {
                change[j] = j == o.b.index ? 0 : cut_change(cut, o.items[j], j > o.b.index);
            }
            // Every feasible set, as the items it changes from the greedy
            // choice (the break item apart).
            std::int64_t best = 0;
            std::vector<std::pair<std::uint32_t, std::int64_t>> feasible;
            for (std::uint32_t set = 0; set < (std::uint32_t{1} << m); ++set) {
                std::int64_t weight = 0;
                std::int64_t total = 0;
                for (std::size_t j = 0; j < m; ++j) {
                    if ((set >> j & 1) != 0) {
                        weight += o.items[j].weight;
                        total += o.items[j].value;
                    }
                }
                if (weight > in.capacity) {
                    continue;
                }
                best = std::max(best, total);
                feasible.emplace_back(set, total);
                ASSERT_LE(total, cut.highest) << kind_name(k) << ", round " << round;
                if (!cut.active) {
                    continue;
                }
                for (std::size_t j = 0; j < m; ++j) {
                    if (j == o.b.index) {
                        continue;
                    }
                    const bool taken = (set >> j & 1) != 0;
                    const bool changed = taken == (j > o.b.index);
                    if (changed && change[j] <= 0) {
                        ASSERT_LE(total, cut.highest + change[j])
                            << kind_name(k) << ", round " << round << ", item " << j;
                    }
                    if (!changed && change[j] > 0) {
                        ASSERT_LE(total, cut.highest - change[j])
                            << kind_name(k) << ", round " << round << ", item " << j;
                    }
                }
            }
            // The fixing at totals to beat from just below the optimum down
            // to the greedy set's: every set above keeps what it fixes.
            for (const std::int64_t to_beat : {best - 1, best - 2, (best + o.b.value_before) / 2}) {
                for (std::size_t j = 0; j < m; ++j) {
                    const bool after = j > o.b.index;
                    const cut_choice fixed = j == o.b.index
                                                 ? cut_choice::open
                                                 : cut_fixing(cut, o.items[j], after, to_beat);
                    if (fixed == cut_choice::open) {
                        continue;
                    }
                    for (const auto& [set, total] : feasible) {
                        if (total > to_beat) {
                            const bool changed = ((set >> j & 1) != 0) == after;
                            ASSERT_EQ(changed, fixed == cut_choice::changed)
                                << kind_name(k) << ", round " << round << ", item " << j
                                << ", to beat " << to_beat;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(active, 1000U);
}

TEST(cut_bound, closes_most_of_the_linear_gap_on_circles) {
    // Values on a concave curve of the weight: the linear relaxation is
    // loose by a large share of an item, the bound by a small one. The
    // optimum from the plain sweep.
    std::mt19937_64 random(1718);
    for (int round = 0; round < 20; ++round) {
        instance in =
            class_instance(random, kind::circle, 60 + 7 * static_cast<std::size_t>(round), 2000);
        in.capacity = static_cast<std::int32_t>(total_weight(in) / 2);
        ordered_instance o;
        ASSERT_TRUE(order_around_break(in, o));
        const cut_bound cut = make_cut_bound(o.items, o.b, in.capacity);
        const std::int64_t best = plain_sweep(in.capacity, in.values, in.weights);
        ASSERT_GE(cut.highest, best);
        EXPECT_LE((cut.highest - best) * 4, cut.linear - best) << "round " << round;
    }
}

TEST(cut_bound, rests_where_the_greedy_set_fills_the_capacity) {
    // Nothing to cut: the greedy set fills the capacity, and is the optimum.
    const std::vector<step_item> items{{10, 4}, {9, 5}, {3, 3}};
    const break_point b{2, 9, 19};
    const cut_bound cut = make_cut_bound(items, b, 9);
    EXPECT_FALSE(cut.active);
    EXPECT_EQ(cut.highest, 19);
    EXPECT_EQ(cut_fixing(cut, items[0], false, 0), cut_choice::open);
}

}  // namespace
