// The row over totals.
//
// With g the values' greatest common divisor, p = v / g and r = a * p - w
// for each item (a the slope, so r >= 0), a set X totals g * P(X) and weighs
// a * P(X) - r(X), P and r summed over X. It fits where a * P(X) - r(X) <=
// capacity, so P(X) <= (capacity + r(X)) / a <= (capacity + sum of r) / a,
// and P(X) is at most the sum of p: no set that fits totals more than `top`
// units, the smaller of the two.
//
// The row. After items 1..i, let E_i(P) be the largest r(X) over the sets X
// of those items with P(X) = P (none: unreachable). E_0 is 0 at 0 and
// unreachable elsewhere, and E_i(P) = max(E_{i-1}(P), E_{i-1}(P - p_i) + r_i):
// the update of the plain sweep with weight p_i and value r_i, over entries
// that start unreachable rather than 0. With a base B, the entry kept is
// S(P) = B + E(P) where P is reachable, and at most the sum of r over the
// items swept so far otherwise (0 at the start; a candidate read from an
// unreachable entry adds r_i to at most the sum before it). Where the gaps
// add up to less than B, reachable entries are exactly those at B or more,
// the max of the update keeps E exact on them, and no entry or candidate
// passes B + (sum of r) <= 2B - 1: the zeros the row is born with are the
// unreachable start, at no cost. B is 2^7 in entries of one byte and 2^15
// in two (unsigned: 2B - 1 is their largest), 2^30 in 32-bit entries.
//
// The answer. The best total is g * P for the largest P <= top that is
// reachable with a * P - E_n(P) <= capacity: a set X with P(X) = P and
// r(X) = E_n(P) fits, and no set that fits totals more. Only totals above
// `known` (at most the answer) are looked for, P >= lo = known / g + 1:
// g * P > known. If none fits, no set beats `known`, which is then the
// answer; otherwise the answer, above `known`, is found.
//
// Trimmed ranges, as the dense sweep's (dense/plan.hpp): the entries read
// at the end are [lo, top]; each later item reads at most its p below an
// entry it updates, so an entry below lo - (sum of p of the items still to
// come) is never read on the way to them, and an item need not update it.
// An entry above the sum of p of the items swept so far is unreachable
// whatever the item does (no set of them totals more), so the item leaves
// it alone: it stays at most the sum of r so far, unreachable.
#include "totals_row.hpp"

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "dense/plan.hpp"
#include "zeroed_array.hpp"

namespace {

// The base B of entries of a type (the argument above).
template <typename entry>
constexpr std::int64_t reachable_base =
    std::int64_t{1} << (sizeof(entry) < 4 ? 8 * sizeof(entry) - 1 : 30);

// The narrowest entries whose base is above `gaps`, the sum of the gaps.
std::size_t entry_bytes_for(std::int64_t gaps) {
    if (gaps < reachable_base<std::uint8_t>) {
        return 1;
    }
    return gaps < reachable_base<std::uint16_t> ? 2 : 4;
}

// Sweeps the planned items over a new row of `entry` and reads the answer
// off it, as totals_row_best_total.
template <typename entry>
std::int64_t sweep_and_read(sweep_isa isa, sweep_schedule schedule,
                            const prepared_instance& prepared, const totals_row_plan& plan,
                            std::span<const item_sweep> items, std::int64_t lo,
                            std::int64_t known) {
    constexpr std::int64_t base = reachable_base<entry>;
    zeroed_array<entry> row(static_cast<std::size_t>(plan.top) + 1);
    row[0] = static_cast<entry>(base);
    planned_sweep(isa, schedule, std::span<entry>(row), items);
    for (std::int64_t total = plan.top; total >= lo; --total) {
        const std::int64_t kept = row[static_cast<std::size_t>(total)];
        if (kept >= base && plan.slope * total - (kept - base) <= prepared.capacity) {
            return total * plan.unit;
        }
    }
    return known;
}

}  // namespace

std::optional<totals_row_plan> plan_totals_row(const prepared_instance& prepared,
                                               std::uint64_t full_entries) {
    const std::size_t n = prepared.values.size();
    if (n == 0 || prepared.total_weight <= prepared.capacity) {
        return std::nullopt;
    }
    std::int64_t unit = 0;
    for (const std::int32_t value : prepared.values) {
        unit = std::gcd(unit, std::int64_t{value});
    }
    std::int64_t slope = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = prepared.values[i] / unit;
        slope = std::max(slope, (prepared.weights[i] + p - 1) / p);
    }
    std::int64_t units = 0;
    std::int64_t gaps = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = prepared.values[i] / unit;
        units += p;
        gaps += slope * p - prepared.weights[i];
        if (gaps >= reachable_base<std::int32_t>) {
            return std::nullopt;
        }
    }
    const std::int64_t top = std::min(units, (prepared.capacity + gaps) / slope);
    if (2 * static_cast<std::uint64_t>(top + 1) > full_entries) {
        return std::nullopt;
    }
    return totals_row_plan{unit, slope, top,
                           static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(top + 1),
                           entry_bytes_for(gaps)};
}

std::int64_t totals_row_best_total(sweep_isa isa, sweep_schedule schedule,
                                   const prepared_instance& prepared, const totals_row_plan& plan,
                                   std::int64_t known) {
    const std::size_t n = prepared.values.size();
    const std::int64_t lo = known / plan.unit + 1;
    if (lo > plan.top) {
        return known;
    }
    // Lightest first in units: the entries an item reaches grow slowly at
    // the start, and those the items still to come can read shrink fast
    // at the end, where the heaviest are swept.
    std::vector<std::pair<std::int64_t, std::int64_t>> units(n);
    std::int64_t later = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = prepared.values[i] / plan.unit;
        units[i] = {p, plan.slope * p - prepared.weights[i]};
        later += p;
    }
    std::sort(units.begin(), units.end());
    std::vector<item_sweep> items;
    items.reserve(n);
    std::int64_t done = 0;
    for (const auto& [p, gap] : units) {
        done += p;
        later -= p;
        const std::int64_t high = std::min(plan.top, done) + 1;
        // p <= top: an item fits alone, so a * p - r <= capacity.
        const std::int64_t low = std::min(std::max(p, lo - later), high);
        items.push_back({static_cast<std::size_t>(low), static_cast<std::size_t>(high),
                         static_cast<std::size_t>(p), gap, static_cast<std::size_t>(high),
                         static_cast<std::size_t>(high), 0});
    }
    switch (plan.entry_bytes) {
        case 1:
            return sweep_and_read<std::uint8_t>(isa, schedule, prepared, plan, items, lo, known);
        case 2:
            return sweep_and_read<std::uint16_t>(isa, schedule, prepared, plan, items, lo, known);
        default:
            return sweep_and_read<std::int32_t>(isa, schedule, prepared, plan, items, lo, known);
    }
}
