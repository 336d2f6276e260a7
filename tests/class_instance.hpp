// Seeded instances of the classes of the literature, small enough for the
// plain sweep: the instances every way of keeping the row is held to.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

#include "random_instance.hpp"

enum class kind {
    uncorrelated,
    weakly,
    strongly,
    inverse_strongly,
    almost_strongly,
    subset_sum,
    similar_weights,
    equal_rates,
    profit_ceiling,
    multiple_strongly,
    circle,
    spanner,
    near_line,
    groups,
};

inline const char* kind_name(kind k) {
    constexpr const char* names[] = {"uncorrelated",
                                     "weakly correlated",
                                     "strongly correlated",
                                     "inverse strongly correlated",
                                     "almost strongly correlated",
                                     "subset sum",
                                     "similar weights",
                                     "equal rates",
                                     "profit ceiling",
                                     "multiple strongly correlated",
                                     "circle",
                                     "spanner",
                                     "values near a line",
                                     "groups"};
    return names[static_cast<int>(k)];
}

// An instance of one class, coefficients up to `range`, the capacity a
// share of the total weight (1/101 to all of it, or beyond).
inline instance class_instance(std::mt19937_64& random, kind k, std::size_t n, std::int64_t range) {
    instance in{0, {}, {}};
    std::int64_t total_weight = 0;
    // Two strongly correlated items, made small, of which every item of a
    // spanner instance is a multiple.
    std::int64_t spanners[2][2];
    for (auto& spanner : spanners) {
        const std::int64_t w = pick(random, 1, range);
        spanner[0] = std::max<std::int64_t>(1, (w + range / 10) / 11);
        spanner[1] = std::max<std::int64_t>(1, w / 11);
    }
    // Groups: a capacity first, a fifth of the items small, the others in
    // groups j = 1..4 of weight and value each about capacity / 2^j, plus a
    // thousandth of it and noise.
    const std::int64_t group_capacity = range * static_cast<std::int64_t>(n) / 4 + 64;
    const std::int64_t noise = std::max<std::int64_t>(1, range / 100);
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t w = pick(random, 1, range);
        std::int64_t v = 0;
        switch (k) {
            case kind::uncorrelated:
                v = pick(random, 1, range);
                break;
            case kind::weakly:
                v = std::max<std::int64_t>(1, pick(random, w - range / 10, w + range / 10));
                break;
            case kind::strongly:
                v = w + range / 10;
                break;
            case kind::inverse_strongly:
                v = pick(random, 1, range);
                w = v + range / 10;
                break;
            case kind::almost_strongly:
                v = pick(random, w + range / 10 - range / 500, w + range / 10 + range / 500);
                break;
            case kind::subset_sum:
                v = w;
                break;
            case kind::similar_weights:
                w = pick(random, range * 100, range * 100 + range / 10);
                v = pick(random, 1, range);
                break;
            case kind::equal_rates:
                // A few rates, each shared by many items: ties everywhere,
                // the break item among them.
                w = pick(random, 1, range / 4 + 1);
                v = w * pick(random, 1, 3);
                break;
            case kind::profit_ceiling:
                // Every value a multiple of 3.
                v = (w + 2) / 3 * 3;
                break;
            case kind::multiple_strongly:
                v = w % 6 == 0 ? w + 3 * range / 10 : w + 2 * range / 10;
                break;
            case kind::circle:
                v = static_cast<std::int64_t>(
                    2.0 / 3 *
                    std::sqrt(static_cast<double>(4 * range * range -
                                                  (w - 2 * range) * (w - 2 * range))));
                break;
            case kind::near_line:
                // A few outliers off the line, which the bounds that count
                // items must do without.
                v = pick(random, 1, 50) == 1 ? pick(random, 1, 2 * range)
                                             : w + range / 10 + pick(random, -5, 5);
                break;
            case kind::groups:
                if (i % 5 == 0) {
                    w = pick(random, 1, noise);
                    v = pick(random, 1, noise);
                } else {
                    const std::int64_t base =
                        (group_capacity >> (1 + i % 4)) + group_capacity / 1000;
                    w = base + pick(random, 1, noise);
                    v = base + pick(random, 1, noise);
                }
                break;
            case kind::spanner: {
                const std::int64_t* spanner = spanners[pick(random, 0, 1)];
                const std::int64_t multiple = pick(random, 1, 10);
                v = spanner[0] * multiple;
                w = spanner[1] * multiple;
                break;
            }
        }
        v = std::max<std::int64_t>(v, 1);
        in.values.push_back(static_cast<std::int32_t>(v));
        in.weights.push_back(static_cast<std::int32_t>(w));
        total_weight += w;
    }
    in.capacity = static_cast<std::int32_t>(std::min<std::int64_t>(
        k == kind::groups ? group_capacity : total_weight * pick(random, 1, 110) / 101, 2000000));
    return in;
}

inline constexpr kind every_kind[] = {
    kind::uncorrelated,      kind::weakly,          kind::strongly,
    kind::inverse_strongly,  kind::almost_strongly, kind::subset_sum,
    kind::similar_weights,   kind::equal_rates,     kind::profit_ceiling,
    kind::multiple_strongly, kind::circle,          kind::spanner,
    kind::near_line,         kind::groups};
