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
// - Out of order: a few items may be done before the core reaches them
//   (`pulled`): merged at once like any other, so the row holds steps for
//   both of their choices, and skipped when the core reaches them. The
//   bounds only ever range over items not done, which this makes fewer.
// - Floors: a run may be told that it need find no total at most `floor`;
//   then to_beat is taken above the floor as well, and the run proves that
//   no set beats max(best, floor).
// - Pricing the count: a run for one kind of set (by the count of items it
//   holds, lagrange_bound.hpp) also drops a step whose bound (1) there, with
//   the gains of the items not done, cannot beat to_beat, and, for sets of
//   at least k items, a step that cannot reach k items with the room it
//   has (count_bound.hpp). Both hold for every set of the kind.
// So once the row is empty, or every item is done (then every step is a
// whole set, and `best` covers those that fit), no feasible set beats
// `best`: it is the optimum, which is what the plain sweep computes.
//
// Kinds of sets. Where the count of items matters (values near a line, a
// count bound out of reach for a few outliers), a run whose row grows long
// prices it: the sets split into kinds that together hold every set that
// beats `best` (lagrange_bound.hpp), each with a bound far below the linear
// one. Each kind is searched on its own, with floors falling from its
// largest total by one unit, two, four and so on, on the instance that
// its bound leaves once the items it fixes for every set of the kind above
// the floor are taken out: a run that finds a set above its floor has
// found the best of the kind (every better set of it is one the run
// considers), and one that does not proves that none of the kind beats the
// floor. Once a kind's floor is no more than `best`, that run settles it;
// once every kind is settled, `best` is the optimum of all of them. A kind
// may be one whose sets all hold some items (`held`, split off where the
// relaxation took a fraction of them): it is searched on the rest, within
// the capacity less their weight, and their value is added to what its
// runs find, which leaves every step of the argument as it is.
//
// Probing. Where the kinds' bounds do not pay against `best`, a run may
// search them by levels for a while only to find a better total: what it
// finds is the total of a feasible set, so `best` stays one, and the run
// goes on from where it was; nothing it proves is used.
//
// Levels below the cut. A run may stop early for a bound from the
// capacity taken modulo the break item's weight (cut_bound.hpp): no set
// totals more than its `highest`, and for a level L, every set totalling
// more than L keeps the choices its fixing decides at L. So each level is
// a run, with floor L, on the instance those choices leave (the items
// taken out with their weight and value): one that finds a set above L has
// found the best of all sets, as every better set is one it considers; one
// that does not proves that none beats L, and the next level is lower. The
// last level is `best` (or the floor), whose run settles it. Where the
// levels stop before that, the instance is run as it is with `best` as its
// floor: what that run does not find is no better than `best`, a feasible
// total, which is then the answer.

#include "steps.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <vector>

#include "bound.hpp"
#include "count_bound.hpp"
#include "cut_bound.hpp"
#include "exchanges.hpp"
#include "item_order.hpp"
#include "lagrange_bound.hpp"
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
    // The greatest common divisor of the values, and the most a set can
    // total and still not beat `best` nor `floor` (below the total of
    // every set the run has to find), a multiple of it less one.
    std::int64_t unit;
    std::int64_t floor;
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
    // The work of the last aiming of the count bound.
    std::size_t last_aim_work;
    // Whether the count bound is held to the steps: it rests, for
    // `count_rest` aimings or until `best` rises, where it dropped few of
    // the steps it was held to since the last one (`count_checked`,
    // `count_dropped`), as on instances where the plain bound does as well
    // and the count bound only costs time.
    bool counts_in_use;
    std::size_t count_rest;
    std::size_t count_checked;
    std::size_t count_dropped;
    // Items done out of order, that the core skips when it reaches them.
    std::vector<pulled_item> pulled;
    // The bound that prices the count (lagrange_bound.hpp), when active,
    // and what the items not yet done may still add to it.
    lagrange_bound lagrange;
    wide_int open_gains;
    // The fewest items of the sets the run searches: 0 but for a kind of
    // sets of at least so many.
    std::int64_t fewest_items;
    // How many searches by exchanges have run.
    std::size_t exchanges;
    // When the engine started, and the work done when the clock was last
    // read: it is read again once some work has been done since.
    std::chrono::steady_clock::time_point start;
    std::size_t clock_work;
    std::int64_t nanoseconds_per_work;
    // Whether the clock, when last read, was past the engine's time.
    bool late;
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
    e.late = elapsed > e.limits.nanoseconds;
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

