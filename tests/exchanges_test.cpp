// The search by exchanges around the greedy set: whatever it returns must be
// the total of a feasible set, so never above the plain sweep's; what a
// single move reaches it must find; where only two exchanges together fill
// the capacity it must find them, and where a second pass from the set the
// first found is needed, it must make it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "steps/exchanges.hpp"
#include "steps/item_order.hpp"

namespace {

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

struct around_break {
    item_order order;
    break_point at;
};

around_break ordered(const std::vector<step_item>& items, std::int64_t capacity) {
    around_break a{{items, 0, 0, {}, {}, 0, 0}, {}};
    a.at = find_break(a.order, capacity);
    return a;
}

// The best total over the feasible sets that one move makes of the greedy
// set (an item after the break added, with or without one before it
// removed), found by trying every one.
std::int64_t best_single_move(const around_break& a, std::int64_t capacity) {
    const std::vector<step_item>& items = a.order.items;
    const std::int64_t room = capacity - a.at.weight_before;
    std::int64_t best = a.at.value_before;
    for (std::size_t in = a.at.index; in < items.size(); ++in) {
        if (items[in].weight <= room) {
            best = std::max(best, a.at.value_before + items[in].value);
        }
        for (std::size_t out = 0; out < a.at.index; ++out) {
            if (items[in].weight - items[out].weight <= room) {
                best = std::max(best, a.at.value_before + items[in].value - items[out].value);
            }
        }
    }
    return best;
}

TEST(exchanges, return_feasible_totals_and_every_single_move) {
    std::mt19937_64 random(77);
    for (int round = 0; round < 3000; ++round) {
        const auto n = static_cast<std::size_t>(pick(random, 2, 40));
        const std::int64_t range = pick(random, 1, 3) == 1 ? 20 : 1000;
        instance in{0, {}, {}};
        std::vector<step_item> items;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t w = pick(random, 1, range);
            // Uncorrelated, strongly correlated and subset-sum shapes.
            const std::int64_t v = round % 3 == 0   ? pick(random, 1, range)
                                   : round % 3 == 1 ? w + range / 10
                                                    : w;
            push_item(in, v, w);
            items.push_back({static_cast<std::int32_t>(v), static_cast<std::int32_t>(w)});
        }
        in.capacity = static_cast<std::int32_t>(
            std::max<std::int64_t>(1, total_weight(in) * pick(random, 1, 99) / 100));
        if (total_weight(in) <= in.capacity) {
            continue;
        }
        const std::int64_t optimum = plain_sweep(in.capacity, in.values, in.weights);
        const around_break a = ordered(items, in.capacity);
        const std::int64_t one_move = best_single_move(a, in.capacity);
        // From the greedy total, and from a better one, which the fixing
        // test then uses to leave items out.
        for (const std::int64_t best : {a.at.value_before, (a.at.value_before + optimum) / 2}) {
            for (const std::size_t sample : {std::size_t{255}, std::size_t{3}}) {
                // Without a limit, and within one that may stop any pass;
                // the first look at the items is always made.
                const auto limit = static_cast<std::size_t>(pick(random, 0, 2000));
                for (const std::size_t work_limit : {unlimited, limit}) {
                    std::size_t work = 0;
                    const std::int64_t got =
                        best_by_exchanges(a.order.items, a.at.index, in.capacity,
                                          a.at.weight_before, a.at.value_before, best, sample,
                                          static_cast<std::size_t>(round), work_limit, work);
                    ASSERT_GE(got, best) << "round " << round;
                    ASSERT_LE(got, optimum)
                        << "round " << round << ": no feasible set totals " << got;
                    if (sample >= n && work_limit == unlimited) {
                        ASSERT_GE(got, std::max(best, one_move)) << "round " << round;
                    }
                    ASSERT_GT(work, 0U);
                    ASSERT_LE(work, std::max(work_limit, n)) << "round " << round;
                }
            }
        }
    }
}

// Values are weights plus 10, so a fuller set of as many items is better.
struct reach_case {
    const char* name;
    std::vector<step_item> items;
    std::int64_t capacity;
    std::int64_t greedy_weight;
    std::int64_t best;
};

TEST(exchanges, reach_sets_beyond_one_exchange) {
    const reach_case cases[] = {
        // The greedy set {5, 40, 41} leaves a room of 10, which one exchange
        // fills to 6 at best (40 for 46) and two fill exactly (41 for 45
        // and 40 for 46, or 41 for 46 and 40 for 45).
        {"two exchanges together", {{15, 5}, {50, 40}, {51, 41}, {55, 45}, {56, 46}}, 96, 86, 126},
        // The greedy set {28, 29, 30} weighs 87 of 120; the best set, {36,
        // 41, 43}, fills it exactly and totals 150, three exchanges away:
        // no one or two moves reach it (148 at best), a second pass from
        // the set that the first found does.
        {"a second pass",
         {{38, 28}, {55, 45}, {46, 36}, {39, 29}, {51, 41}, {40, 30}, {53, 43}},
         120,
         87,
         150},
    };
    for (const reach_case& c : cases) {
        const around_break a = ordered(c.items, c.capacity);
        ASSERT_EQ(a.at.weight_before, c.greedy_weight) << c.name;
        std::size_t work = 0;
        EXPECT_EQ(best_by_exchanges(a.order.items, a.at.index, c.capacity, a.at.weight_before,
                                    a.at.value_before, a.at.value_before, 255, 0, unlimited, work),
                  c.best)
            << c.name;
    }
}

}  // namespace
