// The row kept as its steps under rounded bounds.
//
// The items are taken in order of value per unit of weight, most efficient
// first: item i is the (i + 1)-th of that order. A step is a set of the
// items taken so far that fits: its weight and total.
//
// The rounded rows. With s a shift and q = 2^s, let U_k(r) be the largest
// total of a set of the items from k * K on (K items a segment) whose
// weights, each rounded down to a multiple of q and counted in units of q,
// add up to at most r. For any set A of those items that fits a room R,
// the sum of floor(w / q) over A is at most floor(w(A) / q), at most
// floor(R / q): A is one of the sets U_k counts at floor(R / q), so
// v(A) <= U_k(R >> s). U_k is a plain row over at most (capacity >> s) + 1
// entries, swept by the dense sweep over the rounded weights of the
// segments from the last one down (an item whose weight rounds to 0 fits
// in every room: its value is added to every entry); and it only grows
// with the items it ranges over, so U_k bounds any set of the items from
// any item at or after k * K.
//
// Why a run is exact. A run is given a floor f (a multiple of g, the
// values' greatest common divisor, as is every total) and finds the best
// total above it, or proves there is none. Let `best` be the larger of f
// and the largest total of a step seen so far (always a set that fits),
// and X a set that fits with v(X) > best. After items 0..i, the row holds
// a step T with T.weight <= w(X_i) and T.total >= v(X_i), where X_i is X's
// choice among items 0..i. This holds at the start (the empty step), and
// through each item:
// - Merging: the row becomes the steps without the item and the steps with
//   it that fit; X_i is X_{i-1} with or without item i, and so is a step
//   that stood for X_{i-1} (with the item, it weighs at most w(X_i) <= the
//   capacity, so it fits).
// - Dominance: a step with no less weight and no more total than a lighter
//   one is dropped; whatever completes it completes that one.
// - Bounds: the rest of X, A = X - X_i, holds items after i only and fits
//   the room capacity - w(X_i) <= capacity - T.weight, so with k = (i + 1)
//   / K (then k * K <= i + 1), v(X) = v(X_i) + v(A) <= T.total +
//   U_k((capacity - T.weight) >> s). A step is dropped only where that
//   falls short of best + g, the least total a set that beats `best` can
//   have: it stands for no such X.
// Once every item is taken, T stands for X itself and fits, so best >=
// v(T) >= v(X): no set that fits beats the final `best`. Where it is above
// f it is the total of a step, the optimum; where it is f, no set beats f.
//
// Floors. U_0(capacity >> s), rounded down to a multiple of g, is at least
// the optimum (the whole set is one U_0 counts). Runs from floors just
// below it, falling by g, 2g, 4g and so on, either find the optimum or
// prove it at most the floor, which becomes the new bound; a floor never
// falls below the total of the greedy solution (a set that fits), and a
// run from that floor that finds nothing above it proves it the optimum.
#include "rounded.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <unordered_set>
#include <vector>

#include "steps/item_order.hpp"
#include "zeroed_array.hpp"