// The most that the engine's work may reach within its limits' work and
// the time they leave, at its pace so far.
std::size_t work_within_limits(engine& e) {
    const std::size_t left = work_left_in_time(e);
    return std::min(e.limits.work > e.order.work ? e.limits.work - e.order.work : 0,
                    left > std::numeric_limits<std::size_t>::max() - e.work
                        ? std::numeric_limits<std::size_t>::max()
                        : e.work + left);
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

// floor(x / d) for d > 0, rounded down for a negative x too.
std::int64_t floor_divide(std::int64_t x, std::int64_t d) {
    return x >= 0 ? x / d : -((-x + d - 1) / d);
}

// The most a set can total and not beat `beaten`, where every total is a
// multiple of `unit`: the largest multiple of the unit at most `beaten`,
// plus the unit, less one. Totals and floors lie within 2^62 in size.
std::int64_t to_beat_above(std::int64_t beaten, std::int64_t unit) {
    return (floor_divide(beaten, unit) + 1) * unit - 1;
}

// A feasible total: `best` if it is larger, and what a better set must
// then exceed.
void set_best(engine& e, std::int64_t total) {
    if (total > e.best) {
        // A better total can make the count bound decisive: no rest.
        e.counts_in_use = true;
        e.count_rest = 0;
    }
    e.best = std::max(e.best, total);
    e.to_beat = to_beat_above(std::max(e.best, e.floor), e.unit);
}

void update_count_term(engine& e) {
    if (e.counts.active) {
        e.count_term =
            e.counts.shift * (e.counts.shift >= 0 ? e.counts.most_items : e.counts.fewest_items);
    }
}

// What the count bound adds to a step of `count` items and `room`: the
// shift times how far its count may still change (count_bound.hpp).
inline std::int64_t count_gain(const engine& e, std::int64_t count, std::int64_t room) {
    std::int64_t gain = e.count_term - e.counts.shift * count;
    // The room limits the count only where it holds fewer than the items
    // the set may still gain, most_items - count (gain = shift times that):
    // the division is left to those steps.
    if (e.counts.shift > 0 && e.counts.step_weight > 0 &&
        room < (e.counts.most_items - count) * e.counts.step_weight) {
        // floor(room / step_weight), rounded down for a negative room too,
        // and no fewer than the step's own items: a set cannot lose more,
        // and the product then stays within 64 bits.
        const std::int64_t more = floor_divide(room, e.counts.step_weight);
        gain = std::min(gain, e.counts.shift * std::max(more, -count));
    }
    return gain;
}

// How many steps the count bound was held to, and how many it dropped.
struct count_tally {
    std::size_t checked;
    std::size_t dropped;
};

// The count bound's test of a step, tallied; kept out of the merge's loop,
// which it would slow where the bound is not in use.
[[gnu::noinline]] bool count_may_beat(const engine& e, step s, std::int64_t room,
                                      count_tally& tally) {
    ++tally.checked;
    if (!may_beat(room, s.total + count_gain(e, s.count, room), e.to_beat,
                  room >= 0 ? e.counts.add_rate : e.counts.remove_rate)) {
        ++tally.dropped;
        return false;
    }
    return true;
}

// The tests of a run for one kind of set (lagrange_bound.hpp), kept out of
// the merge's loop, which they would slow where no kind is searched.
[[gnu::noinline]] bool may_hold_better(const engine& e, step s, std::int64_t room) {
    // A set of at least `fewest_items` items: a step that cannot reach
    // that many, by the room it has (count_bound.hpp), holds none.
    if (e.fewest_items > 0 && e.counts.step_weight > 0) {
        if (s.count + floor_divide(room, e.counts.step_weight) < e.fewest_items) {
            return false;
        }
    }
    if (e.lagrange.active && !may_beat_counted(e.lagrange, e.capacity, s.total, s.count, s.weight,
                                               e.open_gains, e.to_beat)) {
        return false;
    }
    return true;
}

// The count bound rests for this many aimings (or until `best` rises)
// where, held to `count_sample` steps, it dropped fewer than one in
// `count_use` of them.
constexpr std::size_t count_rest_aims = 3;
constexpr std::size_t count_sample = 4096;
constexpr std::size_t count_use = 32;

// Appends `s` to `out` when no earlier step dominates it (`highest` is the
// largest total before it in weight order) and its bound may beat `best`.
[[gnu::always_inline]] inline step* emit(step* out, step s, std::int64_t& highest, const engine& e,
                                         const rates& r, count_tally& tally) {
    if (s.total <= highest) {
        return out;
    }
    highest = s.total;
    const std::int64_t room = e.capacity - s.weight;
    if (!may_beat(room, s.total, e.to_beat, room >= 0 ? r.add : r.remove)) {
        return out;
    }
    if (e.counts.active && e.counts_in_use && !count_may_beat(e, s, room, tally)) {
        return out;
    }
    if ((e.fewest_items > 0 || e.lagrange.active) && !may_hold_better(e, s, room)) {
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
    count_tally tally{0, 0};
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
            out = emit(out, *kept++, highest, e, r, tally);
        } else {
            out = emit(out, moved, highest, e, r, tally);
            ++shifted;
        }
    }
    for (; kept != end; ++kept) {
        out = emit(out, *kept, highest, e, r, tally);
    }
    for (; shifted != end; ++shifted) {
        out = emit(out,
                   {shifted->weight + shift_weight, shifted->total + shift_total,
                    shifted->count + shift_count},
                   highest, e, r, tally);
    }
    const auto count = static_cast<std::size_t>(out - e.next.data());
    e.count_checked += tally.checked;
    e.count_dropped += tally.dropped;
    if (e.count_checked >= count_sample) {
        if (e.count_dropped * count_use < e.count_checked) {
            e.counts_in_use = false;
            e.count_rest = count_rest_aims;
        }
        e.count_checked = 0;
        e.count_dropped = 0;
    }
    std::swap(e.row, e.next);
    e.row_size = count;
    return true;
}

