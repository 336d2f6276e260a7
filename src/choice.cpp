// The choice of how the row is kept and how wide its entries are, and the
// bound on every feasible total that the width rests on. Nothing here
// allocates: the choice is made before the row exists.
#include "choice.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "bits/bits.hpp"
#include "dense/plan.hpp"

namespace {

// Below this many updates the dense sweep takes well under a millisecond,
// less than the step engine's ordering of the items would.
constexpr std::int64_t dense_only_updates = std::int64_t{1} << 22;

// One unit of the step engine's work (a step merged or an item ordered)
// takes 4 to 15 ns, the more for the steps the count bound tests too. The
// dense sweep does 8 to 40 updates a nanosecond over the whole run where
// its items are light enough to sweep in tiles or its row stays in the
// caches (12 for 1,000 strongly correlated items over a 10 MB row), and 3
// to 5 where each item streams a row from memory on its own (10,000 items
// over 100 MB): so a unit is worth about 100 updates of the one and 30 of
// the other (bench/compare.sh, and the classes of bench/make_class at 1,000
// and 10,000 items, coefficients to 10^4: the step engine alone against
// the dense sweep alone).
constexpr std::uint64_t cached_row_bytes = std::uint64_t{32} << 20;
constexpr std::uint64_t tiled_weight_bytes = std::uint64_t{8} << 10;
constexpr std::int64_t updates_per_work = 100;
constexpr std::int64_t streamed_updates_per_work = 30;

// The step engine may spend a fortieth of the full row's estimated time
// before it hands over: a unit of its work has measured from 4 to 30 ns,
// so that the instances it cannot finish stay within about 5% of the full
// row alone.
constexpr std::int64_t budget_share = 40;

// Memory of the step engine: an item ordered, its weight and its value
// copied for the count bound; a step of a row, of which two are kept.
constexpr std::uint64_t steps_bytes_per_item = 24;
constexpr std::uint64_t steps_bytes_per_step = 24;

constexpr std::int64_t largest_narrow = std::numeric_limits<std::int32_t>::max();

// Above this many items the bound is not worth its passes over them; the
// entries are then 32-bit only when the plain sum of the values allows it.
constexpr std::size_t most_items_to_bound = std::size_t{1} << 22;

__extension__ typedef unsigned __int128 wide_unsigned;
__extension__ typedef __int128 wide_signed;

// lambda = p / 2^32 in the bound below.
constexpr int rate_bits = 32;

// f at one rate, scaled by 2^32, and its slope just above it.
struct probe {
    std::uint64_t p;
    wide_unsigned scaled;
    std::int64_t slope;
};

// f(lambda) = lambda * capacity + sum over the items of max(0, value -
// lambda * weight), for lambda = p / 2^32. For every lambda >= 0 and every
// set S of items of weight at most the capacity, the total of S is
// sum_S (value - lambda * weight) + lambda * weight(S), at most f(lambda):
// each lambda gives an upper bound (the Lagrangian relaxation of the
// capacity), and the least of them is the linear relaxation's bound, found
// at the rate of the item that the greedy fill by rate cannot fit whole.
// Scaled by 2^32 every term is an exact integer below 2^96.
probe probe_at(const prepared_instance& prepared, std::int64_t capacity, std::uint64_t p) {
    wide_unsigned sum = static_cast<wide_unsigned>(p) * static_cast<std::uint64_t>(capacity);
    std::int64_t weight_still_gaining = 0;
    for (std::size_t j = 0; j < prepared.values.size(); ++j) {
        const wide_unsigned gain = static_cast<wide_unsigned>(prepared.values[j]) << rate_bits;
        const wide_unsigned cost =
            static_cast<wide_unsigned>(p) * static_cast<std::uint32_t>(prepared.weights[j]);
        if (gain > cost) {
            sum += gain - cost;
            weight_still_gaining += prepared.weights[j];
        }
    }
    // The items whose term still falls as lambda grows.
    return {p, sum, capacity - weight_still_gaining};
}

// The value at `p` of the tangent of f at `at`.
wide_signed tangent(const probe& at, std::uint64_t p) {
    return static_cast<wide_signed>(at.scaled) +
           static_cast<wide_signed>(at.slope) *
               (static_cast<wide_signed>(p) - static_cast<wide_signed>(at.p));
}

// The least scaled bound of the rates probed. f is convex: the probes keep a
// bracket [low, high] of the grid, f falling just above low and not above
// high, so the least of f lies within it, and every probe halves the
// bracket or, every other one, lands where the tangents at its ends meet,
// which for a piecewise linear f is soon its corner. Without `enough` the
// search ends with a bracket of one grid step: within it the least of f on
// the grid, above the linear bound by at most the slope, max(capacity, total
// weight), over 2^32. With `enough`, it ends as soon as a bound at most
// `enough` is found, or the tangents show that f stays above it: the lower
// of the two tangents at any point of the bracket is at most the value
// where they meet, at most f anywhere in between.
wide_unsigned least_scaled_bound(const prepared_instance& prepared, std::int64_t capacity,
                                 const wide_unsigned* enough) {
    probe low = probe_at(prepared, capacity, 0);
    if (low.slope >= 0) {
        return low.scaled;  // every item fits: the sum of the values
    }
    // From 2^63 up lambda is above every rate (value / weight < 2^31), every
    // term is 0 and f rises with slope `capacity`.
    const std::uint64_t above_every_rate = std::uint64_t{1} << 63;
    probe high{above_every_rate,
               static_cast<wide_unsigned>(above_every_rate) * static_cast<std::uint64_t>(capacity),
               capacity};
    wide_unsigned least = std::min(low.scaled, high.scaled);
    for (int step = 0; high.p - low.p > 1; ++step) {
        const auto meet = static_cast<long double>(high.scaled) -
                          static_cast<long double>(low.scaled) +
                          static_cast<long double>(low.slope) * static_cast<long double>(low.p) -
                          static_cast<long double>(high.slope) * static_cast<long double>(high.p);
        const long double corner =
            meet / (static_cast<long double>(low.slope) - static_cast<long double>(high.slope));
        std::uint64_t p = low.p;
        if (corner > static_cast<long double>(low.p)) {
            p = corner < static_cast<long double>(high.p) ? static_cast<std::uint64_t>(corner)
                                                          : high.p;
        }
        if (enough != nullptr) {
            if (least <= *enough) {
                break;
            }
            const wide_signed floor = std::min(tangent(low, p), tangent(high, p));
            if (floor > static_cast<wide_signed>(*enough)) {
                break;
            }
        }
        if (step % 2 == 1 || p <= low.p || p >= high.p) {
            p = low.p + (high.p - low.p) / 2;
        }
        const probe middle = probe_at(prepared, capacity, p);
        least = std::min(least, middle.scaled);
        (middle.slope >= 0 ? high : low) = middle;
    }
    return least;
}

// Rounded down: every total is a whole number, so the whole part of a bound
// is a bound.
std::int64_t unscaled(wide_unsigned scaled) {
    return static_cast<std::int64_t>(std::min<wide_unsigned>(
        scaled >> rate_bits, static_cast<wide_unsigned>(std::numeric_limits<std::int64_t>::max())));
}

}  // namespace

