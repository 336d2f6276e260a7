// Items heavier than half the capacity: no two of them fit together, so a
// set holds at most one, which the linear relaxation cannot see (it takes
// one and a half of them). Where the other items all fit, the answer is
// the best of one heavy item with the best of the others beside it, read
// from a row no wider than what is left beside the lightest heavy item,
// and with no row at all where the others all fit beside each of them
// (groups of items of about half the capacity among small ones).
#pragma once

#include <cstdint>
#include <optional>

#include "dense/dispatch.hpp"
#include "prepared.hpp"

// The largest total value of a set of the prepared items (their zero-weight
// total not included) whose weight is at most the capacity, or nothing
// where no item is heavier than half the capacity, where the items that
// are not do not all fit, or where the row would cost more than `budget`
// updates of the dense sweep. Throws std::bad_alloc when the row cannot
// be had.
std::optional<std::int64_t> heavy_best_total(const prepared_instance& prepared,
                                             std::int64_t budget);

// The same with the row swept by a given version and schedule; `isa` must
// be supported.
std::optional<std::int64_t> heavy_best_total(sweep_isa isa, sweep_schedule schedule,
                                             const prepared_instance& prepared,
                                             std::int64_t budget);
