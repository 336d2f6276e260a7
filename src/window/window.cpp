#include "window.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "dense/plan.hpp"
#include "pace.hpp"
#include "zeroed_array.hpp"

namespace {

struct rated_item {
    std::int32_t value;
    std::int32_t weight;
};

// The items in order of value per unit of weight, most efficient first,
// with the weights and values before each: the linear relaxation of the
// items from any one on, within any room, by one binary search.
struct relaxation {
    std::vector<rated_item> items;
    std::vector<std::int64_t> weight_before;
    std::vector<std::int64_t> value_before;

    relaxation(std::span<const std::int32_t> values, std::span<const std::int32_t> weights)
        : items(values.size()), weight_before(values.size() + 1), value_before(values.size() + 1) {
        for (std::size_t j = 0; j < values.size(); ++j) {
            items[j] = {values[j], weights[j]};
        }
        // Exact: the cross products of two 32-bit numbers fit in 64 bits.
        std::sort(items.begin(), items.end(), [](rated_item a, rated_item b) {
            return std::int64_t{a.value} * b.weight > std::int64_t{b.value} * a.weight;
        });
        for (std::size_t j = 0; j < items.size(); ++j) {
            weight_before[j + 1] = weight_before[j] + items[j].weight;
            value_before[j + 1] = value_before[j] + items[j].value;
        }
    }

    std::size_t size() const { return items.size(); }

    // The weight of the items from `from` on.
    std::int64_t weight_from(std::size_t from) const {
        return weight_before.back() - weight_before[from];
    }

    // The relaxation of the items from `from` on within `room` >= 0, rounded
    // down: whole items in order while they fit, then the fraction of the
    // next that fills the room. Its remainder is below that item's weight,
    // so the product stays below 2^62.
    std::int64_t bound(std::size_t from, std::int64_t room) const {
        return bound_at(from, weight_before[from] + room, last_whole(from, room));
    }

    // The last item the relaxation of the items from `from` on within
    // `room` takes whole, plus one: the first it does not.
    std::size_t last_whole(std::size_t from, std::int64_t room) const {
        const auto after =
            std::upper_bound(weight_before.begin() + static_cast<std::ptrdiff_t>(from),
                             weight_before.end(), weight_before[from] + room);
        return static_cast<std::size_t>(after - weight_before.begin()) - 1;
    }

    // The same, the last whole item found by walking from `near`, that of a
    // room close by: the trims test rooms a block of entries apart, where
    // the walk is a step or two and the search a dozen loads that miss the
    // cache. The walk stops at the last item before which the weight is
    // within reach, as the search does: the weights before the items rise,
    // and the one before `from` is within it. Were it to stop at another
    // item, the bound would be weaker, never wrong: the relaxation is
    // concave in the room, and each item's piece of it, extended, lies on
    // or above it everywhere.
    std::int64_t bound(std::size_t from, std::int64_t room, std::size_t& near) const {
        const std::int64_t reach = weight_before[from] + room;
        std::size_t whole = std::max(near, from);
        while (whole > from && weight_before[whole] > reach) {
            --whole;
        }
        while (whole + 1 < weight_before.size() && weight_before[whole + 1] <= reach) {
            ++whole;
        }
        near = whole;
        return bound_at(from, reach, whole);
    }

private:
    // The relaxation with the items from `from` up to `whole` whole, and a
    // fraction of the next one filling what is left of `reach`.
    std::int64_t bound_at(std::size_t from, std::int64_t reach, std::size_t whole) const {
        std::int64_t total = value_before[whole] - value_before[from];
        if (whole < items.size()) {
            const std::int64_t left = reach - weight_before[whole];
            total += left * items[whole].value / items[whole].weight;
        }
        return total;
    }
};

// The window's memory: entries [base, base + size) of the row, of which
// [low, high] are the window. It grows by remapping its pages, never by
// copying them (zeroed_array.hpp), and its new pages stay untouched until
// the window reaches them.
template <typename entry>
struct window_row {
    entry* data = nullptr;
    std::size_t size = 0;
    std::int64_t base = 0;

    window_row() = default;
    window_row(const window_row&) = delete;
    window_row& operator=(const window_row&) = delete;
    ~window_row() { free_block(data, size * sizeof(entry)); }

