#include "lagrange_bound.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// An item of the relaxation at one lambda: its value less lambda, weight,
// and their ratio, by which it is chosen.
struct relaxed_item {
    double rate;
    std::int64_t value;
    std::int32_t weight;
    std::uint32_t index;
};

// No item: the break item of a relaxation that every item fits.
constexpr std::size_t no_item = std::numeric_limits<std::size_t>::max();

// The linear relaxation of values v - lambda (items with v <= lambda left
// out): how many items it takes, the break item's share counted as a
// fraction, the break item's value and weight (0 and 1 when every item
// fits: then the weight is not priced), and which item it is.
struct relaxation {
    double count;
    std::int64_t p;
    std::int64_t q;
    std::size_t item;
};

// The break item is found by selection, as in most_items_fitting: each
// round places the middle element of the open range, by rate, and keeps
// the half where the capacity runs out, in linear expected time.
relaxation relax(std::span<const step_item> items, std::int64_t capacity, std::int64_t lambda,
                 std::vector<relaxed_item>& scratch, std::size_t& work) {
    scratch.clear();
    std::int64_t weight = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const step_item it = items[i];
        if (it.value > lambda) {
            const std::int64_t value = it.value - lambda;
            scratch.push_back({static_cast<double>(value) / static_cast<double>(it.weight), value,
                               it.weight, static_cast<std::uint32_t>(i)});
            weight += it.weight;
        }
    }
    work += items.size();
    if (weight <= capacity) {
        return {static_cast<double>(scratch.size()), 0, 1, no_item};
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
            b.weight / divisor, b.index};
}

lagrange_bound bound_at(std::int64_t lambda, const relaxation& r, std::span<const step_item> items,
                        std::int64_t capacity, std::int64_t count_limit, bool at_least) {
    return with_multipliers({true, lambda, r.p, r.q, count_limit, at_least, 0, 0}, items, capacity,
                            count_limit);
}

// A bound and the items the relaxation takes a fraction of at the best
// multipliers: the break items at the lambda on either side of the best,
// and an item that one side takes and the other does not.
struct priced_bound {
    lagrange_bound bound;
    std::size_t fractional[3];
    // How many items the relaxation takes at the bound's lambda.
    double count;
};

// The multipliers for sets of at most `count_limit` items (`at_most`,
// lambda >= 0) or at least that many (lambda <= 0): the lambda nearest 0
// at which the relaxation's count meets the limit, found by halving (the
// count falls as lambda rises), or the one next to it, whichever bound is
// lower. The dual is convex in lambda and its slope changes sign there.
priced_bound search(std::span<const step_item> items, std::int64_t capacity,
                    std::int64_t count_limit, bool at_most, std::vector<relaxed_item>& scratch,
                    std::size_t& work) {
    const auto count = [&](std::int64_t lambda) {
        return relax(items, capacity, lambda, scratch, work).count;
    };
    const auto limit = static_cast<double>(count_limit);
    // Where the relaxation meets the limit at lambda 0, the dual's slope
    // there already points away from the limit's side: 0 is the best.
    const relaxation at_zero = relax(items, capacity, 0, scratch, work);
    if (at_most ? at_zero.count <= limit : at_zero.count >= limit) {
        return {bound_at(0, at_zero, items, capacity, count_limit, !at_most),
                {at_zero.item, no_item, no_item},
                at_zero.count};
    }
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
            return {bound_at(0, at_zero, items, capacity, count_limit, true),
                    {at_zero.item, no_item, no_item},
                    at_zero.count};
        }
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (count(middle) >= limit ? low : high) = middle;
        }
    }
    const relaxation relaxed_high = relax(items, capacity, high, scratch, work);
    const relaxation relaxed_low = relax(items, capacity, low, scratch, work);
    const lagrange_bound at_high =
        bound_at(high, relaxed_high, items, capacity, count_limit, !at_most);
    const lagrange_bound at_low =
        bound_at(low, relaxed_low, items, capacity, count_limit, !at_most);
    work += 4 * items.size();
    // Compared as bounds on the total, whole / q.
    const bool lower = at_low.whole * at_high.q < at_high.whole * at_low.q;
    priced_bound priced{lower ? at_low : at_high,
                        {relaxed_low.item, relaxed_high.item, no_item},
                        lower ? relaxed_low.count : relaxed_high.count};
    // The best lambda lies between low and high, where the relaxation
    // mixes its solutions at either: an item that one takes and the other
    // does not is taken in part there, like the break items, though it is
    // no break item itself. The first such item found is the third.
    if (relaxed_low.item != no_item && relaxed_high.item != no_item) {
        const auto taken_at = [&](step_item it, std::int64_t lambda, const relaxation& r) {
            return it.value > lambda &&
                   wide_int{it.value - lambda} * r.q >= wide_int{r.p} * it.weight;
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (taken_at(items[i], low, relaxed_low) != taken_at(items[i], high, relaxed_high)) {
                priced.fractional[2] = i;
                break;
            }
        }
        work += items.size();
    }
    return priced;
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

