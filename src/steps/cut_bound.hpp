// A bound from the capacity taken modulo the break item's weight: what makes
// instances whose values lie on a concave curve of the weight (circle)
// tractable, where the linear relaxation is loose by a large share of an
// item and every item near the break is about as efficient as it.
//
// Let G be the greedy set (the items before the break item b), r = C -
// w(G) with 0 < r < w_b, and e_b = v_b / w_b. Any set X is G with some items
// changed: y_j = 1 where X differs from G on item j != b (takes it, after
// the break; leaves it, before), and s = C - w(X) >= 0 its slack. Then
//   w_b x_b + sum_after w_j y_j - sum_before w_j y_j + s = r,          (1)
// and, with d_j = e_b w_j - v_j after the break and v_j - e_b w_j before
// (both >= 0 by the order of the items),
//   v(X) = LP - sum_j d_j y_j - e_b s,  LP = v(G) + e_b r,              (2)
// exactly (it is (1) times e_b added to v(X)). So far the linear
// relaxation; what it misses is that (1) holds in integers.
//
// Taken modulo w_b, (1) loses x_b: with m_j = w_j mod w_b after the break
// and (-w_j) mod w_b before, T = sum_j m_j y_j + s is congruent to r.
// Split T = P - N + w_b K, with P the terms of m_j <= r and s, N = sum of
// (w_b - m_j) y_j over those of m_j > r, and K an integer. P - N = r +
// w_b k for an integer k: if k >= 0, P >= r; if k < 0, N >= w_b - r. In
// both cases
//   sum_j g_j y_j + s / r >= 1,  g_j = min(m_j / r, (w_b - m_j) / (w_b - r)),  (3)
// the mixed-integer rounding of (1), with every g_j in [0, 1]. For any
// multiplier pi in [0, e_b r], (2) plus pi times (3) less 1 gives
//   v(X) <= LP - pi + sum_j t_j y_j + (pi / r - e_b) s,  t_j = pi g_j - d_j,
// where the slack's term is at most 0: so, in integers,
//   v(X) <= floor(LP) - pi + sum_j ceil(max(t_j, 0)) = highest.        (4)
// Every t_j is exact in 128 bits (see cut_change), and pi is an integer,
// chosen in floating point near the best one; any pi gives a valid bound.
//
// Fixing, as with any Lagrangian bound: where t_j <= 0, a set that changes
// item j totals at most highest + ceil(t_j) (its term is t_j, not 0);
// where t_j > 0, one that keeps it at most highest - ceil(t_j). Where that
// is no more than a total to beat, every better set keeps (changes) item
// j; the break item itself stays open.
#pragma once

#include <cstdint>
#include <span>

#include "item_order.hpp"

struct cut_bound {
    // False where the greedy set fills the capacity exactly: then the
    // linear relaxation is already the greedy total.
    bool active;
    // The break item's value and weight, the room r it leaves, and pi.
    std::int64_t break_value;
    std::int64_t break_weight;
    std::int64_t room;
    std::int64_t multiplier;
    // floor(LP), and the bound (4): no set totals more.
    std::int64_t linear;
    std::int64_t highest;
};

// The bound for `items` in the order find_break leaves them: the greedy set
// before `b.index`, then the break item, then the rest. Precondition: the
// items' total weight exceeds `capacity`, every weight is positive, and
// every item before the break is at least as efficient as the break item,
// and every item after it at most.
cut_bound make_cut_bound(std::span<const step_item> items, const break_point& b,
                         std::int64_t capacity);

// ceil(t_j): what changing the greedy choice of `item` adds to the bound
// (taking it where it lies after the break item, leaving it where before).
std::int64_t cut_change(const cut_bound& cut, step_item item, bool after_break);

// An item's choice in every set totalling more than `to_beat`, by (4): as
// from its cut_change, but without a division (ceil(t) <= k exactly when
// t <= k, for an integer k).
enum class cut_choice { open, greedy, changed };
cut_choice cut_fixing(const cut_bound& cut, step_item item, bool after_break, std::int64_t to_beat);