    entry& at(std::int64_t c) { return data[c - base]; }

    // Makes room for entries up to `top`, keeping those of [low, high];
    // false where that takes more than `most` entries.
    bool reach(std::int64_t low, std::int64_t high, std::int64_t top, std::uint64_t most) {
        if (top - base < static_cast<std::int64_t>(size)) {
            return true;
        }
        const auto needed = static_cast<std::uint64_t>(top - low + 1);
        if (needed > most) {
            return false;
        }
        if (low > base) {
            std::memmove(data, data + (low - base),
                         static_cast<std::size_t>(high - low + 1) * sizeof(entry));
            base = low;
        }
        if (needed <= size) {
            return true;
        }
        // Twice what it needs, so that a growing window moves rarely; where
        // the system will not grant that, a quarter more, then just what
        // it needs: a window is refused memory only where its entries
        // themselves cannot be had.
        for (const std::uint64_t grown : {std::min(most, std::max<std::uint64_t>(2 * needed, 4096)),
                                          needed + needed / 4, needed}) {
            if (grown < needed || grown > most) {
                continue;
            }
            if (void* moved = resize_block(data, size * sizeof(entry),
                                           static_cast<std::size_t>(grown) * sizeof(entry))) {
                data = static_cast<entry*>(moved);
                size = static_cast<std::size_t>(grown);
                return true;
            }
        }
        throw std::bad_alloc();
    }
};

// The most items swept between two trims: a group's worth of the dense
// sweep, so that a window beyond the caches is swept in tiles.
constexpr std::size_t run_items = 32;

// Ends are tested a block at a time: a block whose largest total, with the
// bound at its lightest entry (the largest room), cannot beat `to_beat`
// is dropped whole; otherwise its entries one by one.
constexpr std::int64_t trim_block = 64;

template <typename entry>
class window_sweep {
public:
    window_sweep(sweep_isa isa, const relaxation& relaxed, std::int64_t capacity,
                 std::int64_t to_beat)
        : isa_(isa), relaxed_(relaxed), capacity_(capacity), to_beat_(to_beat) {}

    // Whether the entry at `c` can still lead to a total above to_beat,
    // with the items from `from` on.
    bool alive(std::size_t from, std::int64_t c, std::size_t& near) {
        return total(c) + relaxed_.bound(from, capacity_ - c, near) > to_beat_;
    }

    // The total the entry at `c` stands for.
    std::int64_t total(std::int64_t c) { return std::int64_t{row.at(c)} + added; }

    std::int64_t largest(std::int64_t first, std::int64_t last) {
        return std::int64_t{largest_entry(
                   isa_, std::span<const entry>(&row.at(first),
                                                static_cast<std::size_t>(last - first + 1)))} +
               added;
    }

    // An item every set above to_beat holds: each entry becomes the one its
    // weight below plus its value, which is moving the row up and adding the
    // value to what every entry stands for. The entries that do without the
    // item, and those beyond the capacity, leave the window.
    void take(std::int64_t weight, std::int64_t value) {
        row.base += weight;
        added += value;
        low += weight;
        high = std::min(capacity_, high + weight);
    }

    // Drops the entries at either end that cannot win, with the items from
    // `from` still to come.
    void trim(std::size_t from) {
        if (low > high) {
            return;
        }
        std::size_t near = relaxed_.last_whole(from, capacity_ - low);
        while (low <= high) {
            const std::int64_t last = std::min(high, low + trim_block - 1);
            if (largest(low, last) + relaxed_.bound(from, capacity_ - low, near) <= to_beat_) {
                low = last + 1;
                continue;
            }
            while (low <= last && !alive(from, low, near)) {
                ++low;
            }
            if (low <= last) {
                break;
            }
        }
        if (high >= low) {
            near = relaxed_.last_whole(from, capacity_ - high);
        }
        while (high >= low) {
            const std::int64_t first = std::max(low, high - trim_block + 1);
            if (largest(first, high) + relaxed_.bound(from, capacity_ - first, near) <= to_beat_) {
                high = first - 1;
                continue;
            }
            while (high >= first && !alive(from, high, near)) {
                --high;
            }
            if (high >= first) {
                break;
            }
        }
    }

