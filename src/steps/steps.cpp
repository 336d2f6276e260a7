// The engine that keeps the row as its steps, grown around the greedy
// solution (an expanding core, after Pisinger's minimal algorithm).
//
// The row `best` of the plain sweep is a non-decreasing step function of the
// weight: it is known completely by the pairs (weight, total) where it
// rises. Here a step stands for one set of items: the greedy set (every item
// more efficient than the break item) with some items near the break item
// added or removed. Items are taken alternately from both sides of the break
// item, nearest first: an item after it may be added to any step, an item
// before it may be removed from any step; a step may weigh more than the
// capacity as long as items before the break can still be removed.
//
// Why the answer is exact. Let `best` be the largest total of a feasible set
// seen so far (it is always the total of such a set: one the merges made, or
// one the search by exchanges built, exchanges.hpp), and suppose a feasible
// set X has a larger total. Call items "done" once the core has passed them.
// Then the row holds a step T no weaker than X's choice among the done
// items: T.weight <= S.weight and T.total >= S.total, where S is X's choice
// among the done items and the greedy choice among the others. This holds
// at the start (S is the greedy set) and is kept by each of the ways a step
// leaves the row:
// - Dominance: a step with no less weight and no more total than another
//   (an earlier one in weight order) is dropped. Whatever completes it
//   completes the other, to no less total and no more weight.
// - Bounds: X = S - R + A with R among the items not yet done before the
//   break and A among those after it. Every item of A is at most as
//   efficient as the next item to be added (e_a), every item of R at least
//   as efficient as the next to be removed (e_r), and e_r >= e_a. With room
//   = capacity - T.weight and T.weight - w(R) + w(A) <= capacity, the gain
//   v(A) - v(R) <= e_a w(A) - e_r w(R) is at most e_a * room when room >= 0
//   and e_r * room when room < 0 (then w(A) - w(R) <= room < 0). Totals are
//   integers, so T + R + A cannot beat T.total + floor(e * room); a step
//   whose bound is no more than `best` holds no such X. With nothing left to
//   remove, a step above the capacity can never fit, and with nothing left
//   to add, the bound of a step that fits is its own total. A second bound,
//   which also counts the items a set can hold, is argued the same way in
//   count_bound.hpp; a step either bound drops holds no such X.
// - Fixing: for any feasible set Y and e_b the break item's efficiency,
//   v(Y) = sum over Y of (v_i - e_b w_i) + e_b w(Y) <= e_b * capacity + the
//   terms of Y, which are >= 0 exactly before the break. So a set holding
//   item j after the break totals at most greedy + v_j + e_b (capacity -
//   greedy weight - w_j), and one without item j before it at most greedy -
//   v_j + e_b (capacity - greedy weight + w_j). An item whose bound is no
//   more than `best` is in no better set than the one found: it keeps its
//   greedy choice and costs no merge, and as `best` only grows, it stays
//   fixed; the bounds above then range over the items not fixed.
// - Units: every value is a multiple of g, their greatest common divisor,
//   and so is every total, `best` among them: a set better than `best`
//   totals at least best + g. So each bound and the fixing test are held
//   against best + g - 1 (`to_beat`) rather than `best`: a bound that
//   cannot reach best + g drops only sets that cannot beat `best`.
// So once the row is empty, or every item is done (then every step is a
// whole set, and `best` covers those that fit), no feasible set beats
// `best`: it is the optimum, which is what the plain sweep computes.

#include "steps.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <vector>

#include "bound.hpp"
#include "count_bound.hpp"
#include "exchanges.hpp"
#include "item_order.hpp"
#include "zeroed_array.hpp"

