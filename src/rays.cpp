// Items on at most two rays, answered from the subset sums of each ray's
// multipliers.
//
// Why the answer is the same. Write item (v, w) as g (p, q), with g the
// greatest common divisor of v and w and (p, q) its primitive direction;
// items of one direction lie on one ray, and g is the item's multiplier. A
// set holding multipliers of sum a_r on ray r weighs the sum of q_r a_r and
// is worth the sum of p_r a_r; conversely, for any subset sums a_r of the
// rays' multipliers, the union of the subsets is a set of exactly that
// weight and value, the rays' items being distinct. So the plain sweep's
// answer, the best value of a set of weight at most C, is the best of
// p_1 a_1 + p_2 a_2 over subset sums a_r of ray r with q_1 a_1 + q_2 a_2
// <= C. A sum above L_r = min(sum of ray r's multipliers, floor(C / q_r))
// never fits, so only the sums up to L_r are kept. For a fixed a_1 (with
// q_1 a_1 <= C), the best a_2 is the largest subset sum b of ray 2 with
// b <= (C - q_1 a_1) / q_2, as p_2 > 0; and the answer is the best over the
// a_1 of ray 1. With one ray it is p_1 times the largest sum up to L_1.
//
// The subset sums of a ray are a bitset of L_r + 1 bits, each bundle of
// multipliers shifted into it: the multipliers repeat (spanner instances
// hold multiples 1..10 of two items, in hundreds of copies), so each
// distinct multiplier m of count c is taken as bundles of 1, 2, 4, ...
// copies and a last one of the rest. Every count 0..c is a subset sum of
// those sizes (each size is at most one more than the sum of those before
// it), so the bundles give exactly the ray's subset sums.
#include "rays.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <numeric>
#include <vector>

namespace {

constexpr std::int64_t word_bits = 64;

// Updates of the dense sweep that shifting one word of a bitset is counted
// as: a word is 64 sums, at a few instructions per word.
constexpr std::int64_t word_cost = 10;

// Items sampled to foresee how many distinct multipliers a ray holds.
constexpr std::size_t sample_size = 256;

struct ray {
    std::int64_t p = 0;
    std::int64_t q = 0;
    std::size_t items = 0;
    std::int64_t multiplier_sum = 0;
    std::int64_t limit = 0;  // L_r: the largest subset sum that can fit
};

bool on_ray(const ray& r, std::int64_t value, std::int64_t weight) {
    // Both products stay below 2^62.
    return r.q != 0 && value * r.q == weight * r.p;
}

std::size_t words_for(std::int64_t limit) {
    return static_cast<std::size_t>(limit / word_bits + 1);
}

// The amounts, each at most the ray's limit, that its multipliers are
// shifted in by: the bundles of every distinct multiplier. A bundle above
// the limit adds no sum that can fit, and is left out.
std::vector<std::int64_t> bundle_amounts(const prepared_instance& prepared, const ray& r) {
    std::vector<std::int32_t> multipliers;
    multipliers.reserve(r.items);
    for (std::size_t i = 0; i < prepared.values.size(); ++i) {
        if (on_ray(r, prepared.values[i], prepared.weights[i])) {
            multipliers.push_back(static_cast<std::int32_t>(prepared.weights[i] / r.q));
        }
    }
    std::sort(multipliers.begin(), multipliers.end());
    std::vector<std::int64_t> amounts;
    for (std::size_t first = 0; first < multipliers.size();) {
        std::size_t last = first + 1;
        while (last < multipliers.size() && multipliers[last] == multipliers[first]) {
            ++last;
        }
        const std::int64_t multiplier = multipliers[first];
        std::int64_t left = static_cast<std::int64_t>(last - first);
        for (std::int64_t size = 1; left > 0; size *= 2) {
            const std::int64_t take = std::min(size, left);
            if (take * multiplier <= r.limit) {
                amounts.push_back(take * multiplier);
            }
            left -= take;
        }
        first = last;
    }
    return amounts;
}

// The subset sums of the amounts, as bits 0..limit (and possibly a few
// more in the last word, which are subset sums too but never read).
std::vector<std::uint64_t> subset_sums(const std::vector<std::int64_t>& amounts,
                                       std::int64_t limit) {
    std::vector<std::uint64_t> bits(words_for(limit), 0);
    bits[0] = 1;
    for (const std::int64_t amount : amounts) {
        const auto whole = static_cast<std::size_t>(amount / word_bits);
        const auto part = static_cast<unsigned>(amount % word_bits);
        // Downward, so that each word reads the ones below it before they
        // take this amount: every multiplier is used once at most.
        for (std::size_t i = bits.size(); i-- > whole;) {
            std::uint64_t shifted = bits[i - whole] << part;
            if (part != 0 && i > whole) {
                shifted |= bits[i - whole - 1] >> (word_bits - part);
            }
            bits[i] |= shifted;
        }
    }
    return bits;
}

// The largest set bit at or below `at`, scanning words downward; bit 0,
// the empty sum, is always set.
std::int64_t largest_sum_within(const std::vector<std::uint64_t>& bits, std::int64_t at) {
    auto word = static_cast<std::size_t>(at / word_bits);
    const auto top = static_cast<unsigned>(at % word_bits);
    std::uint64_t masked = bits[word] & (~std::uint64_t{0} >> (word_bits - 1 - top));
    while (masked == 0) {
        --word;
        masked = bits[word];
    }
    return static_cast<std::int64_t>(word) * word_bits +
           static_cast<std::int64_t>(std::bit_width(masked)) - 1;
}

// A sum on ray 1 goes upward through its set bits while the room left for
// ray 2, (C - q_1 a_1) / q_2, only shrinks: the best sum of ray 2 within it
// moves down, each of ray 2's words scanned about once.
std::int64_t best_of_two(const ray& first, const std::vector<std::uint64_t>& first_sums,
                         const ray& second, const std::vector<std::uint64_t>& second_sums,
                         std::int64_t capacity) {
    std::int64_t best = 0;
    std::int64_t partner = largest_sum_within(second_sums, second.limit);
    for (std::size_t word = 0; word < first_sums.size(); ++word) {
        for (std::uint64_t bits = first_sums[word]; bits != 0; bits &= bits - 1) {
            const std::int64_t a =
                static_cast<std::int64_t>(word) * word_bits + std::countr_zero(bits);
            if (a > first.limit) {
                return best;
            }
            const std::int64_t room = (capacity - a * first.q) / second.q;
            if (partner > room) {
                partner = largest_sum_within(second_sums, room);
            }
            best = std::max(best, a * first.p + partner * second.p);
        }
    }
    return best;
}

// The bundles' work, beyond one a ray, that a sample of the items spread
// over them foretells: each ray's distinct multipliers in the sample, in
// proportion to its items.
std::int64_t estimated_work(const prepared_instance& prepared, const std::array<ray, 2>& rays,
                            std::size_t ray_count) {
    const std::size_t n = prepared.values.size();
    const std::size_t taken = std::min(n, sample_size);
    std::array<std::vector<std::int32_t>, 2> sample;
    for (std::size_t i = 0; i < taken; ++i) {
        const std::size_t at = i * n / taken;
        for (std::size_t r = 0; r < ray_count; ++r) {
            if (on_ray(rays[r], prepared.values[at], prepared.weights[at])) {
                sample[r].push_back(static_cast<std::int32_t>(prepared.weights[at] / rays[r].q));
                break;
            }
        }
    }
    std::int64_t work = 0;
    for (std::size_t r = 0; r < ray_count; ++r) {
        std::vector<std::int32_t>& seen = sample[r];
        if (seen.empty()) {
            continue;
        }
        std::sort(seen.begin(), seen.end());
        const auto distinct =
            static_cast<std::int64_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
        const std::int64_t bundles = distinct * static_cast<std::int64_t>(rays[r].items) /
                                     static_cast<std::int64_t>(seen.size());
        const double words = static_cast<double>(words_for(rays[r].limit));
        const double cost =
            static_cast<double>(word_cost) * words * static_cast<double>(bundles - 1);
        work = static_cast<std::int64_t>(std::min(static_cast<double>(work) + cost, 0x1p62));
    }
    return work;
}

}  // namespace