    window_row<entry> row;
    std::int64_t low = 0;
    std::int64_t high = -1;
    // What every entry's total is less than the total it stands for: the
    // values of the items taken by moving the row.
    std::int64_t added = 0;

    // A higher total to beat, from the next trim on.
    void raise(std::int64_t to_beat) { to_beat_ = std::max(to_beat_, to_beat); }

private:
    sweep_isa isa_;
    const relaxation& relaxed_;
    std::int64_t capacity_;
    std::int64_t to_beat_;
};

// Items whose choice every set above to_beat shares. With b the break item
// (the first that the items before it leave no room for), G and W the
// value and weight before it, and e its value per unit of weight, every
// feasible set Y has v(Y) = sum over Y of (v_i - e w_i) + e w(Y) <= e C +
// the terms of Y, which are >= 0 before b and <= 0 after it. So a set
// without item j before b totals at most G - v_j + e (C - W + w_j), and a
// set with item j after b at most G + v_j + e (C - W - w_j), rounded down
// as totals are integers. Where that cannot beat to_beat, every set above
// it holds item j (`in`), or leaves it out (`out`).
enum class fixing : std::int8_t { free, in, out };

__extension__ typedef __int128 wide_signed;

std::int64_t floor_fraction(wide_signed numerator, std::int64_t denominator) {
    wide_signed quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) {
        --quotient;
    }
    return static_cast<std::int64_t>(quotient);
}

std::vector<fixing> fixings(const relaxation& relaxed, std::int64_t capacity,
                            std::int64_t to_beat) {
    std::vector<fixing> fixed(relaxed.size(), fixing::free);
    const auto after =
        std::upper_bound(relaxed.weight_before.begin(), relaxed.weight_before.end(), capacity);
    const auto split = static_cast<std::size_t>(after - relaxed.weight_before.begin()) - 1;
    if (split >= relaxed.size()) {
        return fixed;
    }
    const rated_item cut = relaxed.items[split];
    const std::int64_t room = capacity - relaxed.weight_before[split];
    const std::int64_t greedy = relaxed.value_before[split];
    for (std::size_t j = 0; j < relaxed.size(); ++j) {
        const rated_item item = relaxed.items[j];
        if (j < split &&
            greedy - item.value +
                    floor_fraction(wide_signed{room + item.weight} * cut.value, cut.weight) <=
                to_beat) {
            fixed[j] = fixing::in;
        } else if (j > split && greedy + item.value +
                                        floor_fraction(wide_signed{room - item.weight} * cut.value,
                                                       cut.weight) <=
                                    to_beat) {
            fixed[j] = fixing::out;
        }
    }
    return fixed;
}

// Where a window stands between two calls: its sweep, the next item in
// order, and the run of items chosen but not yet swept (a call that runs
// out before a run sweeps it on the next).
template <typename entry>
struct window_progress {
    window_progress(sweep_isa isa, const relaxation& relaxed, std::int64_t capacity,
                    std::int64_t to_beat)
        : sweep(isa, relaxed, capacity, to_beat) {
        planned.reserve(run_items);
        run.reserve(run_items);
    }

    window_sweep<entry> sweep;
    std::vector<item_sweep> planned;
    std::vector<rated_item> run;
    std::size_t next = 0;
};

// A window that has swept for less than this share of the time since it was
// made starts again from a higher known total rather than going on.
constexpr std::int64_t young_window_share = 4;

}  // namespace

struct row_window::state {
    state(sweep_isa isa_, sweep_schedule schedule_, window_width width_, std::int32_t capacity_,
          std::span<const std::int32_t> values, std::span<const std::int32_t> weights)
        : isa(isa_),
          schedule(schedule_),
          width(width_),
          capacity(capacity_),
          relaxed(values, weights) {
        // The greedy set, every item in order that still fits: a feasible
        // total that costs one pass.
        std::int64_t room = capacity;
        for (const rated_item item : relaxed.items) {
            if (item.weight <= room) {
                room -= item.weight;
                known += item.value;
            }
            unit = std::gcd(unit, std::int64_t{item.value});
        }
    }