namespace {

// A kind as the kinds are split: its bound's largest total, the items the
// relaxation takes a fraction of (indices into kind.items), and whether
// splitting it has stopped paying.
struct open_kind {
    counted_kind kind;
    std::size_t fractional[3];
    // The relaxation's count of items where it leaves the count free
    // (lambda 0), else -1.
    double free_count;
    wide_int highest;
    bool final;
};

// The most kinds the splitting makes: each costs a search of its own. And
// as each keeps its own list of items, the kinds together keep at most
// this many times the items of the instance.
constexpr std::size_t most_kinds = 16;
constexpr std::size_t most_kind_items = 4;

// The kind of the sets that hold `held` and, of `items`, at most (or at
// least) `count_limit` more within `capacity`, with its bound; none where
// no such set exists or the bound says none totals more than `to_beat`.
// Items that no set of the kind may hold are dropped (heavier than the
// room `held` leaves, or, for at least k, not fitting along with k - 1
// others), and an at-most limit is lowered to the most items that fit:
// the sets of the kind are the same, and the bound is tighter.
std::optional<open_kind> priced_kind(std::vector<step_item> items, std::vector<step_item> held,
                                     std::int64_t capacity, std::int64_t count_limit, bool at_least,
                                     std::int64_t to_beat, std::vector<relaxed_item>& scratch,
                                     std::size_t& work) {
    const held_items sum = held_by(held);
    const std::int64_t room = capacity - sum.weight;
    if (room < 0 || (!at_least && count_limit < 0)) {
        return std::nullopt;
    }
    std::erase_if(items, [room](step_item it) { return it.weight > room; });
    work += 4 * items.size();
    if (at_least) {
        items = fitting_with(items, room, count_limit);
        if (count_limit > static_cast<std::int64_t>(items.size())) {
            return std::nullopt;
        }
    } else {
        count_limit = std::min(count_limit, most_items_fitting(items, room));
    }
    const priced_bound priced = search(items, room, count_limit, !at_least, scratch, work);
    const wide_int highest = priced.bound.whole / priced.bound.q + sum.value;
    if (highest <= to_beat) {
        return std::nullopt;
    }
    return open_kind{{priced.bound, std::move(items), std::move(held)},
                     {priced.fractional[0], priced.fractional[1], priced.fractional[2]},
                     priced.bound.lambda == 0 ? priced.count : -1.0,
                     highest,
                     false};
}

// Whether the relaxation of `k` leaves the count free (lambda 0) and
// takes a fraction of an item.
bool count_free(const open_kind& k) {
    return k.free_count >= 0 &&
           k.free_count != static_cast<double>(static_cast<std::int64_t>(k.free_count));
}

// Adds kind `k` to `kinds`, if any. Where its relaxation leaves the count
// free and takes k items and a fraction, it is added split by the count,
// as the first kinds are: the sets of at most k more items than `held`
// and those of at least k + 1. Together they hold every set of `k`, and
// more (the other limit of `k` is not kept), which kinds may: they need
// only cover every set. The parts' relaxations are held to their counts,
// so they are not split so again. Returns whether a kind or a part was
// dropped: none of its sets beats `to_beat`.
bool add_kind(std::vector<open_kind>& kinds, std::optional<open_kind> k, std::int64_t capacity,
              std::int64_t to_beat, std::vector<relaxed_item>& scratch, std::size_t& work) {
    if (!k) {
        return true;
    }
    if (!count_free(*k)) {
        kinds.push_back(std::move(*k));
        return false;
    }
    bool dropped = false;
    const auto fewer = static_cast<std::int64_t>(k->free_count);
    for (const bool at_least : {false, true}) {
        std::optional<open_kind> part =
            priced_kind(k->kind.items, k->kind.held, capacity, at_least ? fewer + 1 : fewer,
                        at_least, to_beat, scratch, work);
        if (part) {
            kinds.push_back(std::move(*part));
        } else {
            dropped = true;
        }
    }
    return dropped;
}

// The kinds that split `k` by whether a set holds its item `j`: those that
// do not (j dropped) and those that do (j held, one item fewer to count).
// Together they hold every set of `k`. None where a part's bound is no
// lower than `enough`: then the split is of no use, and the other part
// is not priced.
std::optional<std::vector<open_kind>> split_by(const open_kind& k, std::size_t j,
                                               std::int64_t capacity, std::int64_t to_beat,
                                               wide_int enough, std::vector<relaxed_item>& scratch,
                                               std::size_t& work) {
    std::vector<step_item> rest = k.kind.items;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
    std::vector<step_item> with = k.kind.held;
    with.push_back(k.kind.items[j]);
    const std::int64_t count_limit = k.kind.bound.count_limit;
    const bool at_least = k.kind.bound.at_least;
    const auto above = [enough](const std::vector<open_kind>& parts) {
        return std::any_of(parts.begin(), parts.end(),
                           [enough](const open_kind& part) { return part.highest >= enough; });
    };
    std::vector<open_kind> parts;
    add_kind(
        parts,
        priced_kind(rest, k.kind.held, capacity, count_limit, at_least, to_beat, scratch, work),
        capacity, to_beat, scratch, work);
    if (above(parts)) {
        return std::nullopt;
    }
    add_kind(parts,
             priced_kind(std::move(rest), std::move(with), capacity, count_limit - 1, at_least,
                         to_beat, scratch, work),
             capacity, to_beat, scratch, work);
    if (above(parts)) {
        return std::nullopt;
    }
    return parts;
}

}  // namespace

