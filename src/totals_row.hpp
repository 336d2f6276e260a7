// The row over totals: where every value is a multiple of some g and the
// totals counted in units of g run up to fewer entries than the weights
// do (profit ceiling, v = 3 * ceil(w / 3): a third of them), a row indexed
// by the total, each entry holding how little weight reaches that total
// exactly, answers with fewer updates than the row over the weights.
//
// The weights are held below a line: with p = v / g and a slope a, the
// least whole number with a * p >= w for every item, each item has a gap
// r = a * p - w >= 0, and a set of totals P (in units) weighs a * P less
// the sum of its gaps. So the least weight that reaches P is a * P less
// the largest sum of gaps among the sets that total P, R(P), which the
// row keeps: small numbers (at most 2 an item under the profit ceiling)
// in entries of 1, 2 or 4 bytes, the narrowest that hold the sum of the
// gaps, whatever the capacity: under the profit ceiling, bytes up to 63
// items and 16-bit entries up to 16,383, a quarter and a half of the
// memory of 32-bit entries, swept in vectors of four and two times the
// lanes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "dense/dispatch.hpp"
#include "prepared.hpp"

// What the row needs, planned: the unit and the slope, and its entries.
struct totals_row_plan {
    std::int64_t unit;
    std::int64_t slope;
    // The entries 0 .. top: no set that fits totals more than top units.
    std::int64_t top;
    // Updates of the row as planned, before its ranges are trimmed.
    std::uint64_t updates;
    // 1, 2 or 4: the narrowest entries that hold the row (the argument is
    // in totals_row.cpp). Any wider width holds it too: tests widen it to
    // run every width on the same items.
    std::size_t entry_bytes;
};

// The plan, where the row over totals has at most half of `full_entries`,
// the entries of the row over the weights that would take over, and the
// gaps add up to less than 2^30; nothing otherwise, or where the items all
// fit.
std::optional<totals_row_plan> plan_totals_row(const prepared_instance& prepared,
                                               std::uint64_t full_entries);

// The largest total value of a set of the prepared items (their zero-weight
// total not included) whose weight is at most the capacity: exactly the
// plain sweep's row[capacity], less the zero-weight total. `known` is at
// most that answer (the total of a set that fits will do, 0 always): only
// totals above it are looked for. `isa` must be supported. Throws
// std::bad_alloc when the row cannot be had.
std::int64_t totals_row_best_total(sweep_isa isa, sweep_schedule schedule,
                                   const prepared_instance& prepared, const totals_row_plan& plan,
                                   std::int64_t known);
