#include "count_bound.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "bound.hpp"

namespace {

// Whether the item at `index` may still change: not yet done by the core,
// and one that a set better than `best` may still change (the fixing test).
bool changeable(const item_order& order, const count_span& span, std::size_t index,
                std::int64_t best) {
    const step_item it = order.items[index];
    if (index < span.removed) {
        return may_change(span.greedy, it.weight, it.value, false, best);
    }
    return index >= span.added && may_change(span.greedy, it.weight, it.value, true, best);
}

// The indices of the open items: those that may still change and were not
// done out of order (each pulled item stands for one, stands_for).
std::vector<std::size_t> open_items(const item_order& order, const count_span& span,
                                    std::int64_t best) {
    std::vector<pulled_item> pulled(span.pulled.begin(), span.pulled.end());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < order.items.size(); ++i) {
        if (!changeable(order, span, i, best)) {
            continue;
        }
        const bool held = i < span.removed;
        const auto match = std::find_if(pulled.begin(), pulled.end(), [&](pulled_item p) {
            return stands_for(p, order.items[i], held);
        });
        if (match != pulled.end()) {
            pulled.erase(match);
            continue;
        }
        open.push_back(i);
    }
    return open;
}

// The constant of a least-squares line v = a w + m through `open`, rounded,
// or 0 where there is none.
std::int64_t line_shift(const std::vector<step_item>& items, const std::vector<std::size_t>& open) {
    if (open.size() < 2) {
        return 0;
    }
    const auto count = static_cast<double>(open.size());
    double mean_w = 0;
    double mean_v = 0;
    for (const std::size_t i : open) {
        mean_w += items[i].weight;
        mean_v += items[i].value;
    }
    mean_w /= count;
    mean_v /= count;
    double covariance = 0;
    double variance = 0;
    for (const std::size_t i : open) {
        covariance += (items[i].weight - mean_w) * (items[i].value - mean_v);
        variance += (items[i].weight - mean_w) * (items[i].weight - mean_w);
    }
    if (variance <= 0) {
        return 0;
    }
    const double line = mean_v - covariance / variance * mean_w;
    if (!(line > -2147483647.0 && line < 2147483647.0)) {
        return 0;
    }
    // Rounded half away from zero, as std::round does, without the call
    // into the maths library, which the program then need not load.
    return static_cast<std::int64_t>(line + (line < 0 ? -0.5 : 0.5));
}

// The fewest items whose values add up to more than `total` (more than
// there are where none do): one more than the most of the largest that add
// up to at most it.
std::int64_t fewest_items_above(const std::vector<step_item>& items, std::int64_t total) {
    std::vector<std::int32_t> values(items.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = items[i].value;
    }
    return most_adding_up_to(std::move(values), total, true) + 1;
}

}  // namespace

count_bound make_count_bound(std::int64_t capacity) {
    // The most items that fit are found once a positive shift needs them.
    return {false, 0, no_rate, nothing_removable, -1, 0, 0, 0, -1, capacity, false};
}

// The rates of the open items at `shift`: the highest to add and the lowest
// to remove.
struct open_rates {
    exact_rate add;
    exact_rate remove;
};

open_rates rates_at(const std::vector<step_item>& items, const std::vector<std::size_t>& open,
                    std::size_t added, std::int64_t shift) {
    open_rates r{no_rate, nothing_removable};
    for (const std::size_t i : open) {
        const exact_rate rate{items[i].value - shift, items[i].weight};
        if (i >= added) {
            if (!rate_at_most(rate, r.add)) {
                r.add = rate;
            }
        } else if (rate_at_most(rate, r.remove)) {
            r.remove = rate;
        }
    }
    return r;
}

bool in_order(const open_rates& r) {
    return rate_at_most(r.add, r.remove);
}

