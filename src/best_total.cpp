// The best total of a prepared instance: the row created as chosen and
// swept; with the heavy items' row (heavy.cpp), the rays' bitsets of sums
// (rays.cpp) and the rounded rows (rounded.cpp), the only places that
// allocate a row.
#include "best_total.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "bits/bits.hpp"
#include "copies.hpp"
#include "dominated.hpp"
#include "heaviest_first.hpp"
#include "heavy.hpp"
#include "pace.hpp"
#include "rays.hpp"
#include "rounded.hpp"
#include "totals_row.hpp"
#include "window/window.hpp"
#include "zeroed_array.hpp"

namespace {

// Entries from the total weight of the items up to the capacity all hold
// the same total, so the row ends there. Sized in 64 bits: a capacity of
// 2^31 - 1 may need 2^31 entries. Items of weight 0 are never swept: their
// value is added to the last entry.
template <typename entry>
std::int64_t dense_total(sweep_isa isa, sweep_schedule schedule,
                         const prepared_instance& prepared) {
    const auto entries = dense_entries(prepared, row_counting::taken);
    zeroed_array<entry> best(entries);
    return dense_sweep(isa, schedule, std::span<entry>(best), 0, prepared.total_weight,
                       prepared.values, prepared.weights) +
           prepared.zero_weight_total;
}

// The row of the weight left out (dense/plan.hpp), after the zeros it reads
// below its first entry; every item must not fit at once.
template <typename entry>
std::int64_t left_out_total(sweep_isa isa, sweep_schedule schedule,
                            const prepared_instance& prepared) {
    const auto entries = static_cast<std::size_t>(prepared.total_weight - prepared.capacity) + 1;
    zeroed_array<entry> row(dense_entries(prepared, row_counting::left_out));
    const std::span<entry> best = std::span<entry>(row).last(entries);
    return prepared.value_sum +
           left_out_sweep(isa, schedule, best, prepared.total_weight, prepared.values,
                          prepared.weights) +
           prepared.zero_weight_total;
}

std::int64_t dense_total(sweep_isa isa, sweep_schedule schedule, row_counting counting,
                         bool narrow_entries, const prepared_instance& prepared) {
    if (counting == row_counting::left_out && prepared.total_weight > prepared.capacity) {
        return narrow_entries ? left_out_total<std::int32_t>(isa, schedule, prepared)
                              : left_out_total<std::int64_t>(isa, schedule, prepared);
    }
    return narrow_entries ? dense_total<std::int32_t>(isa, schedule, prepared)
                          : dense_total<std::int64_t>(isa, schedule, prepared);
}

// The row over totals (totals_row.hpp) where it has at most half the
// entries of the dense row that would take over.
std::optional<totals_row_plan> totals_row_instead(const row_choice& choice,
                                                  const prepared_instance& prepared) {
    if (choice.full != row_keeping::dense) {
        return std::nullopt;
    }
    return plan_totals_row(prepared, dense_entries(prepared, choice.counting));
}

// Every entry kept: as bits where every item has one rate, which the bits
// need to be exact, and by the dense sweep otherwise.
std::int64_t full_total(const row_choice& choice, row_keeping full,
                        const prepared_instance& prepared) {
    if (full == row_keeping::bits && one_rate(prepared.values, prepared.weights)) {
        return bits_best_total(prepared.capacity, prepared.values, prepared.weights,
                               choice.counting) +
               prepared.zero_weight_total;
    }
    return dense_total(chosen_isa(), sweep_schedule::chosen, choice.counting, choice.narrow_entries,
                       prepared);
}

// The row over totals as planned, from `known` (at most the answer).
std::int64_t totals_row_total(const prepared_instance& prepared, const totals_row_plan& plan,
                              std::int64_t known) {
    return totals_row_best_total(chosen_isa(), sweep_schedule::chosen, prepared, plan, known) +
           prepared.zero_weight_total;
}

// The dense row kept only where it can still beat `known` (window/window.hpp):
// one window that the turns and the hand-over share, so that none of its
// work is done twice. Nothing where the full row is the bits, which keep
// their own row.
std::unique_ptr<row_window> make_window(const row_choice& choice,
                                        const prepared_instance& prepared) {
    if (choice.full != row_keeping::dense) {
        return nullptr;
    }
    return std::make_unique<row_window>(
        chosen_isa(), sweep_schedule::chosen,
        totals_fit_narrow(prepared) ? window_width::totals_fit : window_width::narrowest,
        prepared.capacity, prepared.values, prepared.weights);
}

// The window gone on from where it stopped, from the best total known,
// within the given updates and time and never more entries than the full
// row: the answer, or nothing where it gives up or the system refuses it
// memory (then it is let go, and `ahead` is the largest value).
std::optional<std::int64_t> window_total(const row_choice& choice,
                                         const prepared_instance& prepared,
                                         std::unique_ptr<row_window>& window, std::int64_t known,
                                         std::uint64_t most_updates, std::int64_t nanoseconds,
                                         std::uint64_t& ahead) {
    ahead = std::numeric_limits<std::uint64_t>::max();
    if (window == nullptr) {
        return std::nullopt;
    }
    try {
        const window_limits limits{dense_entries(prepared, choice.counting), most_updates,
                                   nanoseconds};
        if (const std::optional<std::int64_t> total = window->advance(known, limits, &ahead)) {
            return *total + prepared.zero_weight_total;
        }
    } catch (const std::bad_alloc&) {
        window.reset();
        ahead = std::numeric_limits<std::uint64_t>::max();
    }
    return std::nullopt;
}

// Where the steps gave up: the window without limits of its own, and the
// full row where the window would need more entries than it, or the system
// refuses it memory, or where the window has not started and would start
// with half the full row's entries or more (its bound says nothing there,
// and the full row sweeps them in tiles without testing its ends). The
// window lets its row go before the full row is made.
std::int64_t after_steps_total(const row_choice& choice, const prepared_instance& prepared,
                               std::int64_t known, std::unique_ptr<row_window>& window) {
    // The row over totals, where it is the narrower, takes the window's
    // place, from the best total the steps found.
    if (const std::optional<totals_row_plan> plan = totals_row_instead(choice, prepared)) {
        window.reset();
        return totals_row_total(prepared, *plan, known);
    }
    try {
        if (window == nullptr) {
            window = make_window(choice, prepared);
        }
        if (window != nullptr && window->bytes() == 0 &&
            window->first_width(known) >= dense_entries(prepared, choice.counting) / 2) {
            window.reset();
        }
    } catch (const std::bad_alloc&) {
    }
    std::uint64_t ahead = 0;
    if (const std::optional<std::int64_t> total =
            window_total(choice, prepared, window, known, std::numeric_limits<std::uint64_t>::max(),
                         std::numeric_limits<std::int64_t>::max(), ahead)) {
        return *total;
    }
    window.reset();
    return full_total(choice, choice.full, prepared);
}

// The steps' limits beside a window that holds its row: their most steps
// less the window's bytes, so that the two together stay within the full
// row's memory.
steps_limits beside(const steps_limits& limits, const std::unique_ptr<row_window>& window) {
    steps_limits within = limits;
    if (window != nullptr) {
        const std::uint64_t held = window->bytes() / (3 * steps_bytes_per_step);
        within.steps = within.steps > held ? within.steps - static_cast<std::size_t>(held) : 0;
    }
    return within;
}

// Where the window would take over, the steps and the window take turns:
// the steps within 1/256 of their time, then the window, from the best
// total they found, within the time of the steps' turn and the same share
// of a sixteenth of the full row's updates, then both again with sixteen
// times as much; the last turn of the steps has what is left of their
// time. On instances whose sets crowd around the optimum (multiple
// strongly correlated, circle), the steps find it at once but take long
// to prove it, which the window does in a fraction of their time. Where a
// window gives up with more time ahead of it, at its own pace, than its
// next turn would have (values near a line under a capacity of 2^31 - 1),
// the steps take the rest of their time at once; where it expects to
// finish well within what is left of it, it has a third of that at once
// (below). The window goes on where it stopped at each turn, and after
// the steps where they give up: its turns are lost only where it gives up
// for good (it would need more entries than the full row), and then they
// stay within 1/15 + 1/3 of the steps' time. An instance neither finishes
// costs at most about (1 + 1/15 + 1/3) / 16, 9%, more than the full row
// alone; one the window finishes, the steps' time more than the window.
// Below a twentieth of a second the turns would cost more in restarts of
// the steps than they save: the steps have their time at once.
constexpr std::int64_t turns_from_nanoseconds = 50'000'000;
constexpr std::int64_t first_turn_share = 256;
constexpr std::int64_t turn_growth = 16;
constexpr std::int64_t window_turns_share = 16;
// Where a window that gave up expects to finish within a twenty-fourth of
// what is left of the steps' time, it has eight times what it expects, up
// to a third of that time, and a thirty-second of the full row's updates,
// at once, and the steps what it leaves. Its estimate counts the window as
// wide as it is now: one that grows on the way to the break item (values
// near a line) takes longer, and expects more than a sixteenth (a tenth
// to a seventh on those measured). Multiple strongly correlated and circle
// instances that bet expect a twenty-eighth to a seventy-third, and finish
// within 0.13 to 1.2 times their estimate; profit ceiling, 1,000 items
// under 10^6, expects a fifteenth to a nineteenth, and needs five times
// its estimate, where the steps would answer within a fifth of it (a
// sixteenth here had it take 0.43 s or 23 ms, as the estimate fell).
constexpr std::uint64_t window_bet_share = 24;
constexpr std::uint64_t window_bet_margin = 8;
constexpr std::int64_t window_bet_time = 3;
constexpr double window_bet_updates = 32;

// The turns: the answer, or nothing, with `limits` left with the steps'
// time still unspent, `known` the best total found and `window` where it
// stopped.
std::optional<std::int64_t> take_turns(const row_choice& choice, const prepared_instance& prepared,
                                       std::chrono::steady_clock::time_point start,
                                       steps_limits& limits, std::int64_t& known,
                                       std::unique_ptr<row_window>& window) {
    const std::int64_t time = limits.nanoseconds;
    const auto full_work = static_cast<double>(choice.full_work);
    for (std::int64_t turn = std::max<std::int64_t>(time / first_turn_share, 1); turn < time;
         turn *= turn_growth) {
        steps_limits turn_limits = beside(limits, window);
        turn_limits.nanoseconds = std::min(turn, limits.nanoseconds);
        const steps_outcome tried =
            steps_best_total(prepared.capacity, prepared.values, prepared.weights, turn_limits);
        if (tried.solved) {
            return tried.total + prepared.zero_weight_total;
        }
        known = std::max(known, tried.total);
        const double share = static_cast<double>(turn) / static_cast<double>(time);
        std::uint64_t ahead = 0;
        if (const std::optional<std::int64_t> total = window_total(
                choice, prepared, window, known,
                static_cast<std::uint64_t>(full_work * share / window_turns_share), turn, ahead)) {
            return total;
        }
        limits.nanoseconds = time - nanoseconds_since(start);
        if (limits.nanoseconds <= 0) {
            return std::nullopt;
        }
        const auto left = static_cast<std::uint64_t>(limits.nanoseconds);
        if (ahead <= left / window_bet_share) {
            if (const std::optional<std::int64_t> total =
                    window_total(choice, prepared, window, known,
                                 static_cast<std::uint64_t>(full_work / window_bet_updates),
                                 std::min(limits.nanoseconds / window_bet_time,
                                          static_cast<std::int64_t>(ahead * window_bet_margin)),
                                 ahead)) {
                return total;
            }
            limits.nanoseconds = time - nanoseconds_since(start);
            return std::nullopt;
        }
        if (turn > time / turn_growth || ahead > static_cast<std::uint64_t>(turn * turn_growth)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The steps' share of the full way's time, at the pace this machine runs
// it; a row streamed from memory is taken as three times slower than one
// in L1, which it is at least on every machine measured (8 to 40 updates
// a nanosecond in the caches, 3 to 5 from memory, on x86-64 cores of 2019
// to 2024).
std::int64_t steps_nanoseconds(const row_choice& choice) {
    const double pace = choice.full == row_keeping::bits
                            ? bits_words_per_nanosecond()
                            : dense_updates_per_nanosecond(chosen_isa(), choice.narrow_entries);
    const double full =
        static_cast<double>(choice.full_work) / pace * (choice.full_streams ? 3 : 1);
    return static_cast<std::int64_t>(full / steps_time_share);
}

// A streamed row's pace is taken above as three times below its pace in
// L1, which it is at least on every machine measured; on many it is far
// below that (2.5 updates a nanosecond from memory against 20 in L1). Where
// the steps have run out of a budget of at least remeasured_nanoseconds,
// the pace from memory is measured on this machine, on a row of at most
// measured_bytes (some 0.1 s at most, against a full row of 4 s at least),
// and where the full row will take longer than the estimate said, the
// steps start again within their share of the time measured, less what
// they have spent: an instance they give up on still costs at most that
// share more than the full row alone.
constexpr std::int64_t remeasured_nanoseconds = 250'000'000;
constexpr std::uint64_t measured_bytes = std::uint64_t{64} << 20;

// Whether the full row streams from memory, so that its pace is worth
// measuring once a budget of at least remeasured_nanoseconds runs out.
bool remeasured(const row_choice& choice, std::int64_t nanoseconds) {
    return choice.full == row_keeping::dense && choice.full_streams && choice.full_work > 0 &&
           nanoseconds >= remeasured_nanoseconds;
}

// The steps' share of the full row's time, at the pace from memory measured
// on this machine.
double streamed_share(const row_choice& choice, const prepared_instance& prepared) {
    const std::uint64_t entry_bytes = choice.narrow_entries ? 4 : 8;
    const std::uint64_t entries =
        std::min(dense_entries(prepared, choice.counting), measured_bytes / entry_bytes);
    const double pace = streamed_updates_per_nanosecond(chosen_isa(), choice.narrow_entries,
                                                        static_cast<std::size_t>(entries));
    return static_cast<double>(choice.full_work) / pace / static_cast<double>(steps_time_share);
}

// A limit of work scaled as its time is, the largest value where the
// product would pass it.
template <typename count>
count scaled(count work, double scale) {
    const double scaled_work = static_cast<double>(work) * scale;
    return scaled_work >= static_cast<double>(std::numeric_limits<count>::max())
               ? std::numeric_limits<count>::max()
               : static_cast<count>(scaled_work);
}

// The limits of a second try of the steps, or none where it is not worth
// one: the measured share is less than twice the first.
std::optional<steps_limits> streamed_limits(const row_choice& choice,
                                            const prepared_instance& prepared,
                                            const steps_limits& limits,
                                            std::chrono::steady_clock::time_point start) {
    if (!remeasured(choice, limits.nanoseconds)) {
        return std::nullopt;
    }
    const double measured = streamed_share(choice, prepared);
    const double share = measured - static_cast<double>(nanoseconds_since(start));
    if (share < 2.0 * static_cast<double>(limits.nanoseconds)) {
        return std::nullopt;
    }
    steps_limits more = limits;
    const double scale = share / static_cast<double>(limits.nanoseconds);
    more.nanoseconds = static_cast<std::int64_t>(share);
    more.work = scaled(limits.work, scale);
    return more;
}

// The steps' last run, with what is left of their time, and where they give
// up on a row streamed from memory, their second try (streamed_limits): the
// answer, or nothing, with `known` the best total found.
std::optional<std::int64_t> last_steps(const row_choice& choice, const prepared_instance& prepared,
                                       std::chrono::steady_clock::time_point start,
                                       const steps_limits& limits, std::int64_t& known,
                                       const std::unique_ptr<row_window>& window) {
    if (limits.nanoseconds <= 0) {
        return std::nullopt;
    }
    steps_outcome outcome = steps_best_total(prepared.capacity, prepared.values, prepared.weights,
                                             beside(limits, window));
    if (outcome.solved) {
        return outcome.total + prepared.zero_weight_total;
    }
    known = std::max(known, outcome.total);
    if (const std::optional<steps_limits> more = streamed_limits(choice, prepared, limits, start)) {
        outcome = steps_best_total(prepared.capacity, prepared.values, prepared.weights,
                                   beside(*more, window));
        if (outcome.solved) {
            return outcome.total + prepared.zero_weight_total;
        }
        known = std::max(known, outcome.total);
    }
    return std::nullopt;
}

// The steps within their limits, and where they run out, the full row from
// the start: each gives the plain sweep's answer, so which one finishes
// makes no difference to it.
std::int64_t total_kept(const row_choice& choice, const prepared_instance& prepared,
                        std::int64_t floor = 0) {
    switch (choice.keeping) {
        case row_keeping::none:
            return prepared.value_sum + prepared.zero_weight_total;
        case row_keeping::steps: {
            // A time the caller gave (tests) stands; otherwise the steps
            // have their share of the full row's.
            steps_limits limits = choice.limits;
            if (choice.full_work > 0 &&
                limits.nanoseconds == std::numeric_limits<std::int64_t>::max()) {
                limits.nanoseconds = steps_nanoseconds(choice);
            }
            // Memory the steps cannot have is no reason to refuse: their
            // limits keep them within the full row, but what the system
            // grants is known only by asking. Where it will not hold them
            // beside the window, the window lets its row go and the steps
            // have what is left of their time alone. All they hold is
            // released before the window goes on or the full row is made.
            const auto start = std::chrono::steady_clock::now();
            const std::int64_t time = limits.nanoseconds;
            std::int64_t known = floor;
            std::unique_ptr<row_window> window;
            try {
                if (choice.full_work > 0 && choice.full == row_keeping::dense &&
                    limits.nanoseconds >= turns_from_nanoseconds) {
                    window = make_window(choice, prepared);
                    if (const std::optional<std::int64_t> total =
                            take_turns(choice, prepared, start, limits, known, window)) {
                        return *total;
                    }
                }
                if (const std::optional<std::int64_t> total =
                        last_steps(choice, prepared, start, limits, known, window)) {
                    return *total;
                }
            } catch (const std::bad_alloc&) {
                if (window != nullptr && window->bytes() > 0) {
                    window.reset();
                    limits.nanoseconds = time - nanoseconds_since(start);
                    try {
                        if (const std::optional<std::int64_t> total =
                                last_steps(choice, prepared, start, limits, known, window)) {
                            return *total;
                        }
                    } catch (const std::bad_alloc&) {
                    }
                }
            }
            return after_steps_total(choice, prepared, known, window);
        }
        case row_keeping::dense:
        case row_keeping::bits:
            break;
    }
    return full_total(choice, choice.keeping, prepared);
}

constexpr steps_limits no_limits{std::numeric_limits<std::size_t>::max(),
                                 std::numeric_limits<std::size_t>::max()};

// Ways that answer without the full row where the items have a shape they
// serve (heavy.hpp, rays.hpp, rounded.hpp): each within a sixteenth of the
// full row's updates. The first two start only where they are sure to
// finish within them; the rounded rows where their bound is far below the
// linear one, and they give up within them otherwise. Memory the system
// will not grant them is no reason to refuse: the steps may need less.
constexpr std::int64_t shaped_share = 16;

// The steps heaviest first (heaviest_first.hpp), where the steps would run
// and an item weighs an eighth of the capacity or more (groups have items
// of half of it): they answer groups of heavy items of near-equal weight
// among light ones in milliseconds where the steps around the break item
// give up, and give up themselves on most other instances, soon after they
// start (their rows' growth says so). So they take turns with the other
// ways, each try from the start: the steps heaviest first within the
// steps' share of the time and work (with the rounded rows under them they
// answer most groups there: groups of 8 and 10, 400 to 1,000 items under
// 10^8, in 20 to 70 ms, where the rounded way alone takes 0.3 to 0.9 s;
// half the share left groups of 5, 200 to 1,000 items under 10^6, and of
// 8, 400 items under 10^7, to the full row, 3 to 23 times slower); the
// rounded rows, where planned; the steps within an eighth (most of the
// instances they answer at all take far less); then, where all gave up,
// the steps heaviest first within what is left of that share, if any, from
// the best total found. Where the full row streams from memory, that share is
// taken at the pace measured from memory first: on many machines it is far
// below the estimate's (groups of 10, 1,000 items under 10^8, need about a
// second, where the estimate gives the steps 0.7 s and the full row takes
// 20 to 26). What they spend comes out of the steps' share, and their rows
// hold no more than the full row's memory. Without a heavy item the steps
// have their share at once, as the turns cost instances they answer in a
// millisecond or two (profit ceiling, circle and multiple strongly
// correlated, 200 items of up to 10^4) a third more. Where dominated items
// went (total_of), their turns keep the share of the instance as given
// (`given`): that is the time the program had for them before, and a
// share of the smaller row left groups of 10, 1,000 items under 10^8, to
// the full row (6 s, against 1 s).
constexpr std::int64_t heaviest_first_room = 8;
constexpr std::int64_t first_steps_part = 8;

// One try of the steps heaviest first within `nanoseconds` and `work` (in
// units of the steps' work), from `known`, giving up early where
// `projected` (heaviest_first.hpp): the answer, or nothing with `floor`
// raised to the best total found.
//
// Their work is counted in steps formed, each a plain merge and a test or
// two: 4 to 8 ns here (groups of 5 and 8, 1,000 to 10,000 items under
// 10^6), at the low end of what a unit of the steps' work takes (4 to 15
// ns, choice.cpp). So they may form twice as many steps as the steps have
// units: their time is what holds them, where the cap alone stopped groups
// of 5, 10,000 items under 10^6, at nine tenths of the 8.5 million steps
// they form in 34 ms, against 1.1 s for the full row.
constexpr std::uint64_t formed_per_unit = 2;

std::optional<std::int64_t> heaviest_first_try(const row_choice& choice,
                                               const prepared_instance& prepared,
                                               std::int64_t nanoseconds, std::uint64_t work,
                                               bool projected, std::int64_t known,
                                               std::int64_t& floor) {
    // A merge forms at most twice the steps of a row, into arrays that
    // grow by doubling, two of them: at most 8 steps' bytes a step.
    const std::uint64_t full_bytes =
        dense_entries(prepared, choice.counting) * (choice.narrow_entries ? 4 : 8);
    const heaviest_first_limits limits{
        scaled<std::uint64_t>(work, formed_per_unit),
        static_cast<std::size_t>(full_bytes / (8 * heaviest_first_step_bytes)), nanoseconds,
        projected};
    const heaviest_first_outcome outcome = heaviest_first_best_total(prepared, known, limits);
    floor = std::max(floor, outcome.known);
    return outcome.total;
}

// The first turn of the steps heaviest first: the steps' share (`share`,
// the largest value for no limit) and their work, giving up early where
// the row's growth says it will not finish within them.
std::optional<std::int64_t> first_heaviest_first(const row_choice& choice,
                                                 const prepared_instance& prepared,
                                                 std::int64_t share, std::int64_t& floor) {
    return heaviest_first_try(choice, prepared, share, choice.limits.work, true, 0, floor);
}

// The later turns: the steps, then, where they give up, the steps heaviest
// first from the best total they found, within what is left since `start`
// of the share, giving up early where `projected`. That time is theirs to
// the end: no way after them has any of the share left. Where what is left
// is at least remeasured_nanoseconds and the full row streams from memory,
// the share is first taken at the pace measured from memory, and the work
// scaled as the share is: a tenth of a second for the measure, against the
// second or more that groups of 10, 1,000 items under 10^8, need and the
// estimate does not give.
std::optional<std::int64_t> steps_then_heaviest_first(const row_choice& choice,
                                                      const prepared_instance& prepared,
                                                      std::int64_t share, bool projected,
                                                      std::chrono::steady_clock::time_point start,
                                                      std::int64_t& floor) {
    steps_limits first = choice.limits;
    first.nanoseconds = share / first_steps_part;
    first.work = choice.limits.work / static_cast<std::size_t>(first_steps_part);
    const steps_outcome tried =
        steps_best_total(prepared.capacity, prepared.values, prepared.weights, first);
    if (tried.solved) {
        return tried.total;
    }
    floor = std::max(floor, tried.total);
    constexpr std::int64_t no_limit = std::numeric_limits<std::int64_t>::max();
    if (share == no_limit) {
        return heaviest_first_try(choice, prepared, no_limit, choice.limits.work, false, floor,
                                  floor);
    }
    double scale = 1.0;
    if (remeasured(choice, share - nanoseconds_since(start))) {
        scale = std::max(scale, streamed_share(choice, prepared) / static_cast<double>(share));
    }
    const double left =
        static_cast<double>(share) * scale - static_cast<double>(nanoseconds_since(start));
    if (left <= 0) {
        return std::nullopt;
    }
    return heaviest_first_try(choice, prepared, static_cast<std::int64_t>(left),
                              scaled<std::uint64_t>(choice.limits.work, scale), projected, floor,
                              floor);
}

// The rounded rows (rounded.hpp), where planned: the answer, or nothing.
std::optional<std::int64_t> rounded_total(const row_choice& choice,
                                          const prepared_instance& prepared, std::int64_t budget,
                                          std::int64_t floor) {
    std::optional<rounded_plan> plan = plan_rounded(prepared, budget);
    if (!plan) {
        return std::nullopt;
    }
    const auto start = std::chrono::steady_clock::now();
    const rounded_rows rows = sweep_rounded_rows(*plan);
    // A rounded bound no sharper than the linear one (the rounding lets
    // whole items more fit) can drop no step that the steps' own bounds
    // keep: nothing more is spent on it.
    if (rows.bound(0, plan->capacity) >= plan->linear) {
        return std::nullopt;
    }
    // The steps first, for as long as the rounded rows would take to sweep
    // from memory, within what is left of their share: they answer most
    // instances at once, and where they cannot, the best total they found
    // is a floor. They hold no more than the full row's memory beside the
    // rows.
    steps_limits quick = choice.limits;
    const double rows_time =
        static_cast<double>(plan->row_updates) / dense_updates_per_nanosecond(chosen_isa(), false);
    quick.nanoseconds = std::min(static_cast<std::int64_t>(rows_time * 3),
                                 steps_nanoseconds(choice) - nanoseconds_since(start));
    const std::uint64_t held = rows.bytes() / (3 * steps_bytes_per_step);
    quick.steps = quick.steps > held ? quick.steps - static_cast<std::size_t>(held) : 0;
    plan->lower = std::max(plan->lower, floor);
    if (quick.nanoseconds > 0 && quick.steps > 0) {
        const steps_outcome tried =
            steps_best_total(prepared.capacity, prepared.values, prepared.weights, quick);
        if (tried.solved) {
            return tried.total;
        }
        plan->lower = std::max(plan->lower, tried.total);
    }
    return rounded_best_total(*plan, rows);
}

// How many times the steps' share the turns of the steps heaviest first
// take: twice where the full row outgrows this machine's L2 but does not
// stream from memory (streamed rows are priced so already) and its items
// sweep it one at a time, once otherwise. There the full row runs at the
// pace of the cache beyond L2, which the pace measured in L1 misses: on an
// AVX-512 Xeon with 2 MiB of L2, a row of 2.3 to 4 MB runs 2.3 to 4.4
// times slower than one in L1 under two heavy items, and the whole sweep
// of groups of 5 and 8, 200 to 1,000 items under 10^6 (the light items in
// tiles, a 4 MB row), 2.4 to 3.4 times; twice keeps the share within a
// sixteenth of the full row's own time there, where the pace in L1 left
// the steps heaviest first less than they need for 200 items.
// The steps' own share stays as it is: more time makes them search longer
// by exchanges on instances they answer in a few milliseconds (multiple
// strongly correlated and circle, 500 items under 10^4).
double heaviest_first_scale(const row_choice& choice) {
    const std::uint64_t l2 = l2_cache_bytes();
    return !choice.full_streams && l2 > 0 && choice.full_swept_bytes > l2 ? 2 : 1;
}

std::optional<std::int64_t> shaped_total(const row_choice& choice, const row_choice& given,
                                         const prepared_instance& prepared, std::int64_t& floor) {
    const auto start = std::chrono::steady_clock::now();
    try {
        const std::int64_t budget = choice.full_updates / shaped_share;
        if (const std::optional<std::int64_t> total = heavy_best_total(prepared, budget)) {
            return *total + prepared.zero_weight_total;
        }
        if (const std::optional<std::int64_t> total = rays_best_total(prepared, budget)) {
            return *total + prepared.zero_weight_total;
        }
        const bool heaviest_first =
            choice.keeping == row_keeping::steps && choice.full_work > 0 &&
            prepared.heaviest_weight >= prepared.capacity / heaviest_first_room;
        // The turns' share, and their work scaled as it is.
        row_choice turns = given;
        std::int64_t share = 0;
        const bool roomier = given.full_work > choice.full_work;
        if (heaviest_first) {
            const double scale = heaviest_first_scale(choice);
            share =
                static_cast<std::int64_t>(static_cast<double>(steps_nanoseconds(given)) * scale);
            turns.limits.work = scaled(given.limits.work, scale);
            if (const std::optional<std::int64_t> total =
                    first_heaviest_first(turns, prepared, share, floor)) {
                return *total + prepared.zero_weight_total;
            }
        }
        if (const std::optional<std::int64_t> total =
                rounded_total(choice, prepared, budget, floor)) {
            return *total + prepared.zero_weight_total;
        }
        if (heaviest_first) {
            if (const std::optional<std::int64_t> total =
                    steps_then_heaviest_first(turns, prepared, share, roomier, start, floor)) {
                return *total + prepared.zero_weight_total;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

// The program's own entry width and full row, with the way of keeping the
// row and the steps' limits forced. A forced dense row is the program's
// own counting; a forced bits or steps way hands over to the program's
// own full way, and where that is `none` (every item fits), to the dense
// sweep. With `heaviest_first_turns`, the steps heaviest first take their
// turns with the steps first, as in the program's own run.
std::int64_t forced_total(row_keeping keeping, steps_limits limits, std::int32_t capacity,
                          std::span<const std::int32_t> values,
                          std::span<const std::int32_t> weights, bool heaviest_first_turns) {
    item_storage storage;
    const prepared_instance prepared = prepare(capacity, values, weights, storage);
    row_choice choice = choose_row(prepared);
    if (choice.full == row_keeping::none) {
        choice.full = row_keeping::dense;
    }
    choice.keeping = keeping;
    choice.limits = limits;
    std::int64_t floor = 0;
    if (heaviest_first_turns) {
        const auto start = std::chrono::steady_clock::now();
        if (std::optional<std::int64_t> total =
                first_heaviest_first(choice, prepared, limits.nanoseconds, floor);
            total || (total = steps_then_heaviest_first(choice, prepared, limits.nanoseconds, false,
                                                        start, floor))) {
            return *total + prepared.zero_weight_total;
        }
    }
    return total_kept(choice, prepared, floor);
}

}  // namespace

namespace {

// The best total of an instance whose dominated items are gone. Where they
// went, `given_work` is the full row's work of the instance as given: the
// turns of the steps heaviest first keep at least the share of its time,
// which is what the program would otherwise spend on them, so that
// dropping items never leaves them less time than they had (groups of 5,
// 1,000 items under 10^6, keep 296: they answer in 4 ms, beyond a share of
// the smaller row). They may take more: the time the drop saved, up to
// the smaller row's (`saved_share`), and give up early on both their tries
// where the row's growth says they will not finish. Those instances are
// the ones the steps heaviest first serve: groups of 6 to 11, 200 to 1,200
// items under 10^6 and 10^7, that they answer in 3 to 60 ms with twice to
// sixteen times the share, where the share of the given row left them to
// the smaller full row (15 to 150 ms, and 0.8 s for groups of 9, 1,200
// items under 10^7); half the time saved left groups of 7, 1,000 and 1,200
// items under 10^6, and of 11, 400 items under 10^7, there in most runs.
// An instance that no turn answers still costs at most the smaller full
// row K and the larger of the turns' share and the steps' share of K (what
// the turns spend comes out of the steps' share): K + max(G / 16, G - K)
// <= G + G / 16, no more than an instance kept whole.
constexpr std::int64_t saved_share = steps_time_share;

std::int64_t total_of(const prepared_instance& prepared, std::int64_t given_work = 0) {
    const row_choice choice = choose_row(prepared);
    row_choice given = choice;
    if (choice.full_work > 0 && given_work > choice.full_work) {
        given_work = std::max(
            given_work, saved_share * std::min(given_work - choice.full_work, choice.full_work));
        const double scale =
            static_cast<double>(given_work) / static_cast<double>(choice.full_work);
        given.limits.work = scaled(choice.limits.work, scale);
        given.full_work = given_work;
    }
    if (choice.keeping == row_keeping::none) {
        return total_kept(choice, prepared);
    }
    const auto start = std::chrono::steady_clock::now();
    // The best total of a set found on the way (the prepared items' own,
    // their zero-weight total left out): where every shaped way gives up,
    // the ways after them look only above it.
    std::int64_t floor = 0;
    if (const std::optional<std::int64_t> total = shaped_total(choice, given, prepared, floor)) {
        return *total;
    }
    if (copies_worth_finding(prepared, choice.full_updates)) {
        item_storage storage;
        prepared_instance bundled = prepared;
        if (bundle_copies(prepared, storage, bundled)) {
            return total_kept(choose_row(bundled), bundled);
        }
    }
    // What the shaped ways spent before they gave up (the rounded rows and
    // the steps' quick try under them) comes out of the steps' share: the
    // steps run again from the start, and an instance that every way gives
    // up on still costs the full row plus one share, not two.
    row_choice after = choice;
    if (after.keeping == row_keeping::steps && after.full_work > 0 &&
        after.limits.nanoseconds == std::numeric_limits<std::int64_t>::max()) {
        after.limits.nanoseconds =
            std::max<std::int64_t>(steps_nanoseconds(choice) - nanoseconds_since(start), 0);
    }
    if (after.keeping == row_keeping::dense) {
        if (const std::optional<totals_row_plan> plan = totals_row_instead(after, prepared)) {
            return totals_row_total(prepared, *plan, 0);
        }
    }
    return total_kept(after, prepared, floor);
}

}  // namespace

std::int64_t best_total(const prepared_instance& prepared) {
    // The items that no best set needs go first (dominated.hpp): every way
    // of keeping the row then has fewer to sweep. Memory the system will not
    // grant the pass is no reason to refuse: the instance goes on whole.
    item_storage storage;
    prepared_instance kept{};
    bool dropped = false;
    try {
        dropped = dominated_worth_finding(prepared) && drop_dominated(prepared, storage, kept);
    } catch (const std::bad_alloc&) {
        // `dropped` stays false.
    }
    if (dropped) {
        return total_of(kept, choose_row(prepared).full_work);
    }
    return total_of(prepared);
}

std::int64_t best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                        std::span<const std::int32_t> weights) {
    item_storage storage;
    return best_total(prepare(capacity, values, weights, storage));
}

std::int64_t best_total_kept(row_keeping keeping, std::int32_t capacity,
                             std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights) {
    return forced_total(keeping, no_limits, capacity, values, weights, false);
}

std::int64_t best_total_within(steps_limits limits, std::int32_t capacity,
                               std::span<const std::int32_t> values,
                               std::span<const std::int32_t> weights) {
    return forced_total(row_keeping::steps, limits, capacity, values, weights, false);
}

std::int64_t best_total_heaviest_first_within(steps_limits limits, std::int32_t capacity,
                                              std::span<const std::int32_t> values,
                                              std::span<const std::int32_t> weights) {
    return forced_total(row_keeping::steps, limits, capacity, values, weights, true);
}

std::int64_t best_total_with(sweep_isa isa, sweep_schedule schedule, entry_width width,
                             std::int32_t capacity, std::span<const std::int32_t> values,
                             std::span<const std::int32_t> weights, row_counting counting) {
    item_storage storage;
    const prepared_instance prepared = prepare(capacity, values, weights, storage);
    const bool fits = counting == row_counting::taken ? totals_fit_narrow(prepared)
                                                      : left_out_fits_narrow(prepared);
    return dense_total(isa, schedule, counting, width == entry_width::narrowest && fits, prepared);
}