    std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();
    sweep_isa isa;
    sweep_schedule schedule;
    window_width width;
    std::int64_t capacity;
    relaxation relaxed;
    // The values' greatest common divisor, and the best total known.
    std::int64_t unit = 0;
    std::int64_t known = 0;
    std::vector<fixing> fixed;
    // The answer, once the window has swept every item or emptied.
    std::optional<std::int64_t> answer;
    // The updates swept and the time spent on them over every call: the
    // pace by which a window that gives up says how long the rest takes.
    std::uint64_t swept = 0;
    std::int64_t spent = 0;
    std::unique_ptr<window_progress<std::int32_t>> narrow;
    std::unique_ptr<window_progress<std::int64_t>> wide;

    // The entries alive before any item is swept, from a known total: from
    // where the items' weight can still reach the capacity up to the
    // heaviest whose room's bound still beats it (the bound falls as the
    // entry rises); none where the bound at the lightest does not.
    std::pair<std::int64_t, std::int64_t> first_entries(std::int64_t from_known) const {
        const std::int64_t to_beat = from_known + unit - 1;
        const std::int64_t low = std::max<std::int64_t>(0, capacity - relaxed.weight_from(0));
        if (relaxed.bound(0, capacity - low) <= to_beat) {
            return {low, low - 1};
        }
        std::int64_t alive_up_to = low;
        for (std::int64_t dead = capacity + 1; dead - alive_up_to > 1;) {
            const std::int64_t middle = alive_up_to + (dead - alive_up_to) / 2;
            (relaxed.bound(0, capacity - middle) > to_beat ? alive_up_to : dead) = middle;
        }
        return {low, alive_up_to};
    }

    // Starts the window from `known`: the entries alive before any item
    // is swept, as wide as the values allow, made and filled only where
    // they are within the limits of entries and updates (false otherwise).
    // Their fill counts among the updates of the call.
    bool start(const window_limits& limits, std::uint64_t& updates);

    template <typename entry>
    bool start(window_progress<entry>& progress, const window_limits& limits,
               std::uint64_t& updates);

    template <typename entry>
    std::optional<std::int64_t> go_on(window_progress<entry>& progress, const window_limits& limits,
                                      std::uint64_t updates, std::uint64_t* ahead);
};

template <typename entry>
bool row_window::state::start(window_progress<entry>& progress, const window_limits& limits,
                              std::uint64_t& updates) {
    window_sweep<entry>& sweep = progress.sweep;
    const auto [low, high] = first_entries(known);
    if (low > high) {
        answer = known;
        return true;
    }
    sweep.low = low;
    sweep.high = high;
    // Where every weight has a bound above to_beat (a break item heavier
    // than the room its betters leave), that is the whole row at once:
    // not within a turn that could not sweep it once.
    updates = static_cast<std::uint64_t>(sweep.high - sweep.low + 1);
    if (updates > limits.updates ||
        !sweep.row.reach(sweep.low, sweep.low - 1, sweep.high, limits.entries)) {
        return false;
    }
    // Every entry starts at 0, the empty set.
    std::fill(&sweep.row.at(sweep.low), &sweep.row.at(sweep.high) + 1, entry{0});
    return true;
}

bool row_window::state::start(const window_limits& limits, std::uint64_t& updates) {
    const std::int64_t to_beat = known + unit - 1;
    fixed = fixings(relaxed, capacity, to_beat);
    // Every entry, and every candidate, stands for a set that holds every
    // item taken by moving the row, and the entry holds the total of the
    // others: the items swept, no less than 0 and no more than the set's
    // total. 32 bits hold it where their values add up to less than 2^31,
    // or where no feasible total exceeds 2^31 - 1. Later calls only fix
    // more items (their bounds are tested against a higher total), so the
    // items swept never add up to more than those free now.
    std::int64_t swept_values = 0;
    for (std::size_t j = 0; j < relaxed.size(); ++j) {
        if (fixed[j] == fixing::free) {
            swept_values += relaxed.items[j].value;
        }
    }
    if (width == window_width::totals_fit ||
        (width == window_width::narrowest &&
         swept_values <= std::numeric_limits<std::int32_t>::max())) {
        narrow = std::make_unique<window_progress<std::int32_t>>(isa, relaxed, capacity, to_beat);
        if (!start(*narrow, limits, updates)) {
            narrow.reset();
            return false;
        }
        return true;
    }
    wide = std::make_unique<window_progress<std::int64_t>>(isa, relaxed, capacity, to_beat);
    if (!start(*wide, limits, updates)) {
        wide.reset();
        return false;
    }
    return true;
}

