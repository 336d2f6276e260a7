// The row kept as a window, held to the plain downward sweep on the classes
// of the literature, with every kind of known total a caller may give it,
// on every version of the kernel and every schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "best_total.hpp"
#include "class_instance.hpp"
#include "plain_sweep.hpp"
#include "random_instance.hpp"
#include "window/window.hpp"
#include "zeroed_array.hpp"

namespace {

// The items that can change the table, as the program gives them: value
// above 0, weight 1 to the capacity. Weight 0 items are left to the caller.
instance kept_items(const instance& in) {
    instance kept{in.capacity, {}, {}};
    for (std::size_t i = 0; i < in.values.size(); ++i) {
        if (in.values[i] > 0 && in.weights[i] >= 1 && in.weights[i] <= in.capacity) {
            push_item(kept, in.values[i], in.weights[i]);
        }
    }
    return kept;
}

// Totals of feasible sets a caller may know: none, the optimum itself, and
// sets filled in a random order, which fall anywhere below it.
std::vector<std::int64_t> known_totals(std::mt19937_64& random, const instance& in,
                                       std::int64_t optimum) {
    std::vector<std::int64_t> known{0, optimum};
    std::vector<std::size_t> order(in.values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (int fill = 0; fill < 3; ++fill) {
        std::shuffle(order.begin(), order.end(), random);
        std::int64_t room = in.capacity;
        std::int64_t total = 0;
        for (const std::size_t i : order) {
            if (in.weights[i] <= room && pick(random, 0, 3) != 0) {
                room -= in.weights[i];
                total += in.values[i];
            }
        }
        known.push_back(total);
    }
    return known;
}

std::optional<std::int64_t> windowed(const instance& in, std::int64_t known, window_width width,
                                     sweep_isa isa = chosen_isa(),
                                     sweep_schedule schedule = sweep_schedule::chosen,
                                     std::uint64_t most = std::uint64_t{1} << 40,
                                     std::uint64_t most_updates = std::uint64_t{1} << 50) {
    return window_best_total(isa, schedule, width, in.capacity, in.values, in.weights, known,
                             window_limits{most, most_updates});
}

TEST(window, matches_the_plain_sweep_on_every_class_from_any_known_total) {
    std::mt19937_64 random(1999);
    for (kind k : every_kind) {
        for (int round = 0; round < 120; ++round) {
            const auto n = static_cast<std::size_t>(round % 5 == 0 ? round % 6 : 4 + round % 50);
            const std::int64_t range = std::int64_t{10} << (3 * (round % 4));
            const instance in =
                kept_items(class_instance(random, k, n, k == kind::similar_weights ? 10 : range));
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            const bool fits = std::accumulate(in.values.begin(), in.values.end(), std::int64_t{0}) <
                              std::int64_t{1} << 31;
            for (const std::int64_t known : known_totals(random, in, expected)) {
                // Every width, 32 bits for the totals where the sum of the
                // values shows that they fit.
                for (const window_width width :
                     {window_width::wide, window_width::narrowest,
                      fits ? window_width::totals_fit : window_width::narrowest}) {
                    const std::optional<std::int64_t> got = windowed(in, known, width);
                    ASSERT_TRUE(got.has_value());
                    ASSERT_EQ(*got, expected)
                        << kind_name(k) << ", round " << round << ", capacity " << in.capacity
                        << ", " << n << " items, known " << known;
                }
            }
        }
    }
}

TEST(window, matches_the_plain_sweep_on_every_kernel_and_schedule) {
    // Rows of some thousands of entries, so that runs of items sweep in
    // tiles where the schedule asks for it, and the window moves and grows
    // in its memory many times.
    std::mt19937_64 random(77);
    for (kind k : {kind::uncorrelated, kind::strongly, kind::subset_sum, kind::profit_ceiling,
                   kind::multiple_strongly, kind::circle}) {
        for (int round = 0; round < 4; ++round) {
            const instance in = kept_items(
                class_instance(random, k, static_cast<std::size_t>(60 + 40 * round), 3000));
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            for (const sweep_isa isa : supported_isas()) {
                for (const sweep_schedule schedule : every_schedule) {
                    for (const std::int64_t known : known_totals(random, in, expected)) {
                        ASSERT_EQ(windowed(in, known, window_width::narrowest, isa, schedule),
                                  expected)
                            << kind_name(k) << ", round " << round << ", " << isa_name(isa) << ", "
                            << schedule_name(schedule) << ", known " << known;
                    }
                }
            }
        }
    }
}

TEST(window, answers_exactly_or_not_at_all_within_any_number_of_entries) {
    // A window that would need more entries, or more updates, than it may
    // have gives no answer rather than a wrong one; the whole row's worth
    // of entries is always enough.
    std::mt19937_64 random(5);
    for (kind k : every_kind) {
        for (int round = 0; round < 10; ++round) {
            const instance in =
                kept_items(class_instance(random, k, static_cast<std::size_t>(5 + 3 * round), 200));
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            for (const std::int64_t known : known_totals(random, in, expected)) {
                for (std::uint64_t most = 1; most < 2000; most = most * 2 + 1) {
                    const std::optional<std::int64_t> got = windowed(
                        in, known, window_width::wide, chosen_isa(), sweep_schedule::chosen, most);
                    if (got.has_value()) {
                        ASSERT_EQ(*got, expected) << kind_name(k) << ", most " << most;
                    }
                    const std::optional<std::int64_t> within =
                        windowed(in, known, window_width::narrowest, chosen_isa(),
                                 sweep_schedule::chosen, 1u << 20, most);
                    if (within.has_value()) {
                        ASSERT_EQ(*within, expected) << kind_name(k) << ", updates " << most;
                    }
                }
                ASSERT_EQ(
                    windowed(in, known, window_width::wide, chosen_isa(), sweep_schedule::chosen,
                             static_cast<std::uint64_t>(in.capacity) + 1),
                    expected);
            }
        }
    }
}

TEST(window, goes_on_where_it_stopped_from_any_rising_known_total) {
    // A window advanced a few updates at a time, from known totals that
    // rise (and some that fall back, which change nothing), with runs left
    // planned but unswept between calls: every answer it gives is the
    // plain sweep's, and given enough (a run is swept whole or not at all,
    // so the calls' updates grow), it gives one. Some calls may have
    // too few entries to go on, and the next goes on with more.
    std::mt19937_64 random(31);
    for (kind k : every_kind) {
        for (int round = 0; round < 40; ++round) {
            const instance in = kept_items(class_instance(
                random, k, static_cast<std::size_t>(4 + round % 40), round % 2 == 0 ? 300 : 3000));
            const std::vector<std::int64_t> table = plain_table(in.capacity, in.values, in.weights);
            const std::int64_t expected = table.back();
            // In place of the optimum among the totals known, the best below
            // it that a lighter set reaches: beaten by as little as can be.
            std::vector<std::int64_t> known = known_totals(random, in, expected);
            const auto below = std::find_if(table.rbegin(), table.rend(),
                                            [&](std::int64_t total) { return total < expected; });
            known[1] = below == table.rend() ? 0 : *below;
            std::sort(known.begin(), known.end());
            for (const window_width width : {window_width::wide, window_width::narrowest}) {
                row_window window(chosen_isa(), sweep_schedule::chosen, width, in.capacity,
                                  in.values, in.weights);
                std::optional<std::int64_t> got;
                for (int call = 0; call < 4000 && !got.has_value(); ++call) {
                    const std::size_t at = std::min<std::size_t>(
                        known.size() - 1, static_cast<std::size_t>(call / 3) + (call % 7 == 6));
                    const std::int64_t given =
                        call % 5 == 4 ? known[at] - std::min<std::int64_t>(known[at], 9)
                                      : known[at];
                    const auto most =
                        static_cast<std::uint64_t>(call % 11 == 10 ? 8 : in.capacity + 1);
                    std::uint64_t ahead = 0;
                    got = window.advance(
                        given,
                        window_limits{most, static_cast<std::uint64_t>(
                                                pick(random, 0, 40 << std::min(call / 16, 20)))},
                        &ahead);
                    if (!got.has_value()) {
                        ASSERT_GT(ahead, 0u) << kind_name(k) << ", round " << round;
                    }
                }
                ASSERT_TRUE(got.has_value()) << kind_name(k) << ", round " << round;
                ASSERT_EQ(*got, expected) << kind_name(k) << ", round " << round << ", capacity "
                                          << in.capacity << ", " << in.values.size() << " items";
                EXPECT_EQ(window.bytes(), 0u);
                EXPECT_EQ(window.advance(0, window_limits{0, 0}), expected);
            }
        }
    }
}

TEST(window, grows_its_memory_keeping_every_byte) {
    // The window's row grows by remapping its pages: what it held stays
    // where it was relative to the block, through growths across huge
    // pages and into sizes no heap would copy cheaply, and the pages it
    // gains are zero where the system maps them fresh.
    std::size_t bytes = 4096;
    auto* block = static_cast<std::uint8_t*>(resize_block(nullptr, 0, bytes));
    ASSERT_NE(block, nullptr);
    std::size_t written = 0;
    for (const std::size_t grown : {std::size_t{5000}, std::size_t{3} << 20,
                                    (std::size_t{40} << 20) + 123, std::size_t{41} << 20}) {
        for (std::size_t i = written; i < bytes; ++i) {
            block[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        written = bytes;
        block = static_cast<std::uint8_t*>(resize_block(block, bytes, grown));
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < written; ++i) {
            ASSERT_EQ(block[i], static_cast<std::uint8_t>(i * 7 + 1)) << "byte " << i;
        }
#if defined(__linux__)
        for (std::size_t i = written; i < grown; i += 511) {
            ASSERT_EQ(block[i], 0) << "byte " << i;
        }
#endif
        bytes = grown;
    }
    free_block(block, bytes);
}

TEST(window, keeps_totals_beyond_32_bits) {
    // Totals beyond 2^31: where the items swept add up to less, 32-bit
    // entries hold them relative to the items taken by moving the row (a
    // few items of value near 2^31 and weight 1, which every better set
    // holds); where they do not, 64-bit entries.
    std::mt19937_64 random(31);
    for (int round = 0; round < 60; ++round) {
        instance in{0, {}, {}};
        const bool heavy = round % 3 == 0;
        for (int i = 0; i < 3; ++i) {
            push_item(in, std::numeric_limits<std::int32_t>::max() - pick(random, 0, 9), 1);
        }
        for (int i = 0; i < 25; ++i) {
            const std::int64_t w = pick(random, 1, 300);
            push_item(in, heavy ? w * 7000000 + pick(random, 0, 3000000) : w + pick(random, 0, 60),
                      w);
        }
        in.capacity = static_cast<std::int32_t>(3 + total_weight(in) * pick(random, 1, 9) / 10);
        const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
        for (const std::int64_t known : known_totals(random, in, expected)) {
            ASSERT_EQ(windowed(in, known, window_width::narrowest), expected)
                << "round " << round << ", known " << known;
            ASSERT_EQ(windowed(in, known, window_width::wide), expected) << "round " << round;
        }
    }
}

TEST(window, takes_turns_with_the_steps_at_any_budget) {
    // Rows of a million entries, where the window's turns between those of
    // the steps have room to finish: whichever finishes, and wherever, the
    // answer is the plain sweep's.
    std::mt19937_64 random(8);
    for (kind k : {kind::uncorrelated, kind::weakly, kind::strongly, kind::profit_ceiling,
                   kind::multiple_strongly, kind::circle, kind::near_line}) {
        for (int round = 0; round < 3; ++round) {
            const instance in = round < 2 ? class_instance(random, k, 40, 100000)
                                          : class_instance(random, k, 150, 20000);
            const std::int64_t expected = plain_sweep(in.capacity, in.values, in.weights);
            // The steps' own time, and a tenth of a second, in which the
            // window's turns run out of updates long before time, and it
            // expects to finish well within what the steps have left.
            for (const std::int64_t time :
                 {std::numeric_limits<std::int64_t>::max(), std::int64_t{100'000'000}}) {
                for (std::size_t work : {std::size_t{0}, std::size_t{30}, std::size_t{1000}}) {
                    ASSERT_EQ(
                        best_total_within({work, 4, time}, in.capacity, in.values, in.weights),
                        expected)
                        << kind_name(k) << ", round " << round << ", work " << work;
                }
            }
        }
    }
}

TEST(window, answers_awkward_shapes) {
    struct shape {
        const char* name;
        instance in;
        std::int64_t known;
    };
    const shape shapes[] = {
        {"one item that fits exactly", {7, {5}, {7}}, 0},
        {"every item fits", {100, {3, 4, 5}, {10, 20, 30}}, 0},
        {"known is the optimum", {10, {6, 5, 5}, {6, 5, 5}}, 10},
        {"values with a common divisor, one unit short", {10, {9, 6, 6}, {6, 5, 5}}, 9},
        {"equal rates everywhere", {11, {4, 4, 4, 4}, {2, 2, 2, 2}}, 0},
        {"a heavy item at the capacity", {1000000, {3, 1000}, {1, 1000000}}, 3},
    };
    for (const shape& s : shapes) {
        const std::int64_t expected = plain_sweep(s.in.capacity, s.in.values, s.in.weights);
        EXPECT_EQ(windowed(s.in, s.known, window_width::narrowest), expected) << s.name;
        EXPECT_EQ(windowed(s.in, s.known, window_width::wide), expected) << s.name;
    }
}

}  // namespace