namespace {

// A step: one set of items, its weight, total and number of items.
struct step {
    std::int64_t weight;
    std::int64_t total;
    std::int64_t count;
};

exact_rate rate_of(step_item item) {
    return {item.value, item.weight};
}

struct engine {
    std::int64_t capacity;
    item_order order;
    std::int64_t best;
    // The greatest common divisor of the values, and best + it - 1: the
    // most a set can total and still not beat `best`.
    std::int64_t unit;
    std::int64_t to_beat;
    // The row is row[0, row_size), in order of weight, totals rising. Both
    // arrays only grow, and their memory comes from the system untouched,
    // in huge pages where it can: a large row's first writes would
    // otherwise cost a page fault every 170 steps, more than the merge.
    zeroed_array<step> row;
    zeroed_array<step> next;
    std::size_t row_size;
    steps_limits limits;
    std::size_t work;
    // Items [removed, added) are done: those before the break item may have
    // been removed, those from it on may have been added.
    std::size_t removed;
    std::size_t added;
    count_bound counts;
    // What the count bound adds to a step's total before its count is
    // taken off: shift * (the most items, or the fewest beating `best`).
    std::int64_t count_term;
    // How many searches by exchanges have run.
    std::size_t exchanges;
    // When the engine started, and the work done when the clock was last
    // read: it is read again once some work has been done since.
    std::chrono::steady_clock::time_point start;
    std::size_t clock_work;
    std::int64_t nanoseconds_per_work;
};

// Reading the clock takes some 20 ns; a unit of work takes 4 to 30 ns on
// the machines measured, so a read every 256 units costs well under 1%.
constexpr std::size_t work_between_clock_reads = 256;

// The time since the engine started.
std::int64_t elapsed_nanoseconds(const engine& e) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                e.start)
        .count();
}

// Whether `coming` more units of work would end beyond the engine's time,
// at the pace of the work done so far (at least a nanosecond a unit). The
// clock is read only once enough work has been done since its last read,
// or when the work to come is large.
bool out_of_time(engine& e, std::size_t coming) {
    if (e.limits.nanoseconds == std::numeric_limits<std::int64_t>::max()) {
        return false;
    }
    const std::size_t done = e.order.work + e.work;
    if (done < e.clock_work + work_between_clock_reads && coming < work_between_clock_reads) {
        return false;
    }
    e.clock_work = done;
    const std::int64_t elapsed = elapsed_nanoseconds(e);
    e.nanoseconds_per_work = std::max<std::int64_t>(
        1, elapsed / static_cast<std::int64_t>(std::max<std::size_t>(done, 1)));
    const auto ahead = static_cast<double>(coming) * static_cast<double>(e.nanoseconds_per_work);
    return static_cast<double>(elapsed) + ahead > static_cast<double>(e.limits.nanoseconds);
}

// The work the engine's time still leaves, at its pace so far.
std::size_t work_left_in_time(engine& e) {
    if (e.limits.nanoseconds == std::numeric_limits<std::int64_t>::max()) {
        return std::numeric_limits<std::size_t>::max();
    }
    const std::int64_t elapsed = elapsed_nanoseconds(e);
    if (elapsed >= e.limits.nanoseconds) {
        return 0;
    }
    return static_cast<std::size_t>((e.limits.nanoseconds - elapsed) /
                                    std::max<std::int64_t>(1, e.nanoseconds_per_work));
}

// A long row means that the bounds hold back little against `best`: then a
// better feasible total is searched for by exchanges around the greedy set
// (exchanges.hpp). Rows shorter than the first length, the common case,
// finish sooner than a search would. Each next search waits for a row
// four times longer and takes twice as many items on each side (a pass
// costs about the square of that, four units of work a move), so that a
// pass costs about as much as four merges of the row that called for it.
// Against searches of 64, 128 and 255 items at rows of 1,024, 8,192 and
// 65,536 steps, the first small search halved the work on strongly
// correlated instances of 1,000 items and subset sums of 100 and 1,000,
// and made it at most 1.5 times as much on a few others.
constexpr std::size_t exchange_rounds = 4;
constexpr std::size_t exchange_row[exchange_rounds] = {512, 2048, 8192, 65536};
constexpr std::size_t exchange_sample[exchange_rounds] = {32, 64, 128, 255};

// The next item to add and to remove, each sorted into place: the rates of
// the bounds. An exhausted side has no rate: a step that fits is then
// bounded by its own total, and one above the capacity can never fit.
struct rates {
    exact_rate add;
    exact_rate remove;
};

rates next_rates(engine& e) {
    rates r{no_rate, nothing_removable};
    if (e.added < e.order.items.size()) {
        if (e.added >= e.order.sorted_high) {
            sort_next_right(e.order);
        }
        r.add = rate_of(e.order.items[e.added]);
    }
    if (e.removed > 0) {
        if (e.removed - 1 < e.order.sorted_low) {
            sort_next_left(e.order);
        }
        r.remove = rate_of(e.order.items[e.removed - 1]);
    }
    return r;
}

// A feasible total: `best` if it is larger, and what a better set must
// then exceed.
void set_best(engine& e, std::int64_t total) {
    e.best = std::max(e.best, total);
    e.to_beat = e.best + e.unit - 1;
}

