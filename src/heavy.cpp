// At most one item heavier than half the capacity.
//
// Why the answer is the same. Call an item heavy where 2w > C: two heavy
// items weigh more than C together, so every set that fits holds at most
// one. Let the others, the light items, weigh W and be worth V in all,
// with W <= C. A set without a heavy item is at best all the light ones,
// V; a set with heavy item h holds at best v_h + best(C - w_h), where
// best(c) is the plain sweep's entry c over the light items: V where
// c >= W, and otherwise the entry of a row over the light items of weight
// at most c (a heavier one is in no set of weight at most c). The answer
// is the largest of these, and the plain sweep's answer over every item is
// the same largest total of a set that fits.
#include "heavy.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "dense/plan.hpp"
#include "zeroed_array.hpp"

namespace {

// The light items' sums and the capacities beside the heavy items that the
// light items do not all fit: [low, high], empty where low > high.
struct split {
    std::size_t heavy = 0;
    std::int64_t light_weight = 0;
    std::int64_t light_value = 0;
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = -1;
    std::int64_t best_beside_all = 0;  // best heavy value where all light fit beside
};

// The light items of weight at most `high` swept over a row of entries
// [0, entries), of which the answer reads any at or above `low`; the row
// is returned for those reads.
//
// Why the trimmed ranges hold for every entry read. The plan (dense/plan.hpp)
// keeps exact the last entry, entries - 1, and with it every entry at or
// above entries - 1 - later_weight, the weight still to come: a later item
// reads at most its weight below what it updates. Reading at `low` as well
// is reading the last entry of a plan with entries - 1 - low more weight to
// come, as if one more item of that weight came last: planning with that
// weight added keeps exact every entry from `low` up.
template <typename entry>
zeroed_array<entry> light_row(sweep_isa isa, sweep_schedule schedule,
                              const prepared_instance& prepared, std::size_t entries,
                              std::size_t low, std::int64_t swept_weight) {
    const std::int64_t half = prepared.capacity / 2;
    const auto last = static_cast<std::int64_t>(entries - 1);
    row_plan plan = start_plan(entries, 0, swept_weight + (last - static_cast<std::int64_t>(low)));
    std::vector<item_sweep> items;
    for (std::size_t i = 0; i < prepared.values.size(); ++i) {
        const std::int64_t weight = prepared.weights[i];
        if (weight <= half && weight <= last) {
            items.push_back(admit(plan, static_cast<std::size_t>(weight), prepared.values[i]));
        }
    }
    zeroed_array<entry> row(entries);
    planned_sweep(isa, schedule, std::span<entry>(row), items);
    return row;
}

}  // namespace

std::optional<std::int64_t> heavy_best_total(sweep_isa isa, sweep_schedule schedule,
                                             const prepared_instance& prepared,
                                             std::int64_t budget) {
    const std::int64_t capacity = prepared.capacity;
    const std::int64_t half = capacity / 2;  // 2w > C exactly where w > C / 2, rounded down
    split s;
    for (std::size_t i = 0; i < prepared.values.size(); ++i) {
        if (prepared.weights[i] > half) {
            ++s.heavy;
        } else {
            s.light_weight += prepared.weights[i];
            s.light_value += prepared.values[i];
        }
    }
    if (s.heavy == 0 || s.light_weight > capacity) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < prepared.values.size(); ++i) {
        if (prepared.weights[i] <= half) {
            continue;
        }
        const std::int64_t beside = capacity - prepared.weights[i];
        if (beside >= s.light_weight) {
            s.best_beside_all = std::max<std::int64_t>(s.best_beside_all, prepared.values[i]);
        } else {
            s.low = std::min(s.low, beside);
            s.high = std::max(s.high, beside);
        }
    }
    std::int64_t best = s.light_value + s.best_beside_all;
    if (s.low > s.high) {
        return best;
    }
    // The row: the light items that fit within `high`, over entries up to
    // the smaller of `high` and their weight, where every later entry
    // holds their whole value.
    std::int64_t swept_weight = 0;
    std::int64_t swept_value = 0;
    std::int64_t swept = 0;
    for (std::size_t i = 0; i < prepared.values.size(); ++i) {
        if (prepared.weights[i] <= std::min(half, s.high)) {
            swept_weight += prepared.weights[i];
            swept_value += prepared.values[i];
            ++swept;
        }
    }
    const std::int64_t last = std::min(s.high, swept_weight);
    if (swept > 0 && swept > budget / std::max<std::int64_t>(last + 1, 1)) {
        return std::nullopt;
    }
    const auto entries = static_cast<std::size_t>(last + 1);
    const auto low = static_cast<std::size_t>(std::min(s.low, last));
    const auto read = [&](const auto& row) {
        for (std::size_t i = 0; i < prepared.values.size(); ++i) {
            const std::int64_t beside = capacity - prepared.weights[i];
            if (prepared.weights[i] > half && beside < s.light_weight) {
                const auto at = static_cast<std::size_t>(std::min(beside, last));
                best = std::max(best, std::int64_t{prepared.values[i]} + row[at]);
            }
        }
    };
    if (swept_value <= std::numeric_limits<std::int32_t>::max()) {
        read(light_row<std::int32_t>(isa, schedule, prepared, entries, low, swept_weight));
    } else {
        read(light_row<std::int64_t>(isa, schedule, prepared, entries, low, swept_weight));
    }
    return best;
}

std::optional<std::int64_t> heavy_best_total(const prepared_instance& prepared,
                                             std::int64_t budget) {
    return heavy_best_total(chosen_isa(), sweep_schedule::chosen, prepared, budget);
}
