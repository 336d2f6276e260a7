// How fast this machine runs the full row's inner loops, measured when a
// budget in time is to be set: no speed is assumed from any one CPU.
#pragma once

#include <cstdint>

#include "dense/dispatch.hpp"

// Updates a nanosecond of the dense sweep with `isa` and the given entry
// width, on a row that stays in L1 and items of every shift: the best of a
// few short sweeps, so at least what the whole sweep of an instance does,
// whose rows, fills and short ranges only slow it down.
double dense_updates_per_nanosecond(sweep_isa isa, bool narrow_entries);

// Words a nanosecond that the bits shift, measured the same way.
double bits_words_per_nanosecond();
