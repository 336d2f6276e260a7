#include "exchanges.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "bound.hpp"

namespace {

// A move changes the set at hand by adding one item it does not hold and
// removing at most one it holds: the `in`-th sampled item outside it and
// the `out`-th inside, or none when `out` is the number sampled inside.
// Sorted by weight change, a move is the key (weight change + 2^32) * 2^16
// + its number, in * (outs + 1) + out.
constexpr int id_bits = 16;
// Passes from set to better set, at most.
constexpr std::size_t exchange_passes = 8;
constexpr std::int64_t weight_bias = std::int64_t{1} << 32;

struct move {
    // The change of the total: values lie in [1, 2^31 - 1], so a
    // difference of two fits 32 bits.
    std::int32_t value;
    std::uint8_t in;
    std::uint8_t out;
};

// Whether two moves can be made together: no item added twice, none
// removed twice (`none` is the `out` of removing nothing).
inline bool disjoint(move a, move b, std::uint8_t none) {
    return a.in != b.in && (a.out == none || a.out != b.out);
}

std::int64_t weight_of_key(std::uint64_t key) {
    return static_cast<std::int64_t>(key >> id_bits) - weight_bias;
}

std::uint16_t id_of_key(std::uint64_t key) {
    return static_cast<std::uint16_t>(key & ((std::uint64_t{1} << id_bits) - 1));
}

// Sorts `keys` by their weight bits, which lie in [low, high]: a radix sort,
// a byte a pass over the bits in which weights differ. A comparison sort
// mispredicts a branch on about every other comparison: with it, a search
// of 16,512 moves took 1.0 ms, with this 0.4 ms.
void sort_by_weight(std::vector<std::uint64_t>& keys, std::uint64_t low, std::uint64_t high) {
    std::vector<std::uint64_t> other(keys.size());
    const std::uint64_t span = high - low;
    for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += 8) {
        std::size_t starts[257] = {};
        for (const std::uint64_t key : keys) {
            ++starts[(((key >> id_bits) - low) >> shift & 0xff) + 1];
        }
        for (std::size_t d = 1; d < 257; ++d) {
            starts[d] += starts[d - 1];
        }
        for (const std::uint64_t key : keys) {
            other[starts[((key >> id_bits) - low) >> shift & 0xff]++] = key;
        }
        keys.swap(other);
    }
}

// At most `sample` of `indices`, spread evenly, from the `round`-th of
// each stretch: another round takes other items where there are more.
void thin(std::vector<std::uint32_t>& indices, std::size_t sample, std::size_t round) {
    const std::size_t size = indices.size();
    if (size <= sample) {
        return;
    }
    const std::size_t skip = round % (size / sample);
    for (std::size_t k = 0; k < sample; ++k) {
        // k * size / sample + skip <= size - size / sample + skip < size,
        // and never below k: the copy runs forward safely.
        indices[k] = indices[k * size / sample + skip];
    }
    indices.resize(sample);
}

// The best one or two disjoint moves from a set of weight `room` below
// the capacity, among moves that add an item of `ins` and remove at most
// one of `outs`: the gain in total, 0 if none gains, and the moves.
struct best_moves {
    std::int64_t gain;
    std::uint16_t first;  // no_move where none
    std::uint16_t second;
};

constexpr std::uint16_t no_move = std::numeric_limits<std::uint16_t>::max();

