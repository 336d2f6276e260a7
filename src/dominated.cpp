// Dropping the items that K others of their band beat.
#include "dominated.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace {

// Bands of K items or more are looked for only where K is below this: a
// band of K drops an item only where it holds more than K, and bands of
// large K are narrow (a weight range of C / K^2).
constexpr std::int64_t most_band = std::int64_t{1} << 16;

constexpr std::size_t sample_size = 1024;

// The bands looked for, K < the limit, or 0 where no item lies in them.
// Positions are kept in 32 bits below.
std::int64_t band_limit(const prepared_instance& prepared) {
    const std::size_t n = prepared.values.size();
    const std::int64_t bands = std::min(static_cast<std::int64_t>(n), most_band);
    if (n < 2 || n > 0xffffffffu ||
        std::int64_t{prepared.heaviest_weight} * bands <= prepared.capacity) {
        return 0;
    }
    return bands;
}

// A band is taken for crowded where a sample spread over the items says it
// holds this many times as many items as it lets fit: only then do many of
// its items go. Bands of random weights hold up to twice as many, from
// which a few items would go for a pass and a sort that cost more than
// they save (3 ms for 10^5 uncorrelated items under a capacity of 2^31 -
// 1, to drop 2% of them). Groups instances hold hundreds of times as many
// in their heaviest bands.
constexpr std::size_t crowding = 4;
// A band seen fewer times than this in a sample of part of the items says
// little: of a few hundred bands seen 4 or 5 times each, one seen 9 times
// by chance would pass for crowded.
constexpr std::size_t least_seen = 16;

// The band of an item of weight `w`, or 0 where it is not below `bands`:
// band K < bands exactly where w * bands > C, as then C / w < bands.
std::int64_t band_of(std::int64_t w, std::int64_t capacity, std::int64_t bands) {
    return w * bands > capacity ? capacity / w : 0;
}

}  // namespace

bool dominated_worth_finding(const prepared_instance& prepared) {
    const std::size_t n = prepared.values.size();
    const std::int64_t bands = band_limit(prepared);
    if (bands == 0) {
        return false;
    }
    const std::size_t taken = std::min(n, sample_size);
    std::array<std::int64_t, sample_size> sample{};
    std::size_t in_bands = 0;
    for (std::size_t i = 0; i < taken; ++i) {
        const std::int64_t band =
            band_of(prepared.weights[i * n / taken], prepared.capacity, bands);
        if (band > 0) {
            sample[in_bands++] = band;
        }
    }
    std::sort(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(in_bands));
    for (std::size_t first = 0; first < in_bands;) {
        std::size_t last = first;
        while (last < in_bands && sample[last] == sample[first]) {
            ++last;
        }
        // The band's share of the sample, scaled to every item.
        const std::size_t seen = last - first;
        if ((seen >= least_seen || taken == n) &&
            seen * n >= crowding * static_cast<std::size_t>(sample[first]) * taken) {
            return true;
        }
        first = last;
    }
    return false;
}

bool drop_dominated(const prepared_instance& prepared, item_storage& storage,
                    prepared_instance& kept) {
    const std::size_t n = prepared.values.size();
    const std::int64_t capacity = prepared.capacity;
    const std::int64_t bands = band_limit(prepared);
    if (bands == 0) {
        return false;
    }
    std::vector<std::uint32_t> count(static_cast<std::size_t>(bands), 0);
    for (const std::int32_t w : prepared.weights) {
        if (const std::int64_t band = band_of(w, capacity, bands); band > 0) {
            ++count[static_cast<std::size_t>(band)];
        }
    }
    const auto crowded = [&](std::int64_t band) {
        return count[static_cast<std::size_t>(band)] > static_cast<std::uint64_t>(band);
    };
    // The members of crowded bands as sortable keys: by band, then weight
    // rising, then value falling, then position.
    struct member {
        std::uint64_t band_weight;
        std::uint64_t value_position;
        bool operator<(const member& other) const {
            return band_weight != other.band_weight ? band_weight < other.band_weight
                                                    : value_position < other.value_position;
        }
    };
    std::vector<member> members;
    for (std::size_t j = 0; j < n; ++j) {
        const std::int64_t w = prepared.weights[j];
        if (const std::int64_t band = band_of(w, capacity, bands); band > 0 && crowded(band)) {
            const auto falling = static_cast<std::uint64_t>(0x7fffffff - prepared.values[j]);
            members.push_back(
                {static_cast<std::uint64_t>(band) << 32 | static_cast<std::uint64_t>(w),
                 falling << 32 | j});
        }
    }
    if (members.empty()) {
        return false;
    }
    std::sort(members.begin(), members.end());
    std::vector<bool> dropped(n, false);
    std::size_t drops = 0;
    // The K largest values before an item in its band, the least on top.
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> largest;
    std::int64_t band = 0;
    for (const member m : members) {
        const std::size_t j = m.value_position & 0xffffffffu;
        const auto k = static_cast<std::int64_t>(m.band_weight >> 32);
        if (k != band) {
            band = k;
            largest = {};
        }
        const std::int32_t v = prepared.values[j];
        if (static_cast<std::int64_t>(largest.size()) == band) {
            if (largest.top() >= v) {
                dropped[j] = true;
                ++drops;
                continue;
            }
            largest.pop();
        }
        largest.push(v);
    }
    if (drops == 0) {
        return false;
    }
    prepared_instance out = start_prepared(prepared.capacity, n - drops, storage);
    out.zero_weight_total = prepared.zero_weight_total;
    for (std::size_t j = 0; j < n; ++j) {
        if (!dropped[j]) {
            add_item(out, storage, prepared.values[j], prepared.weights[j]);
        }
    }
    kept = out;
    return true;
}
