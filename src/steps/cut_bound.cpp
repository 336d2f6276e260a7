#include "cut_bound.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bound.hpp"

namespace {

// t_j = numerator / denominator exactly, denominator > 0.
struct exact_change {
    wide_int numerator;
    wide_int denominator;
};

// m_j: the item's weight, or its negative before the break, modulo w_b.
std::int64_t residue(const cut_bound& cut, step_item item, bool after_break) {
    const std::int64_t m = item.weight % cut.break_weight;
    return after_break || m == 0 ? m : cut.break_weight - m;
}

// d_j w_b = |v_b w_j - v_j w_b|, with the sign the order of the items
// gives: at most 2^62 in size, as every value and weight is below 2^31.
std::int64_t scaled_cost(const cut_bound& cut, step_item item, bool after_break) {
    const std::int64_t cross =
        cut.break_value * item.weight - std::int64_t{item.value} * cut.break_weight;
    return after_break ? cross : -cross;
}

// t_j = pi g_j - d_j over the common denominator of g_j and d_j: with m_j
// <= r, (pi m_j w_b - d_j w_b r) / (r w_b); else (pi (w_b - m_j) w_b - d_j
// w_b (w_b - r)) / ((w_b - r) w_b). Each product is below 2^93.
exact_change change_at(const cut_bound& cut, step_item item, bool after_break,
                       std::int64_t multiplier) {
    const std::int64_t cost = scaled_cost(cut, item, after_break);
    const std::int64_t w_b = cut.break_weight;
    // With no room there is no cut, and pi is 0: t_j = -d_j.
    if (cut.room == 0) {
        return {-wide_int{cost}, w_b};
    }
    const std::int64_t m = residue(cut, item, after_break);
    const std::int64_t part = m <= cut.room ? m : w_b - m;
    const std::int64_t share = m <= cut.room ? cut.room : w_b - cut.room;
    return {wide_int{multiplier} * part * w_b - wide_int{cost} * share, wide_int{share} * w_b};
}

// ceil(x / y) for y > 0.
std::int64_t ceil_divide(wide_int x, wide_int y) {
    return static_cast<std::int64_t>(x >= 0 ? (x + y - 1) / y : -((-x) / y));
}

// The bound (4) at one multiplier.
std::int64_t highest_at(const cut_bound& cut, std::span<const step_item> items, std::size_t b,
                        std::int64_t multiplier) {
    std::int64_t total = cut.linear - multiplier;
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (j != b) {
            const exact_change t = change_at(cut, items[j], j > b, multiplier);
            if (t.numerator > 0) {
                total += ceil_divide(t.numerator, t.denominator);
            }
        }
    }
    return total;
}

// The multiplier that minimises LP - pi + sum max(pi g_j - d_j, 0): its
// slope is -1 plus the g_j of the items whose ratio d_j / g_j lies below
// pi, so the least ratio at which those g_j reach 1 (in floating point:
// any multiplier gives a valid bound). A weighted selection in linear
// expected time, as only the one ratio is needed.
double best_multiplier(const cut_bound& cut, std::span<const step_item> items, std::size_t b,
                       double most) {
    std::vector<std::pair<double, double>> ratios;  // (d_j / g_j, g_j)
    double reach = 0;
    const auto w_b = static_cast<double>(cut.break_weight);
    const auto r = static_cast<double>(cut.room);
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (j == b) {
            continue;
        }
        const auto m = static_cast<double>(residue(cut, items[j], j > b));
        const double g = m <= r ? m / r : (w_b - m) / (w_b - r);
        const double d = static_cast<double>(scaled_cost(cut, items[j], j > b)) / w_b;
        if (g > 0 && d < most * g) {
            ratios.emplace_back(d / g, g);
            reach += g;
        }
    }
    if (reach < 1) {
        return most;
    }
    double need = 1;
    std::size_t low = 0;
    std::size_t high = ratios.size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        const auto first = ratios.begin();
        std::nth_element(first + static_cast<std::ptrdiff_t>(low),
                         first + static_cast<std::ptrdiff_t>(middle),
                         first + static_cast<std::ptrdiff_t>(high));
        double below = 0;
        for (std::size_t i = low; i < middle; ++i) {
            below += ratios[i].second;
        }
        if (below >= need) {
            high = middle;
        } else {
            need -= below;
            low = middle;
        }
    }
    return ratios[low].first;
}

}  // namespace

cut_bound make_cut_bound(std::span<const step_item> items, const break_point& b,
                         std::int64_t capacity) {
    const step_item at = items[b.index];
    cut_bound cut{false, at.value, at.weight, capacity - b.weight_before, 0, 0, 0};
    cut.linear = b.value_before + cut.break_value * cut.room / cut.break_weight;
    cut.highest = cut.linear;
    if (cut.room == 0) {
        return cut;
    }
    cut.active = true;
    // pi may reach e_b r, where the slack's term of (4) is still at most 0.
    const std::int64_t most = cut.break_value * cut.room / cut.break_weight;
    const double chosen = best_multiplier(cut, items, b.index, static_cast<double>(most));
    for (const double rounded : {std::floor(chosen), std::ceil(chosen)}) {
        const auto multiplier =
            std::clamp(static_cast<std::int64_t>(rounded), std::int64_t{0}, most);
        const std::int64_t highest = highest_at(cut, items, b.index, multiplier);
        if (highest < cut.highest) {
            cut.highest = highest;
            cut.multiplier = multiplier;
        }
    }
    return cut;
}

std::int64_t cut_change(const cut_bound& cut, step_item item, bool after_break) {
    const exact_change t = change_at(cut, item, after_break, cut.multiplier);
    return ceil_divide(t.numerator, t.denominator);
}

std::vector<std::int64_t> cut_changes(const cut_bound& cut, std::span<const step_item> items,
                                      std::size_t break_index) {
    std::vector<std::int64_t> changes(items.size(), 0);
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (j != break_index) {
            changes[j] = cut_change(cut, items[j], j > break_index);
        }
    }
    return changes;
}
