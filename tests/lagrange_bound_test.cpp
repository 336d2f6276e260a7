// The bound that prices the count of items, held to every subset of small
// instances: each kind's bound is at least the best total of the sets of
// that kind, the kinds together hold every set, the fixing test agrees
// with every set that beats its threshold, and a step's bound with the
// items still open is at least what any of its completions totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "random_instance.hpp"
#include "steps/item_order.hpp"
#include "steps/lagrange_bound.hpp"

namespace {

struct subset {
    std::int64_t weight;
    std::int64_t total;
    std::int64_t count;
};

subset of(const std::vector<step_item>& items, std::uint32_t set) {
    subset s{0, 0, 0};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if ((set >> i & 1) != 0) {
            s.weight += items[i].weight;
            s.total += items[i].value;
            ++s.count;
        }
    }
    return s;
}

// Items of the shapes the bound is for: values near a line with a few
// outliers, strongly correlated, and uncorrelated ones.
std::vector<step_item> shaped_items(std::mt19937_64& random, std::size_t n, int shape) {
    const std::int64_t range = pick(random, 1, 2) == 1 ? 1000 : 10000000;
    std::vector<step_item> items;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t w = pick(random, 1, range);
        std::int64_t v = 0;
        switch (shape) {
            case 0:
                v = pick(random, 1, 50) == 1 ? pick(random, 1, 2 * range)
                                             : w + range / 10 + pick(random, -5, 5);
                break;
            case 1:
                v = w + range / 10;
                break;
            default:
                v = pick(random, 1, range);
                break;
        }
        items.push_back({static_cast<std::int32_t>(std::max<std::int64_t>(v, 1)),
                         static_cast<std::int32_t>(w)});
    }
    return items;
}

std::int64_t weight_of(const std::vector<step_item>& items) {
    std::int64_t total = 0;
    for (const step_item it : items) {
        total += it.weight;
    }
    return total;
}

// Whether set `set` of `items` is one that `kind` covers: holding the
// kind's held items, and of its other items as many as its count limit
// allows (equal items are interchangeable, so each item of the set is
// matched to one of the kind's). Sets `rest` to what the set holds beyond
// the held items.
bool in_kind(const std::vector<step_item>& items, std::uint32_t set, const counted_kind& kind,
             subset& rest) {
    rest = of(items, set);
    std::vector<step_item> held = kind.held;
    std::vector<step_item> own = kind.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if ((set >> i & 1) == 0) {
            continue;
        }
        const auto same = [&](step_item it) {
            return it.value == items[i].value && it.weight == items[i].weight;
        };
        if (const auto h = std::find_if(held.begin(), held.end(), same); h != held.end()) {
            held.erase(h);
            rest.weight -= items[i].weight;
            rest.total -= items[i].value;
            --rest.count;
        } else if (const auto o = std::find_if(own.begin(), own.end(), same); o != own.end()) {
            own.erase(o);
        } else {
            return false;
        }
    }
    const std::int64_t limit = kind.bound.count_limit;
    return held.empty() && (kind.bound.at_least ? rest.count >= limit : rest.count <= limit);
}

std::int64_t held_weight(const counted_kind& kind) {
    std::int64_t weight = 0;
    for (const step_item it : kind.held) {
        weight += it.weight;
    }
    return weight;
}

// An instance of `shape` with 2 to `most` items, a capacity of 10% to 90%
// of their weight, priced against a threshold (none, or near the best
// total): its kinds, the linear relaxation's bound, the best total and the
// threshold. The kinds need cover only the sets that total more.
struct priced_instance {
    std::vector<step_item> items;
    std::int64_t capacity;
    std::int64_t linear;
    std::vector<counted_kind> kinds;
    std::int64_t best;
    std::int64_t to_beat;
};

