// Every path of the table, each way of keeping the row (and the steps
// handing over at any budget of work and time) and each sweep version at
// each entry width and counting of the row, against the plain downward
// sweep, on small instances decoded from the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>

#include "best_total.hpp"
#include "copies.hpp"
#include "dominated.hpp"
#include "heaviest_first.hpp"
#include "heavy.hpp"
#include "plain_sweep.hpp"
#include "rays.hpp"
#include "rounded.hpp"
#include "totals_row.hpp"

namespace {

// Takes the next byte, or 0 once the bytes are used up.
struct byte_source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t next;
};

unsigned take(byte_source& in) {
    return in.next < in.size ? in.data[in.next++] : 0u;
}

unsigned take16(byte_source& in) {
    const unsigned low = take(in);
    return low | take(in) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
    byte_source in{data, size, 0};
    const auto capacity = static_cast<std::int32_t>(take16(in) % 3000);
    // Where the steps hand over: after a few merges, or never.
    const unsigned budget_bits = take(in) % 24;
    const std::size_t budget = std::size_t{1} << budget_bits;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> weights;
    // Five bytes an item: how its value and weight are drawn, then the draws.
    while (in.next < in.size && values.size() < 64) {
        const unsigned shape = take(in);
        const unsigned v = take16(in);
        const unsigned w = take16(in);
        std::int32_t value = 0;
        switch (shape & 3u) {
            case 0:
                value = static_cast<std::int32_t>(v % 1000);
                break;
            case 1:
                value = static_cast<std::int32_t>(v * 30000u);
                break;
            case 2:
                value = max32 - static_cast<std::int32_t>(v % 16);
                break;
            default:
                value = -static_cast<std::int32_t>(v) * 1000;
                break;
        }
        std::int32_t weight = 0;
        switch (shape >> 2 & 3u) {
            case 0:
                weight = static_cast<std::int32_t>(w % 24);
                break;
            case 1:
                weight = static_cast<std::int32_t>(w % (static_cast<unsigned>(capacity) + 8));
                break;
            case 2:
                weight = static_cast<std::int32_t>(w % 600);
                break;
            default:
                weight = (w & 1u) != 0 ? max32 : static_cast<std::int32_t>(w);
                break;
        }
        // Values tied to the weights: subset sums, which keep bits, and
        // the strongly correlated shape, which the count bound serves.
        if ((shape >> 4 & 3u) == 1) {
            value = weight;
        } else if ((shape >> 4 & 3u) == 2 && weight < max32 - 100) {
            value = weight + static_cast<std::int32_t>(v % 100);
        }
        values.push_back(value);
        weights.push_back(weight);
    }
    const std::int64_t expected = plain_sweep(capacity, values, weights);
    for (sweep_isa isa : supported_isas()) {
        for (sweep_schedule schedule : {sweep_schedule::chosen, sweep_schedule::tiled}) {
            for (entry_width width : {entry_width::narrowest, entry_width::wide}) {
                for (row_counting counting : {row_counting::taken, row_counting::left_out}) {
                    const std::int64_t actual =
                        best_total_with(isa, schedule, width, capacity, values, weights, counting);
                    if (actual != expected) {
                        std::cerr << isa_name(isa) << " " << schedule_name(schedule)
                                  << (width == entry_width::wide ? " wide" : "")
                                  << (counting == row_counting::left_out ? " left out" : "") << ": "
                                  << actual << ", the plain sweep " << expected << ", capacity "
                                  << capacity << ", " << values.size() << " items\n";
                        std::abort();
                    }
                }
            }
        }
    }
    // A budget of time too, from none to ample: which way answers then
    // depends on the clock, the answer never does.
    const std::int64_t nanoseconds = budget_bits % 3 == 0 ? 0
                                     : budget_bits % 3 == 1
                                         ? static_cast<std::int64_t>(budget) << 6
                                         : std::numeric_limits<std::int64_t>::max();
    steps_limits limits{budget, budget, nanoseconds};
    // Pricing the count of items from the first step on (odd capacities),
    // or where a long row calls for it.
    if (capacity % 2 != 0) {
        limits.priced_row = 1;
        limits.priced_work = 0;
    }
    const std::int64_t handed_over = best_total_within(limits, capacity, values, weights);
    if (handed_over != expected) {
        std::cerr << "steps within " << budget << ": " << handed_over << ", the plain sweep "
                  << expected << ", capacity " << capacity << ", " << values.size() << " items\n";
        std::abort();
    }
    // Copies taken by count: the fuzzer's items repeat often enough.
    {
        item_storage storage;
        const prepared_instance prepared = prepare(capacity, values, weights, storage);
        item_storage bundled_storage;
        prepared_instance bundled = prepared;
        bundle_copies(prepared, bundled_storage, bundled);
        const std::int64_t actual = best_total(bundled);
        if (actual != expected) {
            std::cerr << "copies bundled: " << actual << ", the plain sweep " << expected
                      << ", capacity " << capacity << ", " << values.size() << " items\n";
            std::abort();
        }
    }
    // Items no best set needs dropped, whether or not a sample would have
    // called for it: the plain sweep over the rest.
    {
        item_storage storage;
        const prepared_instance prepared = prepare(capacity, values, weights, storage);
        item_storage kept_storage;
        prepared_instance kept = prepared;
        drop_dominated(prepared, kept_storage, kept);
        const std::int64_t actual =
            plain_sweep(capacity, kept.values, kept.weights) + kept.zero_weight_total;
        if (actual != expected) {
            std::cerr << "dominated items dropped: " << actual << ", the plain sweep " << expected
                      << ", capacity " << capacity << ", " << values.size() << " items\n";
            std::abort();
        }
    }
    // At most one heavy item (the weights reach the capacity and past it),
    // and items on one ray (subset sums) or two.
    {
        item_storage storage;
        const prepared_instance prepared = prepare(capacity, values, weights, storage);
        const std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();
        for (sweep_isa isa : supported_isas()) {
            const std::optional<std::int64_t> heavy =
                heavy_best_total(isa, sweep_schedule::tiled, prepared, unlimited);
            if (heavy && *heavy + prepared.zero_weight_total != expected) {
                std::cerr << "heavy items: " << *heavy + prepared.zero_weight_total
                          << ", the plain sweep " << expected << ", capacity " << capacity << ", "
                          << values.size() << " items\n";
                std::abort();
            }
        }
        const std::optional<std::int64_t> rays = rays_best_total(prepared, unlimited);
        if (rays && *rays + prepared.zero_weight_total != expected) {
            std::cerr << "rays: " << *rays + prepared.zero_weight_total << ", the plain sweep "
                      << expected << ", capacity " << capacity << ", " << values.size()
                      << " items\n";
            std::abort();
        }
        // Rounded rows of 2 to 257 entries: units from 1 to past every
        // weight, one segment to more than the items, and limits of work
        // and steps that end some runs early.
        const rounded_limits rounded{
            2 + (static_cast<std::size_t>(capacity) ^ budget_bits * 37u) % 256, 1 + budget_bits % 8,
            budget_bits % 3 == 0 ? budget : static_cast<std::uint64_t>(unlimited), budget + 1};
        const std::optional<std::int64_t> by_rounding =
            rounded_best_total(chosen_isa(), sweep_schedule::tiled, prepared, rounded);
        if (by_rounding && *by_rounding + prepared.zero_weight_total != expected) {
            std::cerr << "rounded rows: " << *by_rounding + prepared.zero_weight_total
                      << ", the plain sweep " << expected << ", capacity " << capacity << ", "
                      << values.size() << " items\n";
            std::abort();
        }
        // The steps heaviest first, from nothing known or from a total the
        // budget picks below the answer, within limits the budget sets:
        // the answer exactly, or a floor no higher than it.
        {
            const std::int64_t answer = expected - prepared.zero_weight_total;
            const std::int64_t known =
                budget_bits % 2 == 0
                    ? 0
                    : std::max<std::int64_t>(answer - static_cast<std::int64_t>(budget % 7), 0);
            const heaviest_first_outcome heaviest = heaviest_first_best_total(
                prepared, known,
                {budget_bits % 3 == 0 ? std::numeric_limits<std::uint64_t>::max() : budget,
                 budget_bits % 4 == 0 ? std::numeric_limits<std::size_t>::max() : budget + 1});
            if (heaviest.known > answer || (heaviest.total && *heaviest.total != answer)) {
                std::cerr << "heaviest first: " << heaviest.known << ", the plain sweep "
                          << expected << ", capacity " << capacity << ", " << values.size()
                          << " items\n";
                std::abort();
            }
        }
        // The row over totals up to 4 times as wide as the capacity (the
        // program takes it only where it has half the entries or fewer),
        // from nothing known and from a total the budget picks below the
        // answer, in its own entries or wider ones the budget picks.
        if (std::optional<totals_row_plan> by_totals =
                plan_totals_row(prepared, 8 * (static_cast<std::uint64_t>(capacity) + 1))) {
            by_totals->entry_bytes =
                std::max(by_totals->entry_bytes, std::size_t{1} << (budget_bits / 2 % 3));
            const std::int64_t known =
                budget_bits % 2 == 0
                    ? 0
                    : std::max<std::int64_t>(
                          expected - prepared.zero_weight_total -
                              static_cast<std::int64_t>(budget % 7) * by_totals->unit,
                          0);
            const std::int64_t total = totals_row_best_total(chosen_isa(), sweep_schedule::tiled,
                                                             prepared, *by_totals, known);
            if (total + prepared.zero_weight_total != expected) {
                std::cerr << "row over totals: " << total + prepared.zero_weight_total
                          << ", the plain sweep " << expected << ", capacity " << capacity << ", "
                          << values.size() << " items\n";
                std::abort();
            }
        }
    }
    for (row_keeping keeping : every_row_keeping) {
        const std::int64_t actual = best_total_kept(keeping, capacity, values, weights);
        if (actual != expected) {
            std::cerr << row_keeping_name(keeping) << ": " << actual << ", the plain sweep "
                      << expected << ", capacity " << capacity << ", " << values.size()
                      << " items\n";
            std::abort();
        }
    }
    return 0;
}
