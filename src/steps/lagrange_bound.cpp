#include "lagrange_bound.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// An item of the relaxation at one lambda: its value less lambda, weight,
// and their ratio, by which it is chosen.
struct relaxed_item {
    double rate;
    std::int64_t value;
    std::int32_t weight;
};

// The linear relaxation of values v - lambda (items with v <= lambda left
// out): how many items it takes, the break item's share counted as a
// fraction, and the break item's value and weight (0 and 1 when every
// item fits: then the weight is not priced).
struct relaxation {
    double count;
    std::int64_t p;
    std::int64_t q;
};

// The break item is found by selection, as in most_items_fitting: each
// round places the middle element of the open range, by rate, and keeps
// the half where the capacity runs out, in linear expected time.
relaxation relax(std::span<const step_item> items, std::int64_t capacity, std::int64_t lambda,
                 std::vector<relaxed_item>& scratch, std::size_t& work) {
    scratch.clear();
    std::int64_t weight = 0;
    for (const step_item it : items) {
        if (it.value > lambda) {
            const std::int64_t value = it.value - lambda;
            scratch.push_back(
                {static_cast<double>(value) / static_cast<double>(it.weight), value, it.weight});
            weight += it.weight;
        }
    }
    work += items.size();
    if (weight <= capacity) {
        return {static_cast<double>(scratch.size()), 0, 1};
    }
    const auto higher = [](const relaxed_item& a, const relaxed_item& b) {
        return a.rate > b.rate;
    };
    std::size_t low = 0;
    std::size_t high = scratch.size();
    std::int64_t room = capacity;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::nth_element(scratch.begin() + static_cast<std::ptrdiff_t>(low),
                         scratch.begin() + static_cast<std::ptrdiff_t>(middle),
                         scratch.begin() + static_cast<std::ptrdiff_t>(high), higher);
        work += 2 * (high - low);
        std::int64_t sum = 0;
        for (std::size_t i = low; i <= middle; ++i) {
            sum += scratch[i].weight;
        }
        if (sum <= room) {
            room -= sum;
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // The items [0, low) fit and the element at `low` was placed there by
    // the last selection that ended a range: it is the break item.
    const relaxed_item b = scratch[low];
    const std::int64_t divisor = std::gcd(b.value, std::int64_t{b.weight});
    return {static_cast<double>(low) + static_cast<double>(room) / b.weight, b.value / divisor,
            b.weight / divisor};
}

lagrange_bound bound_at(std::int64_t lambda, const relaxation& r, std::span<const step_item> items,
                        std::int64_t capacity, std::int64_t count_limit, bool at_least) {
    return with_multipliers({true, lambda, r.p, r.q, count_limit, at_least, 0, 0}, items, capacity,
                            count_limit);
}

// The multipliers for sets of at most `count_limit` items (`at_most`,
// lambda >= 0) or at least that many (lambda <= 0): the lambda nearest 0
// at which the relaxation's count meets the limit, found by halving (the
// count falls as lambda rises), or the one next to it, whichever bound is
// lower. The dual is convex in lambda and its slope changes sign there.
lagrange_bound search(std::span<const step_item> items, std::int64_t capacity,
                      std::int64_t count_limit, bool at_most, std::vector<relaxed_item>& scratch,
                      std::size_t& work) {
    const auto count = [&](std::int64_t lambda) {
        return relax(items, capacity, lambda, scratch, work).count;
    };
    const auto limit = static_cast<double>(count_limit);
    // [low, high]: `meets` fails at one end and holds at the other.
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (at_most) {
        for (const step_item it : items) {
            high = std::max<std::int64_t>(high, it.value);
        }
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (count(middle) > limit ? low : high) = middle;
        }
    } else {
        // Far enough below 0, the lightest items come first, and as many
        // fit as can. A lambda beyond that is of no use.
        low = -(std::int64_t{1} << 32);
        if (count(low) < limit) {
            return bound_at(0, relax(items, capacity, 0, scratch, work), items, capacity,
                            count_limit, true);
        }
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (count(middle) >= limit ? low : high) = middle;
        }
    }
    const lagrange_bound at_high = bound_at(high, relax(items, capacity, high, scratch, work),
                                            items, capacity, count_limit, !at_most);
    const lagrange_bound at_low = bound_at(low, relax(items, capacity, low, scratch, work), items,
                                           capacity, count_limit, !at_most);
    work += 4 * items.size();
    // Compared as bounds on the total, whole / q.
    return at_low.whole * at_high.q < at_high.whole * at_low.q ? at_low : at_high;
}

}  // namespace

