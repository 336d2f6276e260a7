#include "count_bound.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "bound.hpp"

namespace {

// The most items whose weights add up to at most `capacity`: the lightest
// ones, found by selection in linear expected time rather than a sort.
std::int64_t most_items_fitting(const item_order& order, std::int64_t capacity) {
    std::vector<std::int32_t> weights(order.items.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] = order.items[i].weight;
    }
    std::size_t low = 0;
    std::size_t high = weights.size();
    std::int64_t room = capacity;
    std::int64_t count = 0;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::nth_element(weights.begin() + static_cast<std::ptrdiff_t>(low),
                         weights.begin() + static_cast<std::ptrdiff_t>(middle),
                         weights.begin() + static_cast<std::ptrdiff_t>(high));
        std::int64_t sum = 0;
        for (std::size_t i = low; i <= middle; ++i) {
            sum += weights[i];
        }
        if (sum <= room) {
            room -= sum;
            count += static_cast<std::int64_t>(middle - low + 1);
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return count;
}

}  // namespace

count_bound make_count_bound(const item_order& order, std::size_t break_index,
                             std::int64_t capacity, std::int64_t weight_before,
                             std::int64_t value_before, std::int64_t best) {
    count_bound bound{false, 0, no_rate, nothing_removable, 0, 0, {}};
    const std::vector<step_item>& items = order.items;
    const std::size_t n = items.size();
    // The shift: the constant of a least-squares line v = a w + m through
    // the items. Only a choice: whatever it is, the bound stays exact.
    double mean_w = 0;
    double mean_v = 0;
    for (const step_item& it : items) {
        mean_w += it.weight;
        mean_v += it.value;
    }
    mean_w /= static_cast<double>(n);
    mean_v /= static_cast<double>(n);
    double covariance = 0;
    double variance = 0;
    for (const step_item& it : items) {
        covariance += (it.weight - mean_w) * (it.value - mean_v);
        variance += (it.weight - mean_w) * (it.weight - mean_w);
    }
    if (variance <= 0) {
        return bound;
    }
    const double line = mean_v - covariance / variance * mean_w;
    if (!(std::fabs(line) < 2147483647.0)) {
        return bound;
    }
    // Rounded half away from zero, as std::round does, without the call
    // into the maths library, which the program then need not load.
    bound.shift = static_cast<std::int64_t>(line + (line < 0 ? -0.5 : 0.5));
    if (bound.shift == 0) {
        return bound;
    }

    // The rates over the items that a better set may change: the fixing
    // test of the step engine, at the break item's rate, against `best`.
    const greedy_fix greedy{capacity - weight_before,
                            value_before,
                            {items[break_index].value, items[break_index].weight}};
    exact_rate add = no_rate;
    exact_rate remove = nothing_removable;
    std::int64_t lightest_added = std::numeric_limits<std::int64_t>::max();
    std::int64_t heaviest_removed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const step_item it = items[i];
        const exact_rate rate{it.value - bound.shift, it.weight};
        if (i >= break_index) {
            if (may_change(greedy, it.weight, it.value, true, best)) {
                lightest_added = std::min<std::int64_t>(lightest_added, it.weight);
                if (!rate_at_most(rate, add)) {
                    add = rate;
                }
            }
        } else if (may_change(greedy, it.weight, it.value, false, best)) {
            heaviest_removed = std::max<std::int64_t>(heaviest_removed, it.weight);
            if (rate_at_most(rate, remove)) {
                remove = rate;
            }
        }
    }
    if (!rate_at_most(add, remove)) {
        return bound;
    }
    bound.add_rate = add;
    bound.remove_rate = remove;
    // With nothing to add, the heaviest removed serves; with nothing at
    // all, any weight does, as no count can change.
    if (lightest_added == std::numeric_limits<std::int64_t>::max()) {
        lightest_added = std::max<std::int64_t>(heaviest_removed, 1);
    }
    if (heaviest_removed <= lightest_added) {
        bound.step_weight = lightest_added;
    }
    bound.most_items = most_items_fitting(order, capacity);
    if (bound.shift < 0) {
        std::vector<std::int32_t> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = items[i].value;
        }
        std::sort(values.begin(), values.end(), std::greater<>());
        bound.largest_sums.resize(n + 1);
        bound.largest_sums[0] = 0;
        for (std::size_t i = 0; i < n; ++i) {
            bound.largest_sums[i + 1] = bound.largest_sums[i] + values[i];
        }
    }
    bound.active = true;
    return bound;
}

std::int64_t fewest_items_beating(const count_bound& bound, std::int64_t best) {
    const auto first = std::upper_bound(bound.largest_sums.begin(), bound.largest_sums.end(), best);
    return static_cast<std::int64_t>(first - bound.largest_sums.begin());
}
