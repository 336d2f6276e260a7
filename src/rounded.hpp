// Heavy items whose weights, rounded down to a coarse unit, still tell what
// fits: groups of items of near-equal weight, each a large share of the
// capacity (groups of half, a quarter, an eighth of it and so on, among
// small items). Their values follow their weights so closely that the
// linear relaxation fills any room with fractions of items to within a few
// units of value, while whole items leave gaps of thousands: it bounds
// nearly every entry of the row above the best total, and nothing can be
// dropped. A row over weights counted in units of 2^s (at most about four
// million entries, whatever the capacity) sees those gaps: what the items
// still to come can add in a room is at most that row's entry for the room
// in units. With it, the row kept as its steps, the items taken in order
// of value per unit of weight, drops every step that cannot beat a floor,
// and floors falling from the rounded bound find the answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dense/dispatch.hpp"
#include "prepared.hpp"
#include "steps/item_order.hpp"
#include "zeroed_array.hpp"

// The rounded rows U_0 .. U_segments (the last one of no items, all zero),
// each of `entries` entries, one after the other: U_k at a room in units is
// the most the items from k * per_segment on can add in it (rounded.cpp).
struct rounded_rows {
    unsigned shift = 0;
    std::size_t entries = 0;
    std::size_t per_segment = 1;
    std::size_t segments = 0;
    zeroed_array<std::int64_t> rows;

    // The row that bounds the items from `next` on (in the order the rows
    // were made for), read at a room r as row[r >> shift]: found once for
    // a run of reads, as finding it takes a division.
    [[nodiscard]] const std::int64_t* row_from(std::size_t next) const {
        const std::size_t k = std::min(next / per_segment, segments);
        return rows.data() + k * entries;
    }

    // The most the items from `next` on can add in `room`.
    [[nodiscard]] std::int64_t bound(std::size_t next, std::int64_t room) const {
        return row_from(next)[static_cast<std::size_t>(room >> shift)];
    }

    [[nodiscard]] std::uint64_t bytes() const { return rows.size() * sizeof(std::int64_t); }
};

// The rounded rows of `items` in their order, weights counted in units of
// 2^shift, one row for each of `segments` runs of items (from its first
// item on) and one of no items: some items.size() * ((capacity >> shift) +
// 1) updates of the dense sweep, with the ISA chosen for this CPU. Throws
// std::bad_alloc as the rows' memory cannot be had.
rounded_rows make_rounded_rows(std::span<const step_item> items, std::int64_t capacity,
                               unsigned shift, std::size_t segments);

struct rounded_limits {
    // The most entries of a rounded row: the unit is the least power of
    // two that keeps (capacity >> s) + 1 within them.
    std::size_t entries;
    // How many rounded rows bound the items still to come: one for each
    // run of about items / segments items, from its first item on.
    std::size_t segments;
    // The most steps merged over all the runs, and the most held at once.
    std::uint64_t work;
    std::size_t steps;
};

// The largest total value of a set of the prepared items (their zero-weight
// total not included) whose weight is at most the capacity, or nothing
// where the limits run out first. Every way this can end is exact or
// nothing; no test of whether it is worth trying. Throws std::bad_alloc
// when the rows or the steps cannot be had. `isa` must be supported.
std::optional<std::int64_t> rounded_best_total(sweep_isa isa, sweep_schedule schedule,
                                               const prepared_instance& prepared,
                                               const rounded_limits& limits);

// The priced way, planned: the items in order, the unit and the limits,
// where few distinct rounded weights (groups of near-equal weight) lose, on
// any set that fits, less than half the gap that the linear relaxation
// leaves above the greedy solution. The rows cost `row_updates` updates of
// the dense sweep, at most half of `budget`; the rows and the steps
// together take at most the memory of a row of 32-bit entries over the
// capacity, the full row that would take over, and the rows half of it.
struct rounded_plan {
    std::vector<step_item> items;
    std::int32_t capacity;
    unsigned shift;
    std::size_t segments;
    std::int64_t lower;
    std::int64_t linear;
    std::uint64_t row_updates;
    rounded_limits limits;
};

std::optional<rounded_plan> plan_rounded(const prepared_instance& prepared, std::int64_t budget);

// The rows of the plan, swept: some `row_updates` updates of the dense
// sweep over 64-bit entries. Throws std::bad_alloc as above.
rounded_rows sweep_rounded_rows(const rounded_plan& plan);

// Where the rounded bound of the rows closes at least a quarter of that
// gap (above plan.lower, which the caller may have raised to the total of
// any set that fits), the steps under it within the rest of the budget:
// the answer as above, or nothing. Throws std::bad_alloc as above.
std::optional<std::int64_t> rounded_best_total(const rounded_plan& plan, const rounded_rows& rows);