namespace {

struct step {
    std::int64_t weight;
    std::int64_t total;
};

unsigned least_shift(std::int64_t capacity, std::size_t entries) {
    unsigned shift = 0;
    while ((capacity >> shift) + 1 > static_cast<std::int64_t>(entries)) {
        ++shift;
    }
    return shift;
}

// The rows of `r`, swept from the last run of items to the first over a
// row of `entry`: 32-bit where the items' values add up to less than 2^31,
// which no entry can exceed, and the sweep moves half the bytes.
template <typename entry>
void sweep_runs(sweep_isa isa, sweep_schedule schedule, std::span<const step_item> items,
                rounded_rows& r) {
    const std::size_t n = items.size();
    zeroed_array<entry> row(r.entries);
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
    std::int64_t free_value = 0;  // of the items from this segment on that round to 0
    const auto last = static_cast<std::int64_t>(r.entries) - 1;
    for (std::size_t k = r.segments; k-- > 0;) {
        values.clear();
        weights.clear();
        std::int64_t rounded_weight = 0;
        for (std::size_t i = k * r.per_segment; i < std::min(n, (k + 1) * r.per_segment); ++i) {
            const std::int32_t weight = items[i].weight >> r.shift;
            if (weight == 0) {
                free_value += items[i].value;
            } else {
                values.push_back(items[i].value);
                weights.push_back(weight);
                rounded_weight += weight;
            }
        }
        // Told that a full row's weight came before and more than one comes
        // after, the sweep keeps every entry exact, as the bounds read any.
        if (!values.empty()) {
            dense_sweep(isa, schedule, std::span<entry>(row), last, 2 * last + rounded_weight + 1,
                        values, weights);
        }
        std::int64_t* out = r.rows.data() + k * r.entries;
        for (std::size_t e = 0; e < r.entries; ++e) {
            out[e] = std::int64_t{row[e]} + free_value;
        }
    }
}

rounded_rows make_rows(sweep_isa isa, sweep_schedule schedule, std::span<const step_item> items,
                       std::int64_t capacity, unsigned shift, std::size_t segments) {
    rounded_rows r;
    const std::size_t n = items.size();
    r.shift = shift;
    r.entries = static_cast<std::size_t>(capacity >> shift) + 1;
    r.per_segment = (n + segments - 1) / segments;
    r.segments = (n + r.per_segment - 1) / r.per_segment;
    r.rows = zeroed_array<std::int64_t>((r.segments + 1) * r.entries);
    std::int64_t value_sum = 0;
    for (const step_item it : items) {
        value_sum += it.value;
    }
    if (value_sum <= std::numeric_limits<std::int32_t>::max()) {
        sweep_runs<std::int32_t>(isa, schedule, items, r);
    } else {
        sweep_runs<std::int64_t>(isa, schedule, items, r);
    }
    return r;
}

enum class run_end { found, none, out_of_limits };

struct run_outcome {
    run_end end;
    std::int64_t total;
};

// One run from `floor` (a multiple of `unit`), the merges counted in `work`.
run_outcome run_above(std::span<const step_item> items, const rounded_rows& rows,
                      std::int64_t capacity, std::int64_t floor, std::int64_t unit,
                      const rounded_limits& limits, std::uint64_t& work) {
    std::vector<step> row{{0, 0}};
    std::vector<step> next;
    std::int64_t best = floor;
    for (std::size_t i = 0; i < items.size() && !row.empty(); ++i) {
        const std::int64_t weight = items[i].weight;
        const std::int64_t value = items[i].value;
        // The steps with the item that fit: a prefix of the row.
        const std::size_t with = static_cast<std::size_t>(
            std::upper_bound(row.begin(), row.end(), capacity - weight,
                             [](std::int64_t w, const step& s) { return w < s.weight; }) -
            row.begin());
        if (row.size() + with > limits.steps) {
            return {run_end::out_of_limits, 0};
        }
        next.clear();
        std::int64_t last_total = -1;
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < row.size() || b < with) {
            step s;
            if (b == with) {
                s = row[a++];
            } else {
                const step t{row[b].weight + weight, row[b].total + value};
                if (a < row.size() && (row[a].weight < t.weight ||
                                       (row[a].weight == t.weight && row[a].total >= t.total))) {
                    s = row[a++];
                } else {
                    s = t;
                    ++b;
                }
            }
            if (s.total > last_total) {
                next.push_back(s);
                last_total = s.total;
            }
        }
        work += next.size();
        if (work > limits.work) {
            return {run_end::out_of_limits, 0};
        }
        best = std::max(best, next.back().total);
        row.clear();
        const std::int64_t* const rest = rows.row_from(i + 1);
        for (const step& s : next) {
            if (s.total + rest[static_cast<std::size_t>((capacity - s.weight) >> rows.shift)] >
                best + unit - 1) {
                row.push_back(s);
            }
        }
    }
    return best > floor ? run_outcome{run_end::found, best} : run_outcome{run_end::none, 0};
}

std::vector<step_item> by_efficiency(const prepared_instance& prepared) {
    std::vector<step_item> items(prepared.values.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = {prepared.values[i], prepared.weights[i]};
    }
    std::stable_sort(items.begin(), items.end(), more_efficient);
    return items;
}

std::int64_t values_unit(std::span<const step_item> items) {
    std::int64_t unit = 0;
    for (const step_item& item : items) {
        unit = std::gcd(unit, std::int64_t{item.value});
    }
    return std::max<std::int64_t>(unit, 1);
}

