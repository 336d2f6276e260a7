#include "item_order.hpp"

#include <algorithm>
#include <utility>

namespace {

// Intervals of at most this many items are sorted outright.
constexpr std::size_t small_interval = 16;

void insertion_sort(item_order& order, std::size_t low, std::size_t high) {
    step_item* const items = order.items.data();
    for (std::size_t i = low + 1; i < high; ++i) {
        const step_item moving = items[i];
        std::size_t j = i;
        while (j > low && more_efficient(moving, items[j - 1])) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = moving;
    }
    order.work += (high - low) * (high - low) / 4 + 1;
}

// Splits [low, high) around one of its items into the items more efficient
// than it, [low, first_equal), those as efficient, [first_equal,
// first_less), and those less efficient, [first_less, high). The middle part
// holds the pivot, so it is never empty and every split makes progress,
// whatever ties the items have. The pivot's position comes from a fixed
// sequence: no input is slow by accident of its order, such as one sorted
// already.
struct three_parts {
    std::size_t first_equal;
    std::size_t first_less;
};

three_parts partition(item_order& order, std::size_t low, std::size_t high) {
    step_item* const items = order.items.data();
    order.work += high - low;
    order.pivot_sequence = order.pivot_sequence * 6364136223846793005u + 1442695040888963407u;
    const step_item pivot = items[low + (order.pivot_sequence >> 33) % (high - low)];
    std::size_t less_than = low;
    std::size_t i = low;
    std::size_t greater = high;
    while (i < greater) {
        const std::int64_t ahead = std::int64_t{items[i].value} * pivot.weight -
                                   std::int64_t{pivot.value} * items[i].weight;
        if (ahead > 0) {
            std::swap(items[less_than++], items[i++]);
        } else if (ahead < 0) {
            std::swap(items[i], items[--greater]);
        } else {
            ++i;
        }
    }
    return {less_than, greater};
}

struct sums {
    std::int64_t weight;
    std::int64_t value;
};

sums sum_of(const item_order& order, std::size_t low, std::size_t high) {
    sums s{0, 0};
    for (std::size_t i = low; i < high; ++i) {
        s.weight += order.items[i].weight;
        s.value += order.items[i].value;
    }
    return s;
}

}  // namespace

break_point find_break(item_order& order, std::int64_t capacity) {
    // Invariant: the items of [0, low) come first in the order and weigh
    // `before.weight` <= capacity, and those of [low, high) weigh more than
    // capacity - before.weight together; so the break item is in [low, high).
    std::size_t low = 0;
    std::size_t high = order.items.size();
    sums before{0, 0};
    for (;;) {
        std::size_t first = low;
        std::size_t end = high;
        if (high - low <= small_interval) {
            insertion_sort(order, low, high);
        } else {
            const three_parts parts = partition(order, low, high);
            const sums more = sum_of(order, low, parts.first_equal);
            const sums equal = sum_of(order, parts.first_equal, parts.first_less);
            order.work += high - low;
            if (before.weight + more.weight > capacity) {
                if (parts.first_less < high) {
                    order.right.push_back({parts.first_less, high, false});
                }
                order.right.push_back({parts.first_equal, parts.first_less, true});
                high = parts.first_equal;
                continue;
            }
            if (before.weight + more.weight + equal.weight <= capacity) {
                if (low < parts.first_equal) {
                    order.left.push_back({low, parts.first_equal, false});
                }
                order.left.push_back({parts.first_equal, parts.first_less, true});
                before.weight += more.weight + equal.weight;
                before.value += more.value + equal.value;
                low = parts.first_less;
                continue;
            }
            // The break item is among the equally efficient ones, which are
            // in order whatever their arrangement.
            if (low < parts.first_equal) {
                order.left.push_back({low, parts.first_equal, false});
            }
            if (parts.first_less < high) {
                order.right.push_back({parts.first_less, high, false});
            }
            before.weight += more.weight;
            before.value += more.value;
            first = parts.first_equal;
            end = parts.first_less;
        }
        order.sorted_low = first;
        order.sorted_high = end;
        std::size_t b = first;
        while (before.weight + order.items[b].weight <= capacity) {
            before.weight += order.items[b].weight;
            before.value += order.items[b].value;
            ++b;
        }
        return {b, before.weight, before.value};
    }
}

bool sort_next_right(item_order& order) {
    while (!order.right.empty()) {
        const item_interval next = order.right.back();
        order.right.pop_back();
        if (next.sorted || next.high - next.low <= small_interval) {
            if (!next.sorted) {
                insertion_sort(order, next.low, next.high);
            }
            order.sorted_high = next.high;
            return true;
        }
        // The most efficient part is the nearest to the sorted range.
        const three_parts parts = partition(order, next.low, next.high);
        if (parts.first_less < next.high) {
            order.right.push_back({parts.first_less, next.high, false});
        }
        order.right.push_back({parts.first_equal, parts.first_less, true});
        if (next.low < parts.first_equal) {
            order.right.push_back({next.low, parts.first_equal, false});
        }
    }
    return false;
}

bool sort_next_left(item_order& order) {
    while (!order.left.empty()) {
        const item_interval next = order.left.back();
        order.left.pop_back();
        if (next.sorted || next.high - next.low <= small_interval) {
            if (!next.sorted) {
                insertion_sort(order, next.low, next.high);
            }
            order.sorted_low = next.low;
            return true;
        }
        // The least efficient part is the nearest to the sorted range.
        const three_parts parts = partition(order, next.low, next.high);
        if (next.low < parts.first_equal) {
            order.left.push_back({next.low, parts.first_equal, false});
        }
        order.left.push_back({parts.first_equal, parts.first_less, true});
        if (parts.first_less < next.high) {
            order.left.push_back({parts.first_less, next.high, false});
        }
    }
    return false;
}

std::int64_t most_adding_up_to(std::vector<std::int32_t> numbers, std::int64_t total,
                               bool largest_first) {
    const auto first = [largest_first](std::int32_t a, std::int32_t b) {
        return largest_first ? a > b : a < b;
    };
    // Invariant: the numbers of [0, low) come first, `count` of them, and
    // add up to total - left, at most `total`; the next one is in
    // [low, high), and those of [high, size) come after it.
    std::size_t low = 0;
    std::size_t high = numbers.size();
    std::int64_t left = total;
    std::int64_t count = 0;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::nth_element(numbers.begin() + static_cast<std::ptrdiff_t>(low),
                         numbers.begin() + static_cast<std::ptrdiff_t>(middle),
                         numbers.begin() + static_cast<std::ptrdiff_t>(high), first);
        std::int64_t sum = 0;
        for (std::size_t i = low; i <= middle; ++i) {
            sum += numbers[i];
        }
        if (sum <= left) {
            left -= sum;
            count += static_cast<std::int64_t>(middle - low + 1);
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return count;
}

std::int64_t most_items_fitting(std::span<const step_item> items, std::int64_t capacity) {
    std::vector<std::int32_t> weights(items.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] = items[i].weight;
    }
    return most_adding_up_to(std::move(weights), capacity, false);
}