const char* row_keeping_name(row_keeping keeping) {
    switch (keeping) {
        case row_keeping::dense:
            return "dense";
        case row_keeping::bits:
            return "bits";
        case row_keeping::steps:
            return "steps";
    }
    return "unknown";
}

std::int64_t relaxation_bound(const prepared_instance& prepared, std::int64_t capacity) {
    return unscaled(least_scaled_bound(prepared, capacity, nullptr));
}

// Each entry and each candidate is the total of a feasible set of items, so
// a bound on those is enough: first the plain sum of the values, then the
// relaxation.
bool totals_fit_narrow(const prepared_instance& prepared) {
    if (prepared.value_sum <= largest_narrow) {
        return true;
    }
    if (prepared.values.size() > most_items_to_bound) {
        return false;
    }
    const std::int64_t row_capacity =
        std::min<std::int64_t>(prepared.capacity, prepared.total_weight);
    const wide_unsigned enough = (static_cast<wide_unsigned>(largest_narrow) + 1) << rate_bits;
    return least_scaled_bound(prepared, row_capacity, &enough) < enough;
}

std::int64_t dense_updates(const prepared_instance& prepared) {
    const auto entries =
        static_cast<std::size_t>(std::min<std::int64_t>(prepared.capacity, prepared.total_weight)) +
        1;
    row_plan plan = start_plan(entries, 0, prepared.total_weight);
    std::int64_t updates = 0;
    for (std::size_t j = 0; j < prepared.values.size(); ++j) {
        const item_sweep sweep =
            admit(plan, static_cast<std::size_t>(prepared.weights[j]), prepared.values[j]);
        updates += static_cast<std::int64_t>(sweep.high - sweep.low);
    }
    return updates;
}

// The choice, before anything is allocated. The cost of keeping every entry
// is known in advance, by the dense sweep or, where every item has one
// rate, by bits; the step engine's is not, so it runs only where keeping
// every entry would take long enough to matter, and with a budget of work
// that is a small share of the dense sweep's time: where it runs out, the
// full row takes over, and the instance has cost at most that share of the
// dense sweep's time more than the full row alone. Its memory stays within the dense row's: the items (with the
// copies the count bound sorts) and two rows of steps.
row_choice choose_row(const prepared_instance& prepared) {
    const bool narrow = totals_fit_narrow(prepared);
    const bool bits = one_rate(prepared.values, prepared.weights);
    const row_keeping full = bits ? row_keeping::bits : row_keeping::dense;
    row_choice choice{full, narrow, {0, 0}, full};
    // The bits do in one word what the dense sweep does in 64 entries, in
    // the time of about 10 of its updates (0.7 ns a word, on the subset
    // sums of bench/make_class, 100 and 1,000 items, coefficients to 10^6).
    const std::int64_t entries_swept = dense_updates(prepared);
    const std::int64_t updates = bits ? entries_swept / 64 * 10 : entries_swept;
    if (updates < dense_only_updates) {
        return choice;
    }
    const auto entries = static_cast<std::uint64_t>(
        std::min<std::int64_t>(prepared.capacity, prepared.total_weight) + 1);
    const std::uint64_t row_bytes = entries * (narrow ? 4 : 8);
    const std::uint64_t item_bytes = prepared.values.size() * steps_bytes_per_item;
    if (item_bytes >= row_bytes) {
        return choice;
    }
    const std::uint64_t mean_weight_bytes = static_cast<std::uint64_t>(prepared.total_weight) /
                                            prepared.values.size() * (narrow ? 4 : 8);
    const bool streams =
        !bits && row_bytes > cached_row_bytes && mean_weight_bytes > tiled_weight_bytes;
    const std::int64_t work_worth = streams ? streamed_updates_per_work : updates_per_work;
    choice.keeping = row_keeping::steps;
    // A share of the dense sweep's time even where bits serve: subset sums
    // of a thousand items need more steps than a share of the bits' time,
    // and a try that fails still costs no more than that share of what the
    // dense sweep alone would.
    choice.limits = {
        static_cast<std::size_t>(entries_swept / work_worth / budget_share),
        static_cast<std::size_t>((row_bytes - item_bytes) / (2 * steps_bytes_per_step))};
    return choice;
}