// Drops the steps whose bound no longer may beat `best`, after an item was
// fixed: the rates have moved on without a merge.
void prune(engine& e) {
    update_count_term(e);
    const rates r = next_rates(e);
    count_tally tally{0, 0};
    e.work += e.row_size;
    step* out = e.row.data();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < e.row_size; ++i) {
        out = emit(out, e.row[i], highest, e, r, tally);
    }
    e.row_size = static_cast<std::size_t>(out - e.row.data());
}

// How a run of the engine ended: with the best total of its instance (or
// the proof that none beats its floor), out of its limits, or early, with
// multipliers of the bound that prices the count that say a run of its own
// should start over with it, or early, with a bound from the break item's
// row (cut_bound.hpp) that says levels below it should be searched first.
enum class run_end { solved, out_of_limits, priced, cut };

// An instance with some items' choice made: the items still open, the
// capacity they leave, and the value of the items taken.
struct reduced_instance {
    std::vector<step_item> items;
    std::int64_t capacity;
    std::int64_t taken;
    std::int64_t taken_count;
};

// An item's choice in every set better than some total: open, or taken, or
// left out.
enum class fixed_choice { open, taken, left_out };

// The instance that the choices `choice_of(index, item)` leave: the items
// taken out along with their weight and value, those left out dropped, and
// an open item heavier than the capacity left dropped too, as no set that
// takes the items taken holds it. Where those weigh more than the capacity,
// no such set exists: the capacity left is negative.
template <typename Choice>
reduced_instance reduced_by(std::span<const step_item> items, std::int64_t capacity,
                            Choice choice_of) {
    reduced_instance reduced{{}, capacity, 0, 0};
    for (std::size_t i = 0; i < items.size(); ++i) {
        switch (choice_of(i, items[i])) {
            case fixed_choice::open:
                reduced.items.push_back(items[i]);
                break;
            case fixed_choice::taken:
                reduced.capacity -= items[i].weight;
                reduced.taken += items[i].value;
                ++reduced.taken_count;
                break;
            case fixed_choice::left_out:
                break;
        }
    }
    std::erase_if(reduced.items, [&](step_item it) { return it.weight > reduced.capacity; });
    return reduced;
}

// Fixes every item whose reduced cost decides it for every set totalling
// more than `to_beat` (lagrange_bound.hpp): such sets take exactly the
// items fixed in and leave those fixed out.
reduced_instance fixed_by(const lagrange_bound& bound, std::span<const step_item> items,
                          std::int64_t capacity, std::int64_t to_beat) {
    return reduced_by(items, capacity, [&](std::size_t, step_item it) {
        if (!fixed_by_cost(bound, it, to_beat)) {
            return fixed_choice::open;
        }
        return reduced_cost(bound, it) > 0 ? fixed_choice::taken : fixed_choice::left_out;
    });
}

struct run_result {
    run_end end;
    std::int64_t best;
    // When priced: kinds of sets that together cover every set, each with
    // its bound (lagrange_bound.hpp).
    std::vector<counted_kind> bounds;
    // When priced: the instance with the items that the fixing test of the
    // greedy set decides taken out, which the multipliers are for. When
    // cut: the whole instance, its items in the order of the bound.
    reduced_instance base;
    // When cut: the bound, and where the break item lies in `base.items`.
    cut_bound cut;
    std::size_t break_index;
};

// What a run is asked: the totals it need not find (at most `floor`), the
// multipliers of the bound that prices the count (inactive: none), and
// whether it may stop early to have them found.
struct run_setup {
    std::int64_t floor;
    lagrange_bound multipliers;
    bool may_price;
    // How deep the run lies among runs for kinds of sets.
    int depth;
    // Whether it may stop early to have levels below the bound of the
    // break item's row searched.
    bool may_cut;
};

// The largest total that the bound allows a set, whole / q: a wide integer,
// as the multipliers may make it larger than any total.
wide_int largest_total(const lagrange_bound& bound) {
    return bound.whole / bound.q;
}

// The largest total of a set of the kind: its bound's, and what it holds.
wide_int largest_total(const counted_kind& kind) {
    return largest_total(kind.bound) + held_by(kind.held).value;
}

// How deep runs for kinds of sets nest: a run for one kind prices its own
// instance again, whose items the bound has fixed, and splits it anew.
constexpr int most_depth = 3;