// The floors, from the rounded bound down to the greedy total.
std::optional<std::int64_t> by_floors(std::span<const step_item> items, const rounded_rows& rows,
                                      std::int64_t capacity, std::int64_t lower,
                                      const rounded_limits& limits) {
    const std::int64_t unit = values_unit(items);
    std::int64_t upper = rows.bound(0, capacity) / unit * unit;
    std::uint64_t work = 0;
    for (std::int64_t fall = unit; upper > lower; fall *= 2) {
        const std::int64_t floor = std::max(upper - fall, lower);
        const run_outcome run = run_above(items, rows, capacity, floor, unit, limits, work);
        if (run.end == run_end::found) {
            return run.total;
        }
        if (run.end == run_end::out_of_limits) {
            return std::nullopt;
        }
        upper = floor;
    }
    return lower;
}

// A step merged is priced as this many updates of the dense sweep: about
// 12 ns for the merge, the bound's read and the copy (groups of 5, 1,200
// items under 10^7: 4 million steps in 48 ms), against 3 to 10 updates a
// nanosecond for a full row from memory or from the caches.
constexpr std::uint64_t step_updates = 64;

// Rounded rows of at most this many entries: 32 MiB each.
constexpr std::size_t most_rounded_entries = std::size_t{1} << 22;
constexpr std::size_t most_segments = 16;

// The most distinct rounded weights, or a sixteenth of the items, where the
// rows are tried, and never more than a sixteenth of the rounded row's
// entries: groups of items of half, a quarter and so on of the capacity
// have two or three in each group.
constexpr std::size_t most_distinct_weights = 32;
constexpr std::int32_t heavy_units = 16;

}  // namespace

