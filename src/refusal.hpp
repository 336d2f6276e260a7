// Why a run gives no result, as a value: the reading of the instance, the
// allocations and the write produce one; only the entry routine words it.
#pragma once

#include <cstddef>
#include <cstdint>

enum class refusal_kind {
    no_header,     // the input does not begin with two numbers
    out_of_range,  // `field` is outside the 32-bit signed range
    negative,      // `field` is negative: `number`
    read_error,    // the input failed with errno `error`
    no_memory_for_input_buffer,
    no_memory_for_items,  // for `number` items
    no_memory_for_table,
    write_error,  // the result could not be written: errno `error`
};

// The fields of the input, in the order they come.
enum class input_field { item_count, capacity, value, weight };

struct refusal {
    refusal_kind kind;
    input_field field;
    std::size_t item;  // the item the field belongs to, counted from 1; 0 for none
    std::int64_t number;
    int error;
};