run_result solve(std::vector<step_item> items, std::int64_t capacity, std::int64_t floor,
                 const lagrange_bound& multipliers, int depth, bool may_cut, steps_limits limits,
                 std::chrono::steady_clock::time_point start, std::size_t& work);

// A kind of set as it is searched.
struct searched_kind {
    lagrange_bound bound;
    // The items of `base` that a set of the kind may hold, besides those
    // every set of it holds.
    std::vector<step_item> items;
    held_items held;
    // The largest total of a set of this kind: whole / q, in the whole
    // instance, a multiple of the unit.
    std::int64_t highest;
    bool settled;
    // Whether the levels have stopped fixing items for this kind.
    bool leveled;
};

// The search of the kinds of sets that a run priced, each on its own, in
// the instance whose items the greedy set's fixing test left open
// (`base`): no better set changes the others. `best` is the best total
// found, in the run's instance; no set need be found at most `floor`.
struct kind_search {
    const reduced_instance& base;
    std::vector<searched_kind> kinds;
    std::int64_t unit;
    std::int64_t floor;
    std::int64_t best;
    int depth;
    steps_limits limits;
    std::chrono::steady_clock::time_point start;
    std::size_t& work;
};

kind_search make_kind_search(const reduced_instance& base, const std::vector<counted_kind>& kinds,
                             std::int64_t unit, std::int64_t floor, std::int64_t best, int depth,
                             steps_limits limits, std::chrono::steady_clock::time_point start,
                             std::size_t& work) {
    kind_search s{base, {}, unit, floor, best, depth, limits, start, work};
    for (const counted_kind& c : kinds) {
        s.kinds.push_back(
            {c.bound, c.items, held_by(c.held),
             static_cast<std::int64_t>(
                 std::min<wide_int>(largest_total(c) + base.taken, std::int64_t{1} << 62) / s.unit *
                 s.unit),
             false, false});
    }
    return s;
}

// A run for one kind of set, that need find no total at most `level`: the
// items its bound fixes for every set of the kind that beats both `best`
// and the level are taken out of the instance, and the rest is solved on
// its own. It ends with the best total of the sets it considers, or the
// proof that no set of the kind beats them; where `best` (or the floor) is
// then no less than the level, the kind is settled. False where the run
// ran out of its limits.
bool search_kind(kind_search& s, searched_kind& k, std::int64_t level) {
    const std::int64_t beaten = std::max({level, s.best, s.floor});
    if (k.highest > beaten) {
        const std::int64_t to_beat = to_beat_above(beaten, s.unit);
        reduced_instance reduced = fixed_by(k.bound, k.items, s.base.capacity - k.held.weight,
                                            to_beat - s.base.taken - k.held.value);
        s.work += 2 * k.items.size();
        const std::int64_t count_limit = k.bound.count_limit - reduced.taken_count;
        // A level whose bound fixes few items is no shorter than the
        // search at `best` itself: the levels below it are skipped.
        if (level > std::max(s.best, s.floor) && reduced.items.size() * 4 > k.items.size() * 3) {
            k.leveled = true;
            return true;
        }
        // Where the items fixed in weigh more than the capacity, or are
        // more than a set of the kind holds, no set of the kind beats
        // `beaten`.
        if (reduced.capacity >= 0 && (k.bound.at_least || count_limit >= 0)) {
            const std::int64_t offset = s.base.taken + k.held.value + reduced.taken;
            // Pricing again pays only where the bound has fixed many
            // items: else the kinds would come out as they are.
            const int next_depth =
                reduced.items.size() * 4 <= k.items.size() * 3 ? s.depth + 1 : most_depth;
            lagrange_bound kind_multipliers = k.bound;
            kind_multipliers.count_limit = count_limit;
            const run_result result =
                solve(std::move(reduced.items), reduced.capacity, beaten - offset, kind_multipliers,
                      next_depth, false, s.limits, s.start, s.work);
            if (result.end != run_end::solved) {
                return false;
            }
            s.best = std::max(s.best, result.best + offset);
        }
    }
    k.settled = std::max(s.best, s.floor) >= beaten;
    return true;
}

// Levels falling from each kind's largest total, by a unit, two, four and
// so on: a kind settles as soon as a run finds a set above its level, and
// most are settled by the first levels. With `until_found`, the levels
// stop once a run has found a set better than `best`. False where a run
// ran out of its limits.
bool search_levels(kind_search& s, bool until_found) {
    for (std::int64_t below = s.unit;; below *= 2) {
        bool more = false;
        for (searched_kind& k : s.kinds) {
            const std::int64_t level = k.highest - below;
            if (k.settled || k.leveled || level <= std::max(s.best, s.floor)) {
                continue;
            }
            more = true;
            const std::int64_t before = s.best;
            if (!search_kind(s, k, level)) {
                return false;
            }
            if (until_found && s.best > before) {
                return true;
            }
        }
        if (!more) {
            return true;
        }
    }
}