priced_kinds make_lagrange_bounds(std::span<const step_item> items, std::int64_t capacity,
                                  std::int64_t most_items, std::int64_t to_beat,
                                  std::size_t work_limit, std::size_t& work) {
    std::vector<relaxed_item> scratch;
    scratch.reserve(items.size());
    const relaxation plain = relax(items, capacity, 0, scratch, work);
    const lagrange_bound at_zero = bound_at(0, plain, items, capacity, most_items, false);
    priced_kinds priced{{}, static_cast<std::int64_t>(at_zero.whole / at_zero.q), 0};
    // Every set, of at most `most_items`: where the relaxation takes more
    // items than fit, the limit cuts it; where it takes k items and a
    // fraction, the count is free, and the sets split into at most k items
    // and at least k + 1, each kind with a bound of its own, below the
    // relaxation's (add_kind).
    std::vector<open_kind> kinds;
    const bool dropped = add_kind(kinds,
                                  priced_kind({items.begin(), items.end()}, {}, capacity,
                                              most_items, false, to_beat, scratch, work),
                                  capacity, to_beat, scratch, work);
    // Branching on the relaxation: where a kind's relaxation takes a
    // fraction of an item unlike the others (an outlier, tied with an item
    // of the line at the best multipliers), holding it whole or not at all
    // costs a set more than the bound admits. The kind with the largest
    // bound is split by whichever of its fractional items lowers the larger
    // of its parts' bounds most, until the kinds are many or keep many
    // items, or no split lowers a bound enough, or the work reaches its
    // limit.
    //
    // Where pricing the count itself cuts less than a sixteenth of the
    // linear gap (items of equal rates, which trade places at no cost),
    // the count does not set the sets apart, and splitting will not.
    wide_int first = to_beat;
    for (const open_kind& k : kinds) {
        first = std::max(first, k.highest);
    }
    const bool count_cuts = (priced.linear - first) * 16 >= wide_int{priced.linear} - to_beat;
    const auto kind_items = [&] {
        std::size_t kept = 0;
        for (const open_kind& k : kinds) {
            kept += k.kind.items.size();
        }
        return kept;
    };
    while (count_cuts && kinds.size() < most_kinds && work < work_limit &&
           kind_items() < most_kind_items * items.size()) {
        open_kind* top = nullptr;
        for (open_kind& k : kinds) {
            if (!k.final && (top == nullptr || k.highest > top->highest)) {
                top = &k;
            }
        }
        if (top == nullptr) {
            break;
        }
        // A split must lower the kind's bound by a sixteenth of its gap:
        // splits that shave less only multiply the kinds to search.
        std::vector<open_kind> chosen;
        wide_int lowest = top->highest - (top->highest - to_beat) / 16;
        bool split = false;
        // The item that only one side of the best lambda takes first: it
        // is what sets the kind's relaxation apart from its integer sets
        // where an outlier ties with the line. A split that cuts the gap
        // by a quarter is taken at once.
        for (const int f : {2, 0, 1}) {
            const std::size_t j = top->fractional[f];
            if (j == no_item || (f == 1 && j == top->fractional[0])) {
                continue;
            }
            if (split && (top->highest - lowest) * 4 >= top->highest - to_beat) {
                break;
            }
            std::optional<std::vector<open_kind>> parts =
                split_by(*top, j, capacity, to_beat, lowest, scratch, work);
            if (parts) {
                lowest = to_beat;
                for (const open_kind& part : *parts) {
                    lowest = std::max(lowest, part.highest);
                }
                chosen = std::move(*parts);
                split = true;
            }
        }
        if (!split) {
            top->final = true;
            continue;
        }
        // Parts whose bounds say no set of theirs beats `to_beat` are
        // gone already; where none is left, neither is the kind.
        if (chosen.empty()) {
            kinds.erase(kinds.begin() + (top - kinds.data()));
            continue;
        }
        *top = std::move(chosen.back());
        chosen.pop_back();
        for (open_kind& part : chosen) {
            kinds.push_back(std::move(part));
        }
    }
    // A split may have dropped every kind: then no set beats `to_beat`.
    priced.lowest = to_beat;
    if (!dropped && !kinds.empty()) {
        priced.lowest = kinds.front().highest;
        for (const open_kind& k : kinds) {
            priced.lowest = std::min(priced.lowest, k.highest);
        }
    }
    priced.kinds.reserve(kinds.size());
    for (open_kind& k : kinds) {
        priced.kinds.push_back(std::move(k.kind));
    }
    return priced;
}
