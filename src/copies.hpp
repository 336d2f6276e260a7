// Copies of an item taken by count: where items repeat (spanner instances
// hold a few dozen kinds of item in hundreds of copies), each kind is kept
// as bundles of 1, 2, 4, ... copies, which every way of keeping the row
// sweeps as items, instead of every copy one by one.
//
// Why the answer is the same. Let a kind of item, of value v and weight w,
// have c copies, bundled in sizes s_1, s_2, ..., s_m (each bundle an item of
// value s v and weight s w) with s_1 + ... + s_m = c and each s_i at most
// 1 + s_1 + ... + s_(i-1). Then the sums of the subsets of the sizes are
// exactly the counts 0..c: by induction, the first i sizes make every count
// up to their sum, as s_i is at most one more than the sum before it. So the
// sets of bundles make exactly the (weight, value) totals that the sets of
// copies make, and the plain sweep's answer, the best total of a weight
// within the capacity, is the same over either. A bundle heavier than the
// capacity is left out: a count that needs it is the sum of bundles no
// larger than the count, so it would not fit either way.
#pragma once

#include <cstdint>

#include "prepared.hpp"

// Whether bundling `prepared` is worth sorting its items for: the full row
// it may save costs `row_cost` updates, at least a thousand times n log n,
// and a quarter of a sample of the items repeats.
bool copies_worth_finding(const prepared_instance& prepared, std::int64_t row_cost);

// The instance with every kind of item bundled, its items in `storage`;
// false, and `bundled` untouched, where no item repeats. Sizes double from
// 1 up to the largest whose value and weight stay within 32 bits, then
// repeat; the last one takes what is left. Throws std::bad_alloc when its
// arrays cannot be had.
bool bundle_copies(const prepared_instance& prepared, item_storage& storage,
                   prepared_instance& bundled);