lagrange_bound with_multipliers(const lagrange_bound& multipliers, std::span<const step_item> items,
                                std::int64_t capacity, std::int64_t count_limit) {
    lagrange_bound bound = multipliers;
    bound.count_limit = count_limit;
    bound.count_term = wide_int{bound.q} * bound.lambda * count_limit;
    bound.whole = bound.count_term + wide_int{bound.p} * capacity;
    for (const step_item it : items) {
        bound.whole += open_gain(bound, it, false);
    }
    return bound;
}

std::vector<step_item> fitting_with(std::span<const step_item> items, std::int64_t capacity,
                                    std::int64_t count) {
    std::vector<std::int64_t> weights;
    weights.reserve(items.size());
    for (const step_item it : items) {
        weights.push_back(it.weight);
    }
    // Any set holds at least none, and the lightest of the others are none.
    count = std::max<std::int64_t>(count, 1);
    if (static_cast<std::size_t>(count) > weights.size()) {
        return {};
    }
    // The count - 1 lightest weights and the count-th, by selection.
    const auto kth = weights.begin() + (count - 1);
    std::nth_element(weights.begin(), kth, weights.end());
    const std::int64_t last = *kth;
    std::int64_t lighter = 0;  // the count - 1 lightest
    std::int64_t lighter_most = 0;
    for (auto w = weights.begin(); w != kth; ++w) {
        lighter += *w;
        lighter_most = std::max(lighter_most, *w);
    }
    // The lightest count - 1 of the others weigh `lighter` where the item
    // is heavier than all of those, and else the lightest count less the
    // item itself (where it ties with the heaviest of them without being
    // one, the count-th weighs as much as it, and that is `lighter` too).
    std::vector<step_item> kept;
    for (const step_item it : items) {
        const std::int64_t others = it.weight > lighter_most ? lighter : lighter + last - it.weight;
        if (it.weight + others <= capacity) {
            kept.push_back(it);
        }
    }
    return kept;
}

std::vector<counted_kind> make_lagrange_bounds(std::span<const step_item> items,
                                               std::int64_t capacity, std::int64_t most_items,
                                               std::int64_t& linear, std::size_t& work) {
    std::vector<relaxed_item> scratch;
    scratch.reserve(items.size());
    const relaxation plain = relax(items, capacity, 0, scratch, work);
    const double count = plain.count;
    const lagrange_bound at_zero = bound_at(0, plain, items, capacity, most_items, false);
    linear = static_cast<std::int64_t>(at_zero.whole / at_zero.q);
    if (count > static_cast<double>(most_items)) {
        return {{search(items, capacity, most_items, true, scratch, work),
                 {items.begin(), items.end()}}};
    }
    // The relaxation takes no more items than fit, but a fraction of one:
    // every set holds at most `fewer` items or at least one more, and each
    // kind has a bound of its own, as the relaxation does not.
    const auto fewer = static_cast<std::int64_t>(count);
    if (static_cast<double>(fewer) == count) {
        return {};
    }
    std::vector<counted_kind> kinds{
        {search(items, capacity, fewer, true, scratch, work), {items.begin(), items.end()}}};
    std::vector<step_item> more = fitting_with(items, capacity, fewer + 1);
    work += 4 * items.size();
    if (!more.empty()) {
        const lagrange_bound bound = search(more, capacity, fewer + 1, false, scratch, work);
        kinds.push_back({bound, std::move(more)});
    }
    return kinds;
}
