// The search by exchanges around the greedy set: whatever it returns must be
// the total of a feasible set; what a single move reaches it must find; and
// where only two exchanges together fill the capacity, it must find them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "random_instance.hpp"
#include "steps/exchanges.hpp"
#include "steps/item_order.hpp"

namespace {

struct around_break {
    item_order order;
    break_point at;
};

around_break ordered(const std::vector<step_item>& items, std::int64_t capacity) {
    around_break a{{items, 0, 0, {}, {}, 0, 0}, {}};
    a.at = find_break(a.order, capacity);
    return a;
}

// The best totals, over the feasible sets that one move (an item after the
// break added, with or without one before it removed) or two disjoint
// moves make of the greedy set, found by trying every one.
struct neighbours {
    std::int64_t one_move;
    std::int64_t two_moves;
};

neighbours every_neighbour(const around_break& a, std::int64_t capacity) {
    const std::vector<step_item>& items = a.order.items;
    const std::size_t n = items.size();
    struct move {
        std::int64_t weight;
        std::int64_t value;
        std::size_t in;
        std::size_t out;  // n: none
    };
    std::vector<move> moves;
    for (std::size_t in = a.at.index; in < n; ++in) {
        moves.push_back({items[in].weight, items[in].value, in, n});
        for (std::size_t out = 0; out < a.at.index; ++out) {
            moves.push_back({std::int64_t{items[in].weight} - items[out].weight,
                             std::int64_t{items[in].value} - items[out].value, in, out});
        }
    }
    const std::int64_t room = capacity - a.at.weight_before;
    neighbours best{a.at.value_before, a.at.value_before};
    for (std::size_t x = 0; x < moves.size(); ++x) {
        if (moves[x].weight <= room) {
            best.one_move = std::max(best.one_move, a.at.value_before + moves[x].value);
        }
        for (std::size_t y = x + 1; y < moves.size(); ++y) {
            const bool disjoint =
                moves[x].in != moves[y].in && (moves[x].out == n || moves[x].out != moves[y].out);
            if (disjoint && moves[x].weight + moves[y].weight <= room) {
                best.two_moves =
                    std::max(best.two_moves, a.at.value_before + moves[x].value + moves[y].value);
            }
        }
    }
    best.two_moves = std::max(best.two_moves, best.one_move);
    return best;
}

TEST(exchanges, return_feasible_totals_and_every_single_move) {
    std::mt19937_64 random(77);
    for (int round = 0; round < 3000; ++round) {
        const auto n = static_cast<std::size_t>(pick(random, 2, 24));
        const std::int64_t range = pick(random, 1, 3) == 1 ? 20 : 10000;
        std::vector<step_item> items;
        std::int64_t total_weight = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t w = pick(random, 1, range);
            // Uncorrelated, strongly correlated and subset-sum shapes.
            const std::int64_t v = round % 3 == 0   ? pick(random, 1, range)
                                   : round % 3 == 1 ? w + range / 10
                                                    : w;
            items.push_back({static_cast<std::int32_t>(v), static_cast<std::int32_t>(w)});
            total_weight += w;
        }
        const std::int64_t capacity =
            std::max<std::int64_t>(1, total_weight * pick(random, 1, 99) / 100);
        if (total_weight <= capacity) {
            continue;
        }
        const around_break a = ordered(items, capacity);
        const neighbours reach = every_neighbour(a, capacity);
        // From the greedy total, and from a better one, which the fixing
        // test then uses to leave items out.
        for (const std::int64_t best :
             {a.at.value_before, (a.at.value_before + reach.two_moves) / 2}) {
            for (const std::size_t sample : {std::size_t{255}, std::size_t{3}}) {
                std::size_t work = 0;
                const std::int64_t got = best_by_exchanges(
                    a.order.items, a.at.index, capacity, a.at.weight_before, a.at.value_before,
                    best, sample, static_cast<std::size_t>(round), work);
                ASSERT_GE(got, best) << "round " << round;
                ASSERT_LE(got, std::max(best, reach.two_moves))
                    << "round " << round << ": no feasible set of two moves totals " << got;
                if (sample >= n) {
                    ASSERT_GE(got, std::max(best, reach.one_move)) << "round " << round;
                }
                ASSERT_GT(work, 0U);
            }
        }
    }
}

TEST(exchanges, fill_the_capacity_by_two_exchanges_together) {
    // Values are weights plus 10: the greedy set {5, 40, 41} leaves a room
    // of 10, which one exchange fills to 6 at best (40 for 46) and two fill
    // exactly (41 for 45 and 40 for 46, or 41 for 46 and 40 for 45).
    const std::vector<step_item> items{{15, 5}, {50, 40}, {51, 41}, {55, 45}, {56, 46}};
    const std::int64_t capacity = 96;
    const around_break a = ordered(items, capacity);
    ASSERT_EQ(a.at.weight_before, 86);
    std::size_t work = 0;
    EXPECT_EQ(best_by_exchanges(a.order.items, a.at.index, capacity, a.at.weight_before,
                                a.at.value_before, a.at.value_before, 255, 0, work),
              126);
}

}  // namespace