void update_count_term(engine& e) {
    if (e.counts.active) {
        e.count_term =
            e.counts.shift *
            (e.counts.shift >= 0 ? e.counts.most_items : fewest_items_beating(e.counts, e.to_beat));
    }
}

// What the count bound adds to a step of `count` items and `room`: the
// shift times how far its count may still change (count_bound.hpp).
inline std::int64_t count_gain(const engine& e, std::int64_t count, std::int64_t room) {
    std::int64_t gain = e.count_term - e.counts.shift * count;
    if (e.counts.shift > 0 && e.counts.step_weight > 0) {
        // floor(room / step_weight), rounded down for a negative room too,
        // and no fewer than the step's own items: a set cannot lose more,
        // and the product then stays within 64 bits.
        const std::int64_t weight = e.counts.step_weight;
        const std::int64_t more = room >= 0 ? room / weight : -((-room + weight - 1) / weight);
        gain = std::min(gain, e.counts.shift * std::max(more, -count));
    }
    return gain;
}

// Appends `s` to `out` when no earlier step dominates it (`highest` is the
// largest total before it in weight order) and its bound may beat `best`.
inline step* emit(step* out, step s, std::int64_t& highest, const engine& e, const rates& r) {
    if (s.total <= highest) {
        return out;
    }
    highest = s.total;
    const std::int64_t room = e.capacity - s.weight;
    if (!may_beat(room, s.total, e.to_beat, room >= 0 ? r.add : r.remove)) {
        return out;
    }
    if (e.counts.active && !may_beat(room, s.total + count_gain(e, s.count, room), e.to_beat,
                                     room >= 0 ? e.counts.add_rate : e.counts.remove_rate)) {
        return out;
    }
    *out++ = s;
    return out;
}

// Merges the row with its copy shifted by (weight, value) of one item, added
// (positive) or removed (negative), into `next`, keeping the steps that no
// other dominates and whose bound may beat `best`. Of two steps of equal
// weight the one of larger total comes first, so that the other is dropped
// as dominated.
bool merge(engine& e, std::int64_t shift_weight, std::int64_t shift_total,
           std::int64_t shift_count) {
    const step* const row = e.row.data();
    const std::size_t m = e.row_size;
    // No merge that the limits cannot hold: a long row's merge would
    // otherwise take the work far past the budget.
    if (2 * m > e.limits.steps || e.order.work + e.work + 2 * m > e.limits.work ||
        out_of_time(e, 2 * m)) {
        return false;
    }
    e.work += 2 * m;
    // The best shifted step that fits: the last one that fits, as totals
    // rise with weight.
    const step* const fits =
        std::upper_bound(row, row + m, e.capacity - shift_weight,
                         [](std::int64_t w, const step& s) { return w < s.weight; });
    if (fits != row) {
        set_best(e, std::prev(fits)->total + shift_total);
    }
    update_count_term(e);
    const rates r = next_rates(e);
    if (e.next.size() < 2 * m) {
        e.next.resize(2 * m);
    }
    step* out = e.next.data();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    const step* kept = row;
    const step* shifted = row;
    const step* const end = row + m;
    while (kept != end && shifted != end) {
        const step moved{shifted->weight + shift_weight, shifted->total + shift_total,
                         shifted->count + shift_count};
        if (kept->weight < moved.weight ||
            (kept->weight == moved.weight && kept->total >= moved.total)) {
            out = emit(out, *kept++, highest, e, r);
        } else {
            out = emit(out, moved, highest, e, r);
            ++shifted;
        }
    }
    for (; kept != end; ++kept) {
        out = emit(out, *kept, highest, e, r);
    }
    for (; shifted != end; ++shifted) {
        out = emit(out,
                   {shifted->weight + shift_weight, shifted->total + shift_total,
                    shifted->count + shift_count},
                   highest, e, r);
    }
    const auto count = static_cast<std::size_t>(out - e.next.data());
    std::swap(e.row, e.next);
    e.row_size = count;
    return true;
}

// Drops the steps whose bound no longer may beat `best`, after an item was
// fixed: the rates have moved on without a merge.
void prune(engine& e) {
    update_count_term(e);
    const rates r = next_rates(e);
    e.work += e.row_size;
    step* out = e.row.data();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < e.row_size; ++i) {
        out = emit(out, e.row[i], highest, e, r);
    }
    e.row_size = static_cast<std::size_t>(out - e.row.data());
}

}  // namespace

