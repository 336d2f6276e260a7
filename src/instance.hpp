// Reading the instance: the fields of the input, checked against the
// contract, into a prepared instance, or the refusal that stops the run.
#pragma once

#include <variant>

#include "prepared.hpp"
#include "reader.hpp"
#include "refusal.hpp"

// An instance, or why there is none.
using read_outcome = std::variant<prepared_instance, refusal>;

// Reads the number of items, the capacity and then the items, stopping at
// the first field that is not a number: an item cut short there keeps 0 for
// the field it lacks, and the items after it are all (0, 0), which change
// nothing. Nothing is read after the last item. The kept items go to
// `storage`, created here once the number of items is known.
//
// Before each step that allocates, `if_out_of_memory` is set to the refusal
// that a std::bad_alloc thrown from then on stands for; the caller, who
// catches it, words it.
read_outcome read_instance(input_reader& in, item_storage& storage, refusal& if_out_of_memory);