void aim_count_bound(count_bound& bound, const item_order& order, const count_span& span,
                     std::int64_t best, std::size_t work_limit) {
    bound.active = false;
    const std::vector<step_item>& items = order.items;
    const std::size_t n = items.size();
    const std::vector<std::size_t> open = open_items(order, span, best);
    std::int64_t lightest_added = std::numeric_limits<std::int64_t>::max();
    std::int64_t heaviest_removed = 0;
    for (const std::size_t i : open) {
        if (i >= span.added) {
            lightest_added = std::min<std::int64_t>(lightest_added, items[i].weight);
        } else {
            heaviest_removed = std::max<std::int64_t>(heaviest_removed, items[i].weight);
        }
    }
    // The shift: only a choice, the bound is exact whatever it is. First
    // the constant of a least-squares line through the open items. Where
    // no item to add is lighter than one to remove, each pair of items is
    // in order below some shift or at every one, so the shifts that keep
    // the rates in order are those up to a largest one; where the line's
    // constant is positive, that largest one is tighter still (the rate to
    // add falls as the shift rises, and the count term, which counts items
    // by the room they take, rises with it), and where the line's own
    // constant puts the rates out of order, it is the one taken. It is
    // found by halving.
    const bool apart = heaviest_removed <= lightest_added;
    // The first aiming takes the line through all the items: a line
    // through the open ones alone, before the core has narrowed them,
    // follows the few items nearest the break, and puts the rates in order
    // where counting items is of no use.
    std::size_t work = n + 2 * open.size();
    std::vector<std::size_t> all;
    if (!bound.aimed) {
        all.resize(n);
        std::iota(all.begin(), all.end(), std::size_t{0});
        work += n;
    }
    bound.aimed = true;
    std::int64_t low = line_shift(items, all.empty() ? open : all);
    bool ordered = in_order(rates_at(items, open, span.added, low));
    if (apart && (!ordered || low > 0)) {
        // The last aiming's shift, where it is still in order, is a start
        // near the largest; failing that, the lowest one is.
        if (!ordered && bound.shift != 0) {
            low = bound.shift;
            ordered = in_order(rates_at(items, open, span.added, low));
            work += open.size();
        }
        // From the lowest, the search takes some 40 passes: only where the
        // limit leaves room for them all.
        bool from_lowest = false;
        if (!ordered && work + 40 * open.size() <= work_limit) {
            from_lowest = true;
            low = -std::int64_t{2147483647};
            ordered = in_order(rates_at(items, open, span.added, low));
            work += open.size();
        }
        // Steps doubling from the low end find the high end, so that a
        // largest shift near the line's costs few tries.
        std::int64_t high = 2147483647;
        // Any shift in order serves: the search ends where its work would
        // pass the limit, with the largest found so far.
        for (std::int64_t step = 1; ordered && low + step < high && work <= work_limit; step *= 2) {
            work += open.size();
            if (!in_order(rates_at(items, open, span.added, low + step))) {
                high = low + step;
                break;
            }
            low += step;
        }
        while (ordered && high - low > 1 && work <= work_limit) {
            const std::int64_t middle = low + (high - low) / 2;
            (in_order(rates_at(items, open, span.added, middle)) ? low : high) = middle;
            work += open.size();
        }
        // A shift found from the lowest that is not positive counts items
        // by a line the values do not lie near: of no use.
        if (from_lowest && low <= 0) {
            ordered = false;
        }
    }
    bound.work += work;
    if (!ordered) {
        return;
    }
    bound.shift = low;
    if (bound.shift == 0) {
        return;
    }
    const open_rates rates = rates_at(items, open, span.added, bound.shift);
    if (bound.shift < 0) {
        if (bound.fewest_above != best) {
            bound.fewest_items = fewest_items_above(items, best);
            bound.fewest_above = best;
            bound.work += 3 * n;
        }
    } else if (bound.most_items < 0) {
        bound.most_items = most_items_fitting(items, bound.capacity);
        bound.work += 3 * n;
    }
    bound.add_rate = rates.add;
    bound.remove_rate = rates.remove;
    // With nothing to add, the heaviest removed serves; with nothing at
    // all, any weight does, as no count can change.
    if (lightest_added == std::numeric_limits<std::int64_t>::max()) {
        lightest_added = std::max<std::int64_t>(heaviest_removed, 1);
    }
    bound.step_weight = apart ? lightest_added : 0;
    bound.active = true;
}

std::vector<pulled_item> items_out_of_line(const item_order& order, const count_span& span,
                                           std::int64_t best, std::size_t most) {
    const std::vector<step_item>& items = order.items;
    std::vector<std::size_t> open = open_items(order, span, best);
    // The weight that splits the open items with the fewest on the wrong
    // side: items to add lighter than it, items to remove heavier.
    std::vector<std::pair<std::int32_t, bool>> weights;
    for (const std::size_t i : open) {
        weights.emplace_back(items[i].weight, i < span.removed);
    }
    std::sort(weights.begin(), weights.end());
    std::size_t removed_heavier = 0;
    for (const auto& w : weights) {
        removed_heavier += w.second ? 1 : 0;
    }
    // Split before weights[k]: the items to add among [0, k) and to remove
    // among [k, size) are out of line. Ties of weight split either way.
    std::size_t fewest = removed_heavier;
    std::int64_t split = 0;
    std::size_t added_lighter = 0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        if (weights[k].second) {
            --removed_heavier;
        } else {
            ++added_lighter;
        }
        if (added_lighter + removed_heavier < fewest) {
            fewest = added_lighter + removed_heavier;
            split = weights[k].first;
        }
    }
    if (fewest > most) {
        return {};
    }
    std::vector<pulled_item> pulled;
    for (const std::size_t i : open) {
        const bool held = i < span.removed;
        if (held ? items[i].weight > split : items[i].weight < split) {
            pulled.push_back({items[i], held});
        }
    }
    return pulled;
}
