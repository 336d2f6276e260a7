// Items that no best set needs: of the items too heavy for more than K of
// them to fit together, one that K others beat in both weight and value.
//
// Why the answer is the same. Call band K the items whose weight w has
// floor(C / w) = K, C the capacity: each weighs more than C / (K + 1), as
// does every item of the bands below K, so no set that fits holds more
// than K items of bands 1..K. Order each band by weight, rising, then by
// value, falling, then by position: an item with at least K items before
// it in its band whose values are at least its own is dropped. Let X be a
// best set holding a dropped item j of band K. X holds at most K - 1 other
// items of bands 1..K, so one of the K items before j is not in X; put it
// in place of j: the weight does not rise, the total does not fall, so the
// set is still a best one, and the item put in lies before j in the band.
// Repeat while the set holds a dropped item: every exchange moves an item
// to an earlier place in the order, so it ends, with a best set of kept
// items only. So the best total over the kept items, the plain sweep's
// answer over them, is the best total over all of them.
//
// Groups instances put many items of nearly one weight, just above C / 2^k,
// in each of a few bands of at most 2^k - 1: all but a few layers of their
// best items go.
#pragma once

#include "prepared.hpp"

// Whether dropping is worth a pass over the items: a sample of them says
// that some band holds several times as many items as it lets fit.
bool dominated_worth_finding(const prepared_instance& prepared);

// The instance without its dropped items, in `storage`; false, and `kept`
// untouched, where none is dropped. Costs a pass over the items, and a
// sort of those in a band of more than K items. Throws std::bad_alloc when
// its arrays cannot be had.
bool drop_dominated(const prepared_instance& prepared, item_storage& storage,
                    prepared_instance& kept);