priced_instance priced(std::mt19937_64& random, std::int64_t most, int shape) {
    priced_instance p{};
    p.items = shaped_items(random, static_cast<std::size_t>(pick(random, 2, most)), shape);
    p.capacity = std::max<std::int64_t>(1, weight_of(p.items) * pick(random, 10, 90) / 100);
    p.best = 0;
    for (std::uint32_t set = 0; set < (std::uint32_t{1} << p.items.size()); ++set) {
        const subset s = of(p.items, set);
        if (s.weight <= p.capacity) {
            p.best = std::max(p.best, s.total);
        }
    }
    switch (pick(random, 0, 3)) {
        case 0:
            p.to_beat = -1;
            break;
        case 1:
            p.to_beat = p.best - 1;
            break;
        case 2:
            p.to_beat = p.best - pick(random, 2, 50);
            break;
        default:
            p.to_beat = p.best / 2;
            break;
    }
    std::size_t work = 0;
    priced_kinds priced_by =
        make_lagrange_bounds(p.items, p.capacity, most_items_fitting(p.items, p.capacity),
                             p.to_beat, std::numeric_limits<std::size_t>::max(), work);
    p.kinds = std::move(priced_by.kinds);
    p.linear = priced_by.linear;
    return p;
}

TEST(lagrange_bound, bounds_every_set_of_its_kind_and_the_kinds_hold_every_set) {
    std::mt19937_64 random(1999);
    int split = 0;
    int branched = 0;
    for (int round = 0; round < 1500; ++round) {
        const auto [items, capacity, linear, kinds, best, to_beat] = priced(random, 13, round % 3);
        const std::size_t n = items.size();
        split += kinds.size() >= 2 ? 1 : 0;
        for (const counted_kind& kind : kinds) {
            branched += kind.held.empty() ? 0 : 1;
        }
        for (std::uint32_t set = 0; set < (std::uint32_t{1} << n); ++set) {
            const subset s = of(items, set);
            if (s.weight > capacity) {
                continue;
            }
            ASSERT_LE(s.total, linear) << "round " << round;
            bool held = false;
            for (const counted_kind& kind : kinds) {
                subset rest{};
                if (in_kind(items, set, kind, rest)) {
                    held = true;
                    // whole >= q v(X less the held items), exactly.
                    ASSERT_GE(kind.bound.whole, wide_int{kind.bound.q} * rest.total)
                        << "round " << round << ", set " << set;
                }
            }
            // Every set that beats the threshold is in some kind.
            ASSERT_TRUE(held || s.total <= to_beat) << "round " << round << ", set " << set;
        }
    }
    // The split into kinds is what values near a line call for, and some
    // kinds hold an item the relaxation took a fraction of.
    EXPECT_GT(split, 100);
    EXPECT_GT(branched, 100);
}