template <typename entry>
std::optional<std::int64_t> row_window::state::go_on(window_progress<entry>& progress,
                                                     const window_limits& limits,
                                                     std::uint64_t updates, std::uint64_t* ahead) {
    const auto started = std::chrono::steady_clock::now();
    window_sweep<entry>& sweep = progress.sweep;
    std::vector<rated_item>& run = progress.run;
    std::vector<item_sweep>& planned = progress.planned;
    std::size_t& next = progress.next;
    while ((next < relaxed.size() || !run.empty()) && sweep.low <= sweep.high) {
        // A run of items free to go either way, up to a group's worth, that
        // at most doubles the window before it is trimmed again. Those that
        // every better set holds or leaves out on the way are taken by
        // moving the row, or skipped, first: the order of the items between
        // two trims changes nothing but their ranges (the bound at a trim
        // is over the items not yet swept, and a bound over more is no
        // less). The run is swept lightest first, so that light items sweep
        // together in tiles, whatever heavy items lie between them in
        // order of efficiency.
        std::int64_t run_weight = 0;
        for (const rated_item item : run) {
            run_weight += item.weight;
        }
        if (run.empty()) {
            const std::int64_t span = sweep.high - sweep.low + 1;
            while (next < relaxed.size() && run.size() < run_items && run_weight < span &&
                   sweep.low <= sweep.high) {
                const rated_item item = relaxed.items[next];
                if (fixed[next] == fixing::in) {
                    sweep.take(item.weight, item.value);
                } else if (fixed[next] == fixing::free) {
                    run.push_back(item);
                    run_weight += item.weight;
                }
                ++next;
            }
            sweep.low = std::max(sweep.low, capacity - relaxed.weight_from(next) - run_weight);
            if (run.empty() || sweep.low > sweep.high) {
                run.clear();
                continue;
            }
            std::sort(run.begin(), run.end(),
                      [](rated_item a, rated_item b) { return a.weight < b.weight; });
        }
        const std::int64_t top = std::min(capacity, sweep.high + run_weight);
        if (!sweep.row.reach(sweep.low, sweep.high, top, limits.entries)) {
            if (ahead != nullptr) {
                *ahead = std::numeric_limits<std::uint64_t>::max();
            }
            return std::nullopt;
        }
        // Entries first reached by an item of the run start as the top
        // entry's total: a set of weight at most the top, which fits them.
        const entry fill = sweep.row.at(sweep.high);
        const std::int64_t base = sweep.row.base;
        planned.clear();
        std::int64_t high = sweep.high;
        std::int64_t later = relaxed.weight_from(next) + run_weight;
        for (const rated_item item : run) {
            const std::int64_t weight = item.weight;
            later -= weight;
            const std::int64_t new_high = std::min(capacity, high + weight);
            const std::int64_t needed = capacity - later;
            const std::int64_t low = std::max(sweep.low + weight, needed);
            item_sweep planned_item{static_cast<std::size_t>(new_high + 1 - base),
                                    static_cast<std::size_t>(new_high + 1 - base),
                                    static_cast<std::size_t>(weight),
                                    item.value,
                                    static_cast<std::size_t>(high + 1 - base),
                                    static_cast<std::size_t>(new_high + 1 - base),
                                    fill};
            if (low <= new_high) {
                planned_item.low = static_cast<std::size_t>(low - base);
            }
            planned.push_back(planned_item);
            high = new_high;
        }
        std::uint64_t planned_updates = 0;
        for (const item_sweep& item : planned) {
            planned_updates += item.high - item.low + item.fill_high - item.fill_low;
        }
        updates += planned_updates;
        const std::int64_t call_time = nanoseconds_since(started);
        if (updates > limits.updates || call_time > limits.nanoseconds) {
            spent += call_time;
            // What is left to sweep, at the least: every free item still to
            // come over the window as wide as it is now, at the pace so far.
            if (ahead != nullptr) {
                const auto free_ahead = static_cast<double>(
                    run.size() + static_cast<std::size_t>(
                                     std::count(fixed.begin() + static_cast<std::ptrdiff_t>(next),
                                                fixed.end(), fixing::free)));
                *ahead = static_cast<std::uint64_t>(std::min(
                    static_cast<double>(high - sweep.low + 1) * free_ahead *
                        static_cast<double>(spent) / std::max(static_cast<double>(swept), 1.0),
                    1e18));
            }
            return std::nullopt;
        }
        planned_sweep(isa, schedule, std::span<entry>(sweep.row.data, sweep.row.size), planned);
        swept += planned_updates;
        run.clear();
        sweep.high = high;
        sweep.low = std::max(sweep.low, capacity - relaxed.weight_from(next));
        sweep.trim(next);
    }
    spent += nanoseconds_since(started);
    if (sweep.low <= capacity && capacity <= sweep.high) {
        answer = std::max(known, sweep.total(capacity));
    } else {
        answer = known;
    }
    // What the window held is of no more use.
    narrow.reset();
    wide.reset();
    return answer;
}