std::optional<std::int64_t> rays_best_total(const prepared_instance& prepared,
                                            std::int64_t budget) {
    // The rays in one pass: an item is on a known ray where its cross
    // product with the direction vanishes, which needs no gcd, so a gcd is
    // taken only for an item that starts a ray, and items in general
    // position leave at the third item.
    std::array<ray, 2> rays;
    std::size_t ray_count = 0;
    for (std::size_t i = 0; i < prepared.values.size(); ++i) {
        const std::int64_t value = prepared.values[i];
        const std::int64_t weight = prepared.weights[i];
        std::size_t r = 0;
        while (r < ray_count && !on_ray(rays[r], value, weight)) {
            ++r;
        }
        if (r == ray_count) {
            if (ray_count == 2) {
                return std::nullopt;
            }
            const std::int64_t g = std::gcd(value, weight);
            rays[r].p = value / g;
            rays[r].q = weight / g;
            ++ray_count;
        }
        ++rays[r].items;
        rays[r].multiplier_sum += weight / rays[r].q;
    }
    const std::int64_t capacity = prepared.capacity;
    // Work before anything is allocated: at least one bundle a ray, each
    // shifting every word of its bitset, and the pass that combines them.
    std::int64_t work = 0;
    for (std::size_t r = 0; r < ray_count; ++r) {
        rays[r].limit = std::min(rays[r].multiplier_sum, capacity / rays[r].q);
        work += word_cost * static_cast<std::int64_t>(words_for(rays[r].limit)) + rays[r].limit;
    }
    if (work > budget) {
        return std::nullopt;
    }
    // Sorting every multiplier costs more than a row of the bits where
    // they hardly repeat (subset sums of 10^5 weights: milliseconds, to
    // decline after). A sample spread over the items says how many
    // distinct multipliers each ray holds, in proportion; every distinct
    // one is a bundle at least. Where that many would not fit the budget,
    // the sort is not worth its time. The estimate only chooses: the
    // count below decides exactly.
    if (estimated_work(prepared, rays, ray_count) > budget - work) {
        return std::nullopt;
    }
    // The exact count of bundles needs the multipliers sorted: 4 bytes an
    // item, half what the items themselves take. The bitsets that follow
    // take an eighth of a byte a sum, under the work's count of one update
    // a sum, so the budget bounds the memory too.
    std::array<std::vector<std::int64_t>, 2> amounts;
    for (std::size_t r = 0; r < ray_count; ++r) {
        amounts[r] = bundle_amounts(prepared, rays[r]);
        const auto bundle_cost = word_cost * static_cast<std::int64_t>(words_for(rays[r].limit));
        // The one bundle a ray already counted; the rest, without overflow.
        for (std::size_t b = 1; b < amounts[r].size(); ++b) {
            if (bundle_cost > budget - work) {
                return std::nullopt;
            }
            work += bundle_cost;
        }
    }
    if (ray_count == 0) {
        return 0;
    }
    const std::vector<std::uint64_t> first = subset_sums(amounts[0], rays[0].limit);
    if (ray_count == 1) {
        return rays[0].p * largest_sum_within(first, rays[0].limit);
    }
    const std::vector<std::uint64_t> second = subset_sums(amounts[1], rays[1].limit);
    return best_of_two(rays[0], first, rays[1], second, capacity);
}
