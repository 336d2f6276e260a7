// The row kept as a window: the dense row, but only over the entries that
// can still lead to a total above one already known. The full row's
// updates, vector kernels and tiles, on a row whose length follows the gap
// between the known total and the items' bounds, not the capacity.
//
// The items are swept in order of value per unit of weight, most efficient
// first, in runs of up to 32 between two trims of the ends (within a run,
// lightest first: the argument below holds for any order of the items, as
// long as each trim bounds what is left by the items not yet swept). After
// items 1..i, entry c holds F_i(c), the total of some set of
// those items of weight at most c (every value the sweep writes is one), and
// U_i(r) is the linear relaxation of items i+1..n within a room r, rounded
// down: at least the total of any of their sets that fits r.
//
// Why the answer is exact. Let `known` be the total of a feasible set and g
// the greatest common divisor of the values, and suppose a feasible set X
// totals more than `known`, so at least known + g (every total is a multiple
// of g). Let X_i be its items among 1..i, R_i its items among the rest, and
// c_i = capacity - w(R_i): c_i >= w(X_i), c_n = capacity, c_{i+1} = c_i +
// w_{i+1} where X holds item i + 1 and c_i otherwise. Then:
// - F_i(c_i) >= v(X_i) for every i, by induction: F_0 is 0, and the update of
//   item i + 1 at c_{i+1} takes the larger of the entry and F_i(c_i) plus
//   the item's value, as the plain sweep does, provided the window holds
//   c_{i+1} and, where X holds the item, c_i.
// - F_i(c_i) + U_i(capacity - c_i) >= v(X_i) + v(R_i) = v(X) > known + g - 1
//   (`to_beat`): the entry passes the test by which the window drops
//   entries at its ends, so it is never dropped.
// - c_i >= capacity - (weight of items i+1..n): the window may start there.
// - c_i <= capacity, and an entry the window reaches for the first time
//   (above its top) starts as the total of the top entry, a set of weight
//   at most that top: still the total of a set that fits.
// So F_n(capacity) >= v(X), and since it is the total of a feasible set, it
// is the optimum. If no set beats `known`, the optimum is `known` itself:
// then whatever the window holds at the capacity is no more, and the
// answer is the larger of the two. Either way it is the plain sweep's
// answer, row[capacity].
//
// Items that every set above `to_beat` holds, or leaves out, by the bound
// beside `fixings` (window.cpp), are not swept: one left out is skipped
// (X does not hold it, so the chain stays where it is), and one held moves
// the row up by its weight and adds its value to every entry's total, the
// update of an item where every entry that does without it is dropped (X
// holds it, so c_{i+1} = c_i + w_{i+1} and its entry is kept).
//
// A window may stop between two runs of items and go on later from a higher
// known total: what it holds is then as after items 1..i, which the
// argument above asks of any set X above the old total, so of any set above
// the new one too. From then on its ends are trimmed, and the items still to
// come fixed, by the new total. A lower one changes nothing.
//
// Entries between the ends that could be dropped are swept anyway: the test
// runs only at the ends, a block of entries at a time where the block's
// largest total with the bound at its lightest entry already fails.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "dense/dispatch.hpp"

// The width of the window's entries: `wide`, 64 bits always; `narrowest`,
// 32 bits wherever the values of the items it sweeps add up to less than
// 2^31; `totals_fit`, 32 bits also wherever the caller knows that no
// feasible total exceeds 2^31 - 1 (each entry holds the total of the items
// swept in a feasible set, no more than the set's total).
enum class window_width { wide, narrowest, totals_fit };

// How far the window may go before it gives up: the most entries it may
// hold, the most updates and fills of entries it may make (each counted
// before a run of items is swept), and the time it may take by the steady
// clock, read before each run (its largest value: no limit).
struct window_limits {
    std::uint64_t entries;
    std::uint64_t updates;
    std::int64_t nanoseconds = std::numeric_limits<std::int64_t>::max();
};

// The window swept a share at a time. Each call of `advance` goes on from
// where the last stopped, within its own limits (updates and time counted
// from the call, entries in all), from the best total known then: the
// answer as `window_best_total` gives it, or nothing where the limits ran
// out first, with `ahead` as there. Once it answers, it holds no row and
// answers the same. The items are copied: the spans need not outlive it.
class row_window {
public:
    row_window(sweep_isa isa, sweep_schedule schedule, window_width width, std::int32_t capacity,
               std::span<const std::int32_t> values, std::span<const std::int32_t> weights);
    ~row_window();
    row_window(const row_window&) = delete;
    row_window& operator=(const row_window&) = delete;

    std::optional<std::int64_t> advance(std::int64_t known, const window_limits& limits,
                                        std::uint64_t* ahead = nullptr);

    // The entries it starts with from `known` (or the best total it was
    // given, where higher), before any item is swept: none where it has
    // answered or would answer at once.
    std::uint64_t first_width(std::int64_t known) const;

    // The bytes its row holds now.
    std::uint64_t bytes() const;

private:
    struct state;
    std::unique_ptr<state> state_;
};

// The largest total value of a set of the items whose weight is at most
// `capacity`: exactly row[capacity] of the plain downward sweep, given
// `known`, the total of some feasible set (0 will do), with entries as
// wide as `width` allows. Empty where the window would go beyond its
// limits; then, where `ahead` is given, it receives an estimate of the
// nanoseconds the rest would take, at the least (the largest value where
// the entries ran out).
// Preconditions: every value is positive and
// every weight lies in [1, capacity]; `isa` is supported. Throws std::bad_alloc when its arrays
// cannot be had.
std::optional<std::int64_t> window_best_total(sweep_isa isa, sweep_schedule schedule,
                                              window_width width, std::int32_t capacity,
                                              std::span<const std::int32_t> values,
                                              std::span<const std::int32_t> weights,
                                              std::int64_t known, const window_limits& limits,
                                              std::uint64_t* ahead = nullptr);