std::optional<std::int64_t> rounded_best_total(sweep_isa isa, sweep_schedule schedule,
                                               const prepared_instance& prepared,
                                               const rounded_limits& limits) {
    const std::vector<step_item> items = by_efficiency(prepared);
    if (items.empty() || limits.entries < 2 || limits.segments == 0) {
        return items.empty() ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    const rounded_rows rows =
        make_rows(isa, schedule, items, prepared.capacity,
                  least_shift(prepared.capacity, limits.entries), limits.segments);
    return by_floors(items, rows, prepared.capacity, greedy_fill(items, prepared.capacity, 0),
                     limits);
}

rounded_rows make_rounded_rows(std::span<const step_item> items, std::int64_t capacity,
                               unsigned shift, std::size_t segments) {
    return make_rows(chosen_isa(), sweep_schedule::chosen, items, capacity, shift, segments);
}

std::optional<rounded_plan> plan_rounded(const prepared_instance& prepared, std::int64_t budget) {
    const std::int64_t capacity = prepared.capacity;
    const std::size_t n = prepared.values.size();
    if (prepared.total_weight <= capacity || budget <= 0) {
        return std::nullopt;
    }
    // The finest unit whose rows cost at most half the budget to sweep and
    // of which at least four fit in half the memory of a 32-bit row over
    // the capacity (the full row that would take over), which the rows and
    // the steps share.
    const std::uint64_t memory = static_cast<std::uint64_t>(capacity) * 4;
    unsigned shift = least_shift(capacity, most_rounded_entries);
    const auto entries_at = [&](unsigned s) { return static_cast<std::size_t>(capacity >> s) + 1; };
    while (static_cast<double>(n) * static_cast<double>(entries_at(shift)) >
               static_cast<double>(budget) / 2 ||
           4 * entries_at(shift) * sizeof(std::int64_t) > memory / 2) {
        if (++shift > 30) {
            return std::nullopt;
        }
    }
    // Rounding by less than 4 leaves rows nearly as wide as the full row.
    if (shift < 2) {
        return std::nullopt;
    }
    // A set that fits holds at most as many items as the lightest that fit
    // together, each of which loses less than 2^s to the rounding. Where
    // that could come near the gap the linear relaxation leaves above the
    // greedy solution, the rounded bound has little room to be sharper;
    // that gap is less than the break item's value, and so than the
    // largest. First without a sort or a copy: with t the largest value
    // over 2^(s+1), t + 1 items of weight at most capacity / (t + 1) fit
    // together.
    const double unit = std::ldexp(1.0, static_cast<int>(shift));
    const std::int32_t largest_value =
        *std::max_element(prepared.values.begin(), prepared.values.end());
    const auto fewest_too_many = static_cast<std::int64_t>(largest_value / (2 * unit)) + 1;
    if (fewest_too_many <= static_cast<std::int64_t>(n)) {
        const std::int64_t light = capacity / fewest_too_many;
        const auto light_items = std::count_if(prepared.weights.begin(), prepared.weights.end(),
                                               [&](std::int32_t w) { return w <= light; });
        if (light_items >= fewest_too_many) {
            return std::nullopt;
        }
    }
    // The rounded bound is sharper than the linear one only where the sums
    // of the rounded weights leave gaps near the capacity, which few
    // distinct rounded weights do (groups of near-equal weight), and
    // weights spread over a range do not: their sums fill every room,
    // rounded or not, and the rows would be lost. Counted before anything
    // is sorted, and given up on at the first weight too many.
    // Nor where no item is heavy in units: each loses up to one unit to the
    // rounding, and a bound from items of a few units each is no sharper.
    const std::size_t most_distinct =
        std::min(std::max(most_distinct_weights, n / 16), entries_at(shift) / 16);
    std::unordered_set<std::int32_t> distinct;
    bool heavy = false;
    for (const std::int32_t weight : prepared.weights) {
        const std::int32_t units = weight >> shift;
        heavy = heavy || units >= heavy_units;
        if (units > 0 && distinct.insert(units).second && distinct.size() > most_distinct) {
            return std::nullopt;
        }
    }
    if (!heavy) {
        return std::nullopt;
    }
    // Then the count exactly.
    const std::int64_t most_items = most_adding_up_to(
        std::vector<std::int32_t>(prepared.weights.begin(), prepared.weights.end()), capacity,
        false);
    const double slack = static_cast<double>(most_items) * 2 * unit;
    if (slack > static_cast<double>(largest_value)) {
        return std::nullopt;
    }
    const std::size_t entries = entries_at(shift);
    rounded_plan plan{};
    plan.items = by_efficiency(prepared);
    const std::vector<step_item>& items = plan.items;
    plan.capacity = prepared.capacity;
    plan.shift = shift;
    plan.row_updates = static_cast<std::uint64_t>(n) * entries;
    // The greedy solution, a set that fits, and the linear relaxation's
    // bound, from the break item.
    std::int64_t weight_before = 0;
    std::int64_t value_before = 0;
    std::size_t b = 0;
    while (weight_before + items[b].weight <= capacity) {
        weight_before += items[b].weight;
        value_before += items[b].value;
        ++b;
    }
    plan.lower = greedy_fill(items, capacity, 0);
    plan.linear = value_before + (capacity - weight_before) * items[b].value / items[b].weight;
    if (slack > static_cast<double>(plan.linear - plan.lower)) {
        return std::nullopt;
    }
    const std::uint64_t row_bytes = entries * sizeof(std::int64_t);
    plan.segments = std::min<std::size_t>(
        {most_segments, static_cast<std::size_t>(memory / 2 / row_bytes) - 1, n});
    plan.limits = {
        entries, plan.segments,
        (static_cast<std::uint64_t>(budget) - plan.row_updates) / step_updates,
        static_cast<std::size_t>((memory - (plan.segments + 1) * row_bytes) / (4 * sizeof(step)))};
    return plan;
}

rounded_rows sweep_rounded_rows(const rounded_plan& plan) {
    return make_rounded_rows(plan.items, plan.capacity, plan.shift, plan.segments);
}

std::optional<std::int64_t> rounded_best_total(const rounded_plan& plan, const rounded_rows& rows) {
    // The steps only where the rounded bound closes a quarter of that gap.
    const std::int64_t upper = rows.bound(0, plan.capacity);
    if (upper <= plan.lower) {
        return plan.lower;
    }
    if (4 * (upper - plan.lower) > 3 * (plan.linear - plan.lower)) {
        return std::nullopt;
    }
    return by_floors(plan.items, rows, plan.capacity, plan.lower, plan.limits);
}