// Each kind not yet settled, searched at `best` itself: once every kind is
// settled, `best` is the optimum of all of them.
bool settle_kinds(kind_search& s) {
    for (searched_kind& k : s.kinds) {
        if (!k.settled && !search_kind(s, k, std::max(s.best, s.floor))) {
            return false;
        }
    }
    return true;
}

// A run prices the count when its limits say (steps_limits), and where it
// can afford the pricing's most cost, in units of work an item: at the
// limits' defaults, at most a fifth more than the run has done.
constexpr std::size_t priced_cost = 400;
// It splits the sets into kinds where the kinds' bounds leave at most this
// share of the gap that the linear relaxation leaves above `best`.
constexpr std::int64_t priced_gain = 4;

// Making the bound of the break item's row costs a few passes over the
// items, in units of work an item.
constexpr std::size_t cut_cost = 4;
// The levels below it may cost as much again as the run before them, or
// this many units of work an item, whichever is more.
constexpr std::size_t cut_level_work = 256;
// They are searched only while the bound leaves at most this share of the
// items open: a level's run starts afresh, and on more items it costs more
// than the run it replaces (strongly correlated instances, where the count
// bound does well, and the bound leaves a sixth to two thirds open at the
// first level; circle instances leave 2 to 32 items of 1,000 to 10,000).
constexpr std::size_t cut_open_share = 16;
// Or at most this many, which a level's run answers at once anyway.
constexpr std::size_t cut_open_least = 64;

// Whether `open` of `n` items left open is few enough for a level.
bool few_enough(std::size_t open, std::size_t n) {
    return open <= std::max(n / cut_open_share, cut_open_least);
}

// The items of `items` that the bound leaves open for the sets totalling
// more than `to_beat`: the instance that the others' choices leave.
reduced_instance open_by_cut(const std::vector<step_item>& items, std::int64_t capacity,
                             const cut_bound& cut, std::size_t b, std::int64_t to_beat) {
    return reduced_by(items, capacity, [&](std::size_t i, step_item it) {
        const bool held = i < b;
        switch (i == b ? cut_choice::open : cut_fixing(cut, it, !held, to_beat)) {
            case cut_choice::greedy:
                return held ? fixed_choice::taken : fixed_choice::left_out;
            case cut_choice::changed:
                return held ? fixed_choice::left_out : fixed_choice::taken;
            case cut_choice::open:
                break;
        }
        return fixed_choice::open;
    });
}

// Whether the bound leaves few enough items open for the sets totalling
// more than `to_beat`, judged on a sample of at most cut_sample items
// spread over them (all of them, where they are fewer): the levels are
// worth stopping for, and the test costs little where they are not.
constexpr std::size_t cut_sample = 1024;

bool few_left_open(const std::vector<step_item>& items, const cut_bound& cut, std::size_t b,
                   std::int64_t to_beat) {
    const std::size_t n = items.size();
    const std::size_t taken = std::min(n, cut_sample);
    std::size_t open = 0;
    for (std::size_t k = 0; k < taken; ++k) {
        const std::size_t i = k * n / taken;
        if (i == b || cut_fixing(cut, items[i], i > b, to_beat) == cut_choice::open) {
            ++open;
        }
    }
    return few_enough(open * n / taken, n);
}

// Takes out the gain of an item that the core has reached from the open
// gains: it is now done, whether merged or kept in its greedy choice.
void close_gain(engine& e, step_item item, bool held) {
    if (e.lagrange.active) {
        e.open_gains -= open_gain(e.lagrange, item, held);
    }
}

// Whether `item`, which the core has reached on the side `held` says, was
// done out of order (stands_for); then it is done already, and no longer
// waits.
bool done_early(engine& e, step_item item, bool held) {
    const auto match = std::find_if(e.pulled.begin(), e.pulled.end(),
                                    [&](pulled_item p) { return stands_for(p, item, held); });
    if (match == e.pulled.end()) {
        return false;
    }
    e.pulled.erase(match);
    return true;
}

// Whether `coming` more units of work stay within the engine's limits: a
// step that the engine may leave out, as it may aiming the count bound
// again (the last aim's bound holds on: the items open only become fewer)
// or pricing the count, is taken only where they do. The time is judged at
// the pace the merges have set, which this reading of the clock leaves as
// it is: early on, a pace taken from the little work done so far would
// hold the searches by exchanges to far less than their time.
bool affordable(const engine& e, std::size_t coming) {
    if (e.order.work + e.work + coming > e.limits.work || e.late) {
        return false;
    }
    if (e.limits.nanoseconds == std::numeric_limits<std::int64_t>::max()) {
        return true;
    }
    const auto ahead = static_cast<double>(coming) * static_cast<double>(e.nanoseconds_per_work);
    return static_cast<double>(elapsed_nanoseconds(e)) + ahead <=
           static_cast<double>(e.limits.nanoseconds);
}

// What an aiming of the count bound costs at least, in units of work an
// item: a pass over the items and a few over the open ones; the search for
// its shift takes no more than the limits leave.
constexpr std::size_t aim_cost = 4;

