// The row kept as its steps: the best total whose cost follows the number of
// steps of the row near the greedy solution, not the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

// How much the engine may do before it gives up: `work` counts steps merged
// and items ordered, `steps` the most steps it may hold in one row, and
// `nanoseconds` the time it may take, by the machine's steady clock (its
// largest value: no limit). No merge and no search starts that the
// engine's own pace so far says would end beyond the time.
struct steps_limits {
    std::size_t work;
    std::size_t steps;
    std::int64_t nanoseconds = std::numeric_limits<std::int64_t>::max();
    // When a run first prices the count of items a set holds, and may split
    // the sets by it: once its row holds `priced_row` steps and it has done
    // `priced_work` units of work an item. Shorter rows finish sooner than
    // the pricing would (it costs some 200 to 300 units an item); tests
    // lower both to reach it on small instances.
    std::size_t priced_row = 1024;
    std::size_t priced_work = 2048;
};

// Either the best total, or that the limits ran out first; and the work it
// took, in the units of `steps_limits::work`.
struct steps_outcome {
    bool solved;
    std::int64_t total;
    std::size_t work;
};

// The largest total value of a set of the items whose weight is at most
// `capacity`: exactly row[capacity] of the plain downward sweep over the same
// items. Precondition: every value is positive and every weight lies in
// [1, capacity]. Throws std::bad_alloc when its arrays cannot be had.
steps_outcome steps_best_total(std::int32_t capacity, std::span<const std::int32_t> values,
                               std::span<const std::int32_t> weights, steps_limits limits);
