// How fast this machine runs the full row's inner loops, measured when a
// budget in time is to be set: no speed is assumed from any one CPU.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "dense/dispatch.hpp"

// The nanoseconds since `start` by the steady clock, by which every budget
// in time is kept.
std::int64_t nanoseconds_since(std::chrono::steady_clock::time_point start);

// Updates a nanosecond of the dense sweep with `isa` and the given entry
// width, on a row that stays in L1 and items of every shift: the best of a
// few short sweeps, so at least what the whole sweep of an instance does,
// whose rows, fills and short ranges only slow it down.
double dense_updates_per_nanosecond(sweep_isa isa, bool narrow_entries);

// Updates a nanosecond of the dense sweep with `isa` and the given entry
// width, on a row of `entries` entries that each item sweeps from end to
// end (two heavy items, as a streamed row's are): the best of a few sweeps
// after one that brings the row in. Beyond the caches, this is the pace
// from memory, which no estimate from a row in L1 gives on every machine.
// Throws std::bad_alloc where the row cannot be had.
double streamed_updates_per_nanosecond(sweep_isa isa, bool narrow_entries, std::size_t entries);

// Words a nanosecond that the bits shift, measured the same way.
double bits_words_per_nanosecond();

// The bytes of L2 a core has, as the system tells (glibc asks the CPU on
// x86-64), or 0 where it does not.
std::uint64_t l2_cache_bytes();