// Aims the count bound at the items still open (count_bound.hpp), and
// counts the work it took.
void aim(engine& e, const greedy_fix& greedy) {
    if (e.count_rest > 0) {
        --e.count_rest;
        e.counts_in_use = e.count_rest == 0;
    }
    const std::size_t before = e.counts.work;
    // Its search costs at most an eighth of the work done so far (or a few
    // passes over the items, early on), and what the limits leave.
    const std::size_t done = e.order.work + e.work;
    const std::size_t allowance = std::max(aim_cost * e.order.items.size(), done / 8);
    aim_count_bound(e.counts, e.order, {e.removed, e.added, greedy, e.pulled}, e.to_beat,
                    std::min(allowance, e.limits.work > done ? e.limits.work - done : 0));
    e.last_aim_work = e.counts.work - before;
    e.work += e.last_aim_work;
}

// The count bound is aimed again once the merges since it was last aimed
// have cost this many times as much as aiming it did: at most a 64th
// more work, for bounds that follow the open items as the core moves on.
constexpr std::size_t aim_spacing = 64;

// The most items a run does out of order, each of which may double the row.
constexpr std::size_t most_pulled = 8;

// Whether the core may keep `item` in its greedy choice without a merge:
// the fixing test of the greedy set, or, with the count priced, that of
// its reduced cost, where it fixes the item in its greedy choice.
bool kept_greedy(const engine& e, const greedy_fix& greedy, step_item item, bool held) {
    if (!may_change(greedy, item.weight, item.value, !held, e.to_beat)) {
        return true;
    }
    return e.lagrange.active && fixed_by_cost(e.lagrange, item, e.to_beat) &&
           (reduced_cost(e.lagrange, item) > 0) == held;
}