TEST(lagrange_bound, fixes_only_what_every_better_set_of_its_kind_agrees_on) {
    std::mt19937_64 random(2002);
    int fixed = 0;
    for (int round = 0; round < 1000; ++round) {
        const auto [items, capacity, linear, kinds, best, to_beat] = priced(random, 12, round % 3);
        const std::size_t n = items.size();
        for (const counted_kind& kind : kinds) {
            // The best total of the kind, beyond what it holds, and
            // thresholds just below it.
            std::int64_t kind_best = -1;
            for (std::uint32_t set = 0; set < (std::uint32_t{1} << n); ++set) {
                subset rest{};
                if (of(items, set).weight <= capacity && in_kind(items, set, kind, rest)) {
                    kind_best = std::max(kind_best, rest.total);
                }
            }
            for (const std::int64_t beaten :
                 {kind_best - 1, kind_best - 3, kind_best - 20, kind_best / 2}) {
                for (std::uint32_t set = 0; set < (std::uint32_t{1} << n); ++set) {
                    subset rest{};
                    if (of(items, set).weight > capacity || !in_kind(items, set, kind, rest) ||
                        rest.total <= beaten) {
                        continue;
                    }
                    for (std::size_t i = 0; i < n; ++i) {
                        // The bound fixes only the kind's own items.
                        const step_item item = items[i];
                        const auto same = [item](step_item it) {
                            return it.value == item.value && it.weight == item.weight;
                        };
                        const bool own = std::any_of(kind.items.begin(), kind.items.end(), same) &&
                                         std::none_of(kind.held.begin(), kind.held.end(), same);
                        if (own && fixed_by_cost(kind.bound, items[i], beaten)) {
                            ++fixed;
                            ASSERT_EQ((set >> i & 1) != 0, reduced_cost(kind.bound, items[i]) > 0)
                                << "round " << round << ", item " << i << ", to beat " << beaten;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(fixed, 1000);
}

TEST(lagrange_bound, bounds_every_completion_of_a_step) {
    // A step: the items of `done` decided as in `step`, the others open,
    // those of `held` to be removed and the rest to be added.
    std::mt19937_64 random(2003);
    for (int round = 0; round < 600; ++round) {
        const auto [all, whole_capacity, linear, kinds, best, to_beat] =
            priced(random, 11, round % 3);
        for (const counted_kind& kind : kinds) {
            // The kind's own items, as the engine searches them, in the
            // room its held items leave.
            const std::vector<step_item>& own = kind.items;
            const std::int64_t capacity = whole_capacity - held_weight(kind);
            const std::size_t m = own.size();
            const auto done = static_cast<std::uint32_t>(pick(random, 0, (1 << m) - 1));
            const auto held = static_cast<std::uint32_t>(pick(random, 0, (1 << m) - 1));
            const auto step_set = static_cast<std::uint32_t>(pick(random, 0, (1 << m) - 1)) & done;
            const subset step = of(own, step_set | (held & ~done));
            wide_int gains = 0;
            for (std::size_t i = 0; i < m; ++i) {
                if ((done >> i & 1) == 0) {
                    gains += open_gain(kind.bound, own[i], (held >> i & 1) != 0);
                }
            }
            const lagrange_bound bound =
                with_multipliers(kind.bound, own, capacity, kind.bound.count_limit);
            for (std::uint32_t set = 0; set < (std::uint32_t{1} << m); ++set) {
                const subset s = of(own, set);
                const bool count_in_kind = kind.bound.at_least ? s.count >= kind.bound.count_limit
                                                               : s.count <= kind.bound.count_limit;
                if ((set & done) != step_set || s.weight > capacity || !count_in_kind) {
                    continue;
                }
                // Every completion above the step's bound would beat it.
                ASSERT_TRUE(may_beat_counted(bound, capacity, step.total, step.count, step.weight,
                                             gains, s.total - 1))
                    << "round " << round << ", set " << set;
            }
        }
    }
}

TEST(lagrange_bound, keeps_the_items_a_set_of_enough_items_may_hold) {
    std::mt19937_64 random(2004);
    for (int round = 0; round < 2000; ++round) {
        const auto n = static_cast<std::size_t>(pick(random, 1, 12));
        const std::vector<step_item> items = shaped_items(random, n, round % 3);
        const std::int64_t capacity =
            std::max<std::int64_t>(1, weight_of(items) * pick(random, 10, 90) / 100);
        const auto count =
            static_cast<std::int64_t>(pick(random, 0, static_cast<std::int64_t>(n) + 1));
        const std::vector<step_item> kept = fitting_with(items, capacity, count);
        // Exactly the items of some set of at least `count` items that fits
        // (equal items are in such sets alike).
        std::vector<bool> in_some(n, false);
        for (std::uint32_t set = 0; set < (std::uint32_t{1} << n); ++set) {
            const subset s = of(items, set);
            if (s.weight <= capacity && s.count >= count) {
                for (std::size_t i = 0; i < n; ++i) {
                    in_some[i] = in_some[i] || (set >> i & 1) != 0;
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto found = std::count_if(kept.begin(), kept.end(), [&](step_item it) {
                return it.value == items[i].value && it.weight == items[i].weight;
            });
            ASSERT_EQ(found > 0, in_some[i]) << "round " << round << ", item " << i;
        }
    }
}

}  // namespace