steps_outcome steps_best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                               std::span<const std::int32_t> weights, steps_limits limits) {
    const std::size_t n = values.size();
    std::int64_t total_weight = 0;
    std::int64_t value_sum = 0;
    std::int64_t unit = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total_weight += weights[i];
        value_sum += values[i];
        unit = std::gcd(unit, std::int64_t{values[i]});
    }
    if (total_weight <= capacity) {
        return {true, value_sum, 0};
    }
    engine e{capacity, {}, 0, unit, 0,  {}, {}, 0,
             limits,   0,  0, 0,    {}, 0,  0,  std::chrono::steady_clock::now(),
             0,        1};
    e.order.items.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        e.order.items[i] = {values[i], weights[i]};
    }
    const break_point b = find_break(e.order, capacity);
    const std::vector<step_item>& items = e.order.items;
    const greedy_fix greedy{capacity - b.weight_before, b.value_before, rate_of(items[b.index])};

    // A first feasible total: the greedy set, then every later item that
    // still fits, in whatever order they lie.
    std::int64_t room = capacity - b.weight_before;
    std::int64_t first = b.value_before;
    for (std::size_t i = b.index + 1; i < n; ++i) {
        if (items[i].weight <= room) {
            room -= items[i].weight;
            first += items[i].value;
        }
    }
    set_best(e, first);

    e.counts =
        make_count_bound(e.order, b.index, capacity, b.weight_before, b.value_before, e.to_beat);
    // Room for the most steps the row can have, taken at once: only the pages
    // written are ever backed. Steps have distinct weights, from 0 to the
    // total weight, and n items make at most 2^n sets; the limits and a few
    // million cap it, beyond which the arrays grow as they must.
    const std::size_t most_sets = n < 22 ? std::size_t{1} << n : std::size_t{1} << 22;
    const std::size_t reserved =
        std::min({limits.steps, most_sets, static_cast<std::size_t>(total_weight) + 1});
    e.row.reserve(reserved);
    e.next.reserve(reserved);
    e.row.push_back({b.weight_before, b.value_before, static_cast<std::int64_t>(b.index)});
    e.row_size = 1;
    e.removed = b.index;
    e.added = b.index;
    while (e.row_size > 0 && (e.added < n || e.removed > 0)) {
        if (e.order.work + e.work > limits.work || out_of_time(e, 0)) {
            return {false, 0, e.order.work + e.work};
        }
        // Whether the last item was fixed, so that the bounds of the row have
        // not yet seen the rates move past it.
        bool stale = false;
        if (e.added < n) {
            next_rates(e);
            const step_item item = items[e.added++];
            if (may_change(greedy, item.weight, item.value, true, e.to_beat)) {
                if (!merge(e, item.weight, item.value, 1)) {
                    return {false, 0, e.order.work + e.work};
                }
            } else {
                stale = true;
            }
        }
        if (e.removed > 0) {
            next_rates(e);
            const step_item item = items[--e.removed];
            if (may_change(greedy, item.weight, item.value, false, e.to_beat)) {
                if (!merge(e, -std::int64_t{item.weight}, -std::int64_t{item.value}, -1)) {
                    return {false, 0, e.order.work + e.work};
                }
                stale = false;
            } else {
                stale = true;
            }
        }
        if (stale) {
            prune(e);
        }
        if (e.exchanges < exchange_rounds && e.row_size >= exchange_row[e.exchanges]) {
            // The search's memory comes out of what the limits leave to
            // the two lists of steps beyond what they have taken: without
            // that room, no search (and no later one, which takes more).
            const std::size_t taken = std::max(e.row.size(), e.next.size());
            const std::size_t spare = limits.steps > taken ? limits.steps - taken : 0;
            const std::size_t sample = exchange_sample[e.exchanges];
            if (exchange_bytes(sample) / (2 * sizeof(step)) < spare) {
                // Only `best` changes: the next merge drops the steps that
                // the new total leaves behind.
                const std::size_t left = work_left_in_time(e);
                const std::size_t work_limit =
                    std::min(limits.work > e.order.work ? limits.work - e.order.work : 0,
                             left > std::numeric_limits<std::size_t>::max() - e.work
                                 ? std::numeric_limits<std::size_t>::max()
                                 : e.work + left);
                set_best(
                    e, best_by_exchanges(items, b.index, capacity, b.weight_before, b.value_before,
                                         e.best, sample, e.exchanges, work_limit, e.work));
                ++e.exchanges;
            } else {
                e.exchanges = exchange_rounds;
            }
        }
    }
    return {true, e.best, e.order.work + e.work};
}