// The engine on `items` within `capacity`: its best total, and where that
// is at most setup.floor, the proof that no set totals more than the floor.
// Its work is counted on from `work`, against `limits` as a whole, and its
// time from `start`.
run_result run(std::vector<step_item> items, std::int64_t capacity, const run_setup& setup,
               steps_limits limits, std::chrono::steady_clock::time_point start,
               std::size_t& work) {
    const std::size_t n = items.size();
    std::int64_t total_weight = 0;
    std::int64_t value_sum = 0;
    std::int64_t unit = 0;
    for (const step_item it : items) {
        total_weight += it.weight;
        value_sum += it.value;
        unit = std::gcd(unit, std::int64_t{it.value});
    }
    if (total_weight <= capacity) {
        return {run_end::solved, value_sum, {}, {}, {}, 0};
    }
    engine e{capacity, {},   0, unit, setup.floor, 0,  {}, {}, 0, limits, work,  0, 0, {},   0,
             0,        true, 0, 0,    0,           {}, {}, 0,  0, 0,      start, 0, 1, false};
    e.order.items = std::move(items);
    const auto ended = [&](run_end end) {
        work = e.order.work + e.work;
        return run_result{end, e.best, {}, {}, {}, 0};
    };
    const break_point b = find_break(e.order, capacity);
    const std::vector<step_item>& order = e.order.items;
    const greedy_fix greedy{capacity - b.weight_before, b.value_before, rate_of(order[b.index])};

    // A first feasible total: the greedy set, then every later item that
    // still fits, in whatever order they lie.
    std::int64_t room = capacity - b.weight_before;
    std::int64_t first = b.value_before;
    for (std::size_t i = b.index + 1; i < n; ++i) {
        if (order[i].weight <= room) {
            room -= order[i].weight;
            first += order[i].value;
        }
    }
    set_best(e, first);

    e.removed = b.index;
    e.added = b.index;
    e.counts = make_count_bound(capacity);
    if (affordable(e, aim_cost * n)) {
        aim(e, greedy);
    }
    std::size_t aimed_work = e.work;
    if (setup.multipliers.active) {
        e.lagrange =
            with_multipliers(setup.multipliers, order, capacity, setup.multipliers.count_limit);
        if (e.lagrange.at_least) {
            e.fewest_items = e.lagrange.count_limit;
        }
        e.work += 2 * n;
        for (std::size_t i = 0; i < n; ++i) {
            e.open_gains += open_gain(e.lagrange, order[i], i < b.index);
        }
    }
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
    bool priced = !setup.may_price;
    bool cut = !setup.may_cut;
    while (e.row_size > 0 && (e.added < n || e.removed > 0)) {
        if (e.order.work + e.work > limits.work || e.late || out_of_time(e, 0)) {
            return ended(run_end::out_of_limits);
        }
        // Whether the last item was fixed, so that the bounds of the row have
        // not yet seen the rates move past it.
        bool stale = false;
        if (e.added < n) {
            next_rates(e);
            const step_item item = order[e.added++];
            if (done_early(e, item, false)) {
                stale = true;
            } else if (close_gain(e, item, false), !kept_greedy(e, greedy, item, false)) {
                if (!merge(e, item.weight, item.value, 1)) {
                    return ended(run_end::out_of_limits);
                }
            } else {
                stale = true;
            }
        }
        if (e.removed > 0) {
            next_rates(e);
            const step_item item = order[--e.removed];
            if (done_early(e, item, true)) {
                stale = true;
            } else if (close_gain(e, item, true), !kept_greedy(e, greedy, item, true)) {
                if (!merge(e, -std::int64_t{item.weight}, -std::int64_t{item.value}, -1)) {
                    return ended(run_end::out_of_limits);
                }
                stale = false;
            } else {
                stale = true;
            }
        }
        // The count bound, aimed again at the items still open once the
        // merges since it was last aimed have cost as much as aiming it.
        if (e.work - aimed_work >= aim_spacing * e.last_aim_work &&
            affordable(e, (aim_cost + 4) * n)) {
            aim(e, greedy);
            // Items are done out of order only where the row is long, as
            // where the count is priced: each may double it.
            if ((!e.counts.active || e.counts.step_weight == 0) && e.pulled.size() < most_pulled &&
                e.row_size >= limits.priced_row) {
                const std::vector<pulled_item> out =
                    items_out_of_line(e.order, {e.removed, e.added, greedy, e.pulled}, e.to_beat,
                                      most_pulled - e.pulled.size());
                e.work += 4 * n;
                e.last_aim_work += 4 * n;
                for (const pulled_item p : out) {
                    close_gain(e, p.item, p.held);
                    e.pulled.push_back(p);
                    const std::int64_t sign = p.held ? -1 : 1;
                    if (!merge(e, sign * p.item.weight, sign * p.item.value, sign)) {
                        return ended(run_end::out_of_limits);
                    }
                }
                if (!out.empty()) {
                    aim(e, greedy);
                }
            }
            aimed_work = e.work;
        }
        if (stale) {
            prune(e);
        }
        // A long row: the bound from the break item's row is made once,
        // before any search by exchanges (where it pays, the levels find
        // better sets sooner), and where it takes a quarter or more off the
        // gap that the linear relaxation leaves above `best`, the run stops
        // for levels below it to be searched (solve), which its fixing
        // makes short.
        if (!cut && e.row_size >= std::min(limits.priced_row, exchange_row[0])) {
            cut = true;
            cut_bound bound = make_cut_bound(order, b, capacity);
            e.work += cut_cost * n;
            if (bound.active && (bound.linear - bound.highest) * 4 >= bound.linear - e.best) {
                const std::int64_t first_level = floor_divide(bound.highest, e.unit) * e.unit - 1;
                if (few_left_open(order, bound, b.index, first_level)) {
                    work = e.order.work + e.work;
                    return {run_end::cut, e.best, {}, {std::move(e.order.items), capacity, 0, 0},
                            bound,        b.index};
                }
            }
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
                const std::size_t work_limit = work_within_limits(e);
                set_best(
                    e, best_by_exchanges(order, b.index, capacity, b.weight_before, b.value_before,
                                         e.best, sample, e.exchanges, work_limit, e.work));
                ++e.exchanges;
            } else {
                e.exchanges = exchange_rounds;
            }
        }
        if (!priced && e.row_size >= limits.priced_row && e.work >= limits.priced_work * n &&
            affordable(e, priced_cost * n)) {
            priced = true;
            // The items the greedy set's fixing test decides against `best`
            // keep their choice in every better set: out of the instance.
            reduced_instance base = reduced_by(order, capacity, [&](std::size_t i, step_item it) {
                const bool held = i < b.index;
                if (may_change(greedy, it.weight, it.value, !held, e.to_beat)) {
                    return fixed_choice::open;
                }
                return held ? fixed_choice::taken : fixed_choice::left_out;
            });
            e.work += 2 * n;
            // Splitting the kinds may cost half again what the run has done,
            // within what its limits and its time leave.
            const std::size_t split_limit = std::min(e.work + e.work / 2, work_within_limits(e));
            priced_kinds priced_by = make_lagrange_bounds(
                base.items, base.capacity, most_items_fitting(base.items, base.capacity),
                e.to_beat - base.taken, split_limit, e.work);
            // No kind at all: no set beats `best` (or the floor).
            if (priced_by.kinds.empty()) {
                return ended(run_end::solved);
            }
            // Pricing the count pays where it closes most of the gap that
            // the linear relaxation leaves above `best` for some kind (or
            // drops a kind): then searches with floors near each kind's
            // largest total are short.
            const auto pays = [&] {
                return (priced_by.lowest + base.taken - e.best) * priced_gain <=
                       wide_int{priced_by.linear} + base.taken - e.best;
            };
            // Where it does not, `best` may be what is far from the kinds'
            // bounds, not they from the optimum: the kinds are probed by
            // levels from their largest totals, with at most half the
            // work the run has done, and within the steps its rows leave,
            // until one finds a set better than `best`. Where that then
            // pays, the kinds are searched; else the run goes on, with
            // the better `best`.
            if (!pays()) {
                work = e.order.work + e.work;
                steps_limits probe = limits;
                probe.work = std::min(limits.work, work + e.work / 2);
                const std::size_t taken = std::max(e.row.size(), e.next.size());
                probe.steps = limits.steps > taken ? limits.steps - taken : 0;
                kind_search probed = make_kind_search(base, priced_by.kinds, e.unit, setup.floor,
                                                      e.best, setup.depth, probe, start, work);
                search_levels(probed, true);
                e.work = work - e.order.work;
                set_best(e, probed.best);
            }
            if (pays()) {
                work = e.order.work + e.work;
                return {run_end::priced, e.best, std::move(priced_by.kinds),
                        std::move(base), {},     0};
            }
        }
    }
    return ended(run_end::solved);
}