best_moves search(std::span<const step_item> items, const std::vector<std::uint32_t>& ins,
                  const std::vector<std::uint32_t>& outs, std::int64_t room) {
    best_moves found{0, no_move, no_move};
    const std::size_t count = ins.size() * (outs.size() + 1);
    if (count == 0) {
        return found;
    }
    const auto none = static_cast<std::uint8_t>(outs.size());

    // 8 bytes a move here, 16 for its key and the radix sort's copy, 4 for
    // the prefix maxima: exchange_bytes.
    static_assert(sizeof(move) + 2 * sizeof(std::uint64_t) + 2 * sizeof(std::uint16_t) == 28);
    std::vector<move> moves(count);
    std::vector<std::uint64_t> keys(count);
    std::int64_t lightest = std::numeric_limits<std::int64_t>::max();
    std::int64_t heaviest = std::numeric_limits<std::int64_t>::min();
    std::uint32_t id = 0;
    for (std::size_t in = 0; in < ins.size(); ++in) {
        const step_item added = items[ins[in]];
        for (std::size_t out = 0; out <= outs.size(); ++out, ++id) {
            const step_item removed = out < outs.size() ? items[outs[out]] : step_item{0, 0};
            const std::int64_t weight = std::int64_t{added.weight} - removed.weight;
            moves[id] = {added.value - removed.value, static_cast<std::uint8_t>(in),
                         static_cast<std::uint8_t>(out)};
            lightest = std::min(lightest, weight);
            heaviest = std::max(heaviest, weight);
            keys[id] = static_cast<std::uint64_t>(weight + weight_bias) << id_bits | id;
        }
    }
    sort_by_weight(keys, static_cast<std::uint64_t>(lightest + weight_bias),
                   static_cast<std::uint64_t>(heaviest + weight_bias));

    // For every prefix of the moves in order of weight change: the move of
    // the largest value change, and the best of those that can be made
    // together with it (or none). Either serves a move that cannot be made
    // with the first, unless it clashes with both: then that pair is missed,
    // which only makes the search find less.
    std::vector<std::uint16_t> first(count);
    std::vector<std::uint16_t> second(count);
    std::uint16_t top = id_of_key(keys[0]);
    std::uint16_t runner = no_move;
    first[0] = top;
    second[0] = runner;
    for (std::size_t k = 1; k < count; ++k) {
        const std::uint16_t next = id_of_key(keys[k]);
        const move m = moves[next];
        if (m.value > moves[top].value) {
            if (disjoint(m, moves[top], none)) {
                runner = top;
            } else if (runner != no_move && !disjoint(m, moves[runner], none)) {
                runner = no_move;
            }
            top = next;
        } else if (disjoint(m, moves[top], none) &&
                   (runner == no_move || m.value > moves[runner].value)) {
            runner = next;
        }
        first[k] = top;
        second[k] = runner;
    }

    // Each move alone, and with the best move that still fits beside it:
    // as the moves' weight changes rise, the room left for the other falls,
    // so the prefix of moves that fit only shrinks.
    std::size_t fitting = count;
    // Past this a move fits neither alone nor beside the lightest.
    const std::int64_t reach = room - std::min<std::int64_t>(lightest, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t weight = weight_of_key(keys[k]);
        if (weight > reach) {
            break;
        }
        const std::uint16_t own = id_of_key(keys[k]);
        const move m = moves[own];
        if (weight <= room && m.value > found.gain) {
            found = {m.value, own, no_move};
        }
        while (fitting > 0 && weight_of_key(keys[fitting - 1]) > room - weight) {
            --fitting;
        }
        if (fitting == 0) {
            continue;
        }
        std::uint16_t other = first[fitting - 1];
        if (!disjoint(m, moves[other], none)) {
            other = second[fitting - 1];
        }
        if (other != no_move && disjoint(m, moves[other], none) &&
            std::int64_t{m.value} + moves[other].value > found.gain) {
            found = {std::int64_t{m.value} + moves[other].value, own, other};
        }
    }
    return found;
}

}  // namespace

std::int64_t best_by_exchanges(std::span<const step_item> items, std::size_t break_index,
                               std::int64_t capacity, std::int64_t weight_before,
                               std::int64_t value_before, std::int64_t best, std::size_t sample,
                               std::size_t round, std::size_t work_limit, std::size_t& work) {
    // Sampled items are numbered in a byte, and move numbers fit their
    // bits below the one that marks no move: 255 * 256 < 2^16 - 1.
    sample = std::min<std::size_t>(sample, 255);
    const greedy_fix greedy{capacity - weight_before,
                            value_before,
                            {items[break_index].value, items[break_index].weight}};
    // The items that a better set may change, and which of them the set
    // at hand holds: at first the greedy set.
    std::vector<std::uint32_t> open;
    std::vector<char> held(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const step_item it = items[i];
        held[i] = i < break_index;
        if (may_change(greedy, it.weight, it.value, i >= break_index, best)) {
            open.push_back(static_cast<std::uint32_t>(i));
        }
    }
    work += items.size();

    // From set to better set, while a pass finds one: each pass the best
    // one or two moves among a sample of the open items.
    std::int64_t weight = weight_before;
    std::int64_t total = value_before;
    std::vector<std::uint32_t> ins;
    std::vector<std::uint32_t> outs;
    for (std::size_t pass = 0; pass < exchange_passes; ++pass) {
        ins.clear();
        outs.clear();
        for (const std::uint32_t i : open) {
            (held[i] != 0 ? outs : ins).push_back(i);
        }
        thin(ins, sample, round + pass);
        thin(outs, sample, round + pass);
        // A move costs about four merged steps: sorted in a few passes,
        // then looked at twice.
        const std::size_t cost = open.size() + 4 * ins.size() * (outs.size() + 1);
        if (work + cost > work_limit) {
            break;
        }
        work += cost;
        const best_moves found = search(items, ins, outs, capacity - weight);
        if (found.gain <= 0) {
            break;
        }
        for (const std::uint16_t id : {found.first, found.second}) {
            if (id == no_move) {
                continue;
            }
            const std::uint32_t added = ins[id / (outs.size() + 1)];
            const std::size_t slot = id % (outs.size() + 1);
            held[added] = 1;
            weight += items[added].weight;
            if (slot < outs.size()) {
                held[outs[slot]] = 0;
                weight -= items[outs[slot]].weight;
            }
        }
        total += found.gain;
        best = std::max(best, total);
    }
    return best;
}
