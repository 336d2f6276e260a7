// Items on few rays: where every item is a multiple of one of at most two
// items (spanner instances: multiples 1..10 of two items), a set of them
// is known by how many multiples of each it holds, and the answer is read
// from those counts' subset sums, never from a row over the capacity.
#pragma once

#include <cstdint>
#include <optional>

#include "prepared.hpp"

// The largest total value of a set of the prepared items (their zero-weight
// total not included) whose weight is at most the capacity, or nothing
// where the items lie on more than two rays through the origin or the
// work would exceed `budget`, counted in updates of the dense sweep.
std::optional<std::int64_t> rays_best_total(const prepared_instance& prepared, std::int64_t budget);
