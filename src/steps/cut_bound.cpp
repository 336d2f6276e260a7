#include "cut_bound.hpp"

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>

#include "bound.hpp"

namespace {

// t_j = numerator / denominator exactly, denominator > 0.
struct exact_change {
    wide_int numerator;
    wide_int denominator;
};

// m_j: the item's weight, or its negative before the break, modulo w_b.
std::int64_t residue(const cut_bound& cut, step_item item, bool after_break) {
    // Both below 2^31: the 32-bit division, the faster.
    const std::uint32_t m =
        static_cast<std::uint32_t>(item.weight) % static_cast<std::uint32_t>(cut.break_weight);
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

// The bound (4) at two multipliers, in one pass.
std::pair<std::int64_t, std::int64_t> highest_at(const cut_bound& cut,
                                                 std::span<const step_item> items, std::size_t b,
                                                 std::int64_t low, std::int64_t high) {
    std::int64_t at_low = cut.linear - low;
    std::int64_t at_high = cut.linear - high;
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (j != b) {
            const exact_change t = change_at(cut, items[j], j > b, high);
            if (t.numerator > 0) {
                at_high += ceil_divide(t.numerator, t.denominator);
                // t at the lower multiplier is less by (high - low) g_j.
                const exact_change t_low = change_at(cut, items[j], j > b, low);
                if (t_low.numerator > 0) {
                    at_low += ceil_divide(t_low.numerator, t_low.denominator);
                }
            }
        }
    }
    return {at_low, at_high};
}

// The multiplier that minimises LP - pi + sum max(pi g_j - d_j, 0): its
// slope is -1 plus the g_j of the items whose ratio d_j / g_j lies below
// pi, so the least ratio at which those g_j reach 1 (in floating point:
// any multiplier gives a valid bound). As every g_j is at most 1, those
// are the few items of the least ratios: kept in a heap, largest ratio on
// top, from which the top goes while the rest still reach 1, so that most
// items are turned away by one comparison.
double best_multiplier(const cut_bound& cut, std::span<const step_item> items, std::size_t b,
                       double most) {
    struct ratio {
        double rate;  // d_j / g_j
        double g;
        bool operator<(const ratio& other) const { return rate < other.rate; }
    };
    std::priority_queue<ratio> least;
    double reach = 0;
    double ceiling = most;
    const auto w_b = static_cast<double>(cut.break_weight);
    const auto r = static_cast<double>(cut.room);
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (j == b) {
            continue;
        }
        const auto m = static_cast<double>(residue(cut, items[j], j > b));
        const double g = m <= r ? m / r : (w_b - m) / (w_b - r);
        const double d = static_cast<double>(scaled_cost(cut, items[j], j > b)) / w_b;
        if (g <= 0 || d >= ceiling * g) {
            continue;
        }
        least.push({d / g, g});
        reach += g;
        while (reach - least.top().g >= 1) {
            reach -= least.top().g;
            least.pop();
        }
        if (reach >= 1) {
            ceiling = least.top().rate;
        }
    }
    return reach >= 1 ? least.top().rate : most;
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
    const auto low =
        std::clamp(static_cast<std::int64_t>(std::floor(chosen)), std::int64_t{0}, most);
    const auto high =
        std::clamp(static_cast<std::int64_t>(std::ceil(chosen)), std::int64_t{0}, most);
    const auto [at_low, at_high] = highest_at(cut, items, b.index, low, high);
    for (const auto& [highest, multiplier] : {std::pair{at_low, low}, std::pair{at_high, high}}) {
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

cut_choice cut_fixing(const cut_bound& cut, step_item item, bool after_break,
                      std::int64_t to_beat) {
    const exact_change t = change_at(cut, item, after_break, cut.multiplier);
    // Every product below is of two numbers below 2^62 in size.
    const wide_int room = wide_int{to_beat} - cut.highest;
    if (t.numerator <= 0) {
        // highest + ceil(t) <= to_beat: t <= to_beat - highest.
        return t.numerator <= room * t.denominator ? cut_choice::greedy : cut_choice::open;
    }
    // highest - ceil(t) <= to_beat: ceil(t) >= highest - to_beat, so
    // t > highest - to_beat - 1.
    return t.numerator > (-room - 1) * t.denominator ? cut_choice::changed : cut_choice::open;
}
