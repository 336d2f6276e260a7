// Reading the instance: fields to a prepared instance or a refusal.
#include "instance.hpp"

#include <cstddef>
#include <cstdint>

namespace {

// The refusal for a field of `item` (0 for the first two fields) whose
// reading ended with `status`, anything but a number. A missing field is a
// refusal only among the first two; the caller handles it among the items.
refusal refusal_of_read(read_status status, const input_reader& in, input_field field,
                        std::size_t item) {
    switch (status) {
        case read_status::out_of_range:
            return {refusal_kind::out_of_range, field, item, 0, 0};
        case read_status::read_error:
            return {refusal_kind::read_error, field, 0, 0, in.error};
        case read_status::number:
        case read_status::no_number:
            break;
    }
    return {refusal_kind::no_header, field, item, 0, 0};
}

refusal negative(input_field field, std::size_t item, std::int32_t number) {
    return {refusal_kind::negative, field, item, number, 0};
}

}  // namespace

read_outcome read_instance(input_reader& in, item_storage& storage, refusal& if_out_of_memory) {
    std::int32_t item_count = 0;
    std::int32_t capacity = 0;
    for (const input_field field : {input_field::item_count, input_field::capacity}) {
        const read_status status =
            read_number(in, field == input_field::item_count ? item_count : capacity);
        if (status != read_status::number) {
            return refusal_of_read(status, in, field, 0);
        }
    }
    if (item_count < 0) {
        return negative(input_field::item_count, 0, item_count);
    }
    if (capacity < 0) {
        return negative(input_field::capacity, 0, capacity);
    }

    const auto count = static_cast<std::size_t>(item_count);
    if_out_of_memory = {refusal_kind::no_memory_for_items, input_field::item_count, 0, item_count,
                        0};
    prepared_instance prepared = start_prepared(capacity, count, storage);
    for (std::size_t item = 1; item <= count; ++item) {
        std::int32_t value = 0;
        std::int32_t weight = 0;
        input_field field = input_field::value;
        read_status status = read_number(in, value);
        if (status == read_status::number) {
            field = input_field::weight;
            status = read_number(in, weight);
        }
        if (status != read_status::number && status != read_status::no_number) {
            return refusal_of_read(status, in, field, item);
        }
        if (weight < 0) {
            return negative(input_field::weight, item, weight);
        }
        add_item(prepared, storage, value, weight);
        if (status == read_status::no_number) {
            break;
        }
    }
    return prepared;
}