row_window::row_window(sweep_isa isa, sweep_schedule schedule, window_width width,
                       std::int32_t capacity, std::span<const std::int32_t> values,
                       std::span<const std::int32_t> weights)
    : state_(std::make_unique<state>(isa, schedule, width, capacity, values, weights)) {}

row_window::~row_window() = default;

std::optional<std::int64_t> row_window::advance(std::int64_t known, const window_limits& limits,
                                                std::uint64_t* ahead) {
    state& s = *state_;
    std::uint64_t updates = 0;
    if (s.answer.has_value()) {
        return s.answer;
    }
    if (s.relaxed.size() == 0) {
        s.answer = std::max(s.known, known);
        return s.answer;
    }
    const bool started = s.narrow != nullptr || s.wide != nullptr;
    if (started && known > s.known && s.spent < nanoseconds_since(s.made) / young_window_share) {
        // A higher total fixes more items and drops more entries from the
        // start, which a window that goes on has only from now on: one
        // that has had little of the time since it was made (a turn of a
        // few milliseconds before the steps' long one) starts again.
        s.narrow.reset();
        s.wide.reset();
    }
    if (s.narrow == nullptr && s.wide == nullptr) {
        s.known = std::max(s.known, known);
        if (!s.start(limits, updates)) {
            if (ahead != nullptr) {
                *ahead = std::numeric_limits<std::uint64_t>::max();
            }
            return std::nullopt;
        }
        if (s.answer.has_value()) {
            return s.answer;
        }
    } else if (known > s.known) {
        // A higher total known: the ends are trimmed against it from now
        // on, and the items still to come fixed by it.
        s.known = known;
        const std::int64_t to_beat = known + s.unit - 1;
        s.fixed = fixings(s.relaxed, s.capacity, to_beat);
        if (s.narrow != nullptr) {
            s.narrow->sweep.raise(to_beat);
        } else {
            s.wide->sweep.raise(to_beat);
        }
    }
    return s.narrow != nullptr ? s.go_on(*s.narrow, limits, updates, ahead)
                               : s.go_on(*s.wide, limits, updates, ahead);
}

std::uint64_t row_window::first_width(std::int64_t known) const {
    const state& s = *state_;
    if (s.answer.has_value() || s.relaxed.size() == 0) {
        return 0;
    }
    const auto [low, high] = s.first_entries(std::max(s.known, known));
    return low > high ? 0 : static_cast<std::uint64_t>(high - low + 1);
}

std::uint64_t row_window::bytes() const {
    if (state_->narrow != nullptr) {
        return state_->narrow->sweep.row.size * sizeof(std::int32_t);
    }
    if (state_->wide != nullptr) {
        return state_->wide->sweep.row.size * sizeof(std::int64_t);
    }
    return 0;
}

std::optional<std::int64_t> window_best_total(sweep_isa isa, sweep_schedule schedule,
                                              window_width width, std::int32_t capacity,
                                              std::span<const std::int32_t> values,
                                              std::span<const std::int32_t> weights,
                                              std::int64_t known, const window_limits& limits,
                                              std::uint64_t* ahead) {
    row_window window(isa, schedule, width, capacity, values, weights);
    return window.advance(known, limits, ahead);
}