// The levels below the bound of the break item's row that a run stopped
// for (cut_bound.hpp), falling from its largest total by one unit, two,
// four and so on, as for kinds of sets: each is searched on the instance
// that the bound's fixing leaves for the sets above it, which holds every
// such set, so a run that finds a set above its level has found the
// optimum, and one that does not proves that no set beats the level. The
// last level is `best` itself. Where a level's fixing leaves more than a
// few items open, or the levels have cost as much again as the run before
// them, the instance is solved as it is, with `best` as its floor: no set
// need be found that is no better than the one found.
run_result search_cut_levels(run_result& stopped, std::int64_t floor, std::int64_t unit, int depth,
                             steps_limits limits, std::chrono::steady_clock::time_point start,
                             std::size_t& work) {
    std::vector<step_item>& items = stopped.base.items;
    const std::int64_t capacity = stopped.base.capacity;
    const cut_bound& cut = stopped.cut;
    std::int64_t best = stopped.best;
    steps_limits level_limits = limits;
    level_limits.work = std::min(limits.work, work + std::max(work, cut_level_work * items.size()));
    // No set totals more than the bound, nor more than its largest
    // multiple of the unit.
    const std::int64_t top = floor_divide(cut.highest, unit) * unit;
    for (std::int64_t below = unit;; below *= 2) {
        const std::int64_t beaten = std::max({top - below, best, floor});
        const bool last = beaten == std::max(best, floor);
        reduced_instance reduced =
            open_by_cut(items, capacity, cut, stopped.break_index, to_beat_above(beaten, unit));
        work += 2 * items.size();
        if (!last && !few_enough(reduced.items.size(), items.size())) {
            break;
        }
        // Where the items fixed in weigh more than the capacity, no set
        // beats the level.
        if (reduced.capacity >= 0) {
            const run_result result =
                solve(std::move(reduced.items), reduced.capacity, beaten - reduced.taken, {},
                      depth + 1, false, last ? limits : level_limits, start, work);
            if (result.end != run_end::solved) {
                break;
            }
            best = std::max(best, result.best + reduced.taken);
        }
        if (best > beaten || last) {
            return {run_end::solved, best, {}, {}, {}, 0};
        }
    }
    run_result rest = solve(std::move(items), capacity, std::max(floor, best), {}, depth, false,
                            limits, start, work);
    rest.best = std::max(rest.best, best);
    return rest;
}

// The best total of `items` within `capacity`, or the proof that no set
// totals more than `floor`: a run of the engine that, once its row is long,
// may split the sets by their count into kinds, each bounded and searched
// on its own (lagrange_bound.hpp), or search levels below the bound of the
// break item's row (`may_cut`). `work` counts on across every run, against
// `limits` as a whole, and their time runs from `start`.
run_result solve(std::vector<step_item> items, std::int64_t capacity, std::int64_t floor,
                 const lagrange_bound& multipliers, int depth, bool may_cut, steps_limits limits,
                 std::chrono::steady_clock::time_point start, std::size_t& work) {
    std::int64_t unit = 0;
    for (const step_item it : items) {
        unit = std::gcd(unit, std::int64_t{it.value});
    }
    run_result first =
        run(std::move(items), capacity, {floor, multipliers, depth < most_depth, depth, may_cut},
            limits, start, work);
    if (first.end == run_end::cut) {
        return search_cut_levels(first, floor, unit, depth, limits, start, work);
    }
    if (first.end != run_end::priced) {
        return first;
    }
    kind_search kinds = make_kind_search(first.base, first.bounds, unit, floor, first.best, depth,
                                         limits, start, work);
    if (!search_levels(kinds, false) || !settle_kinds(kinds)) {
        return {run_end::out_of_limits, kinds.best, {}, {}, {}, 0};
    }
    return {run_end::solved, kinds.best, {}, {}, {}, 0};
}

}  // namespace

steps_outcome steps_best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                               std::span<const std::int32_t> weights, steps_limits limits) {
    const std::size_t n = values.size();
    std::vector<step_item> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        items[i] = {values[i], weights[i]};
    }
    std::size_t work = 0;
    const run_result result = solve(std::move(items), capacity, -1, {}, 0, true, limits,
                                    std::chrono::steady_clock::now(), work);
    return {result.end == run_end::solved, result.best, work};
}
