// Reads one instance on standard input as knapsack does and prints its best
// total, the digits alone, computed by the dense sweep over the full row
// whatever the program would choose: the baseline against which the
// program's choice of the steps, and their hand-over to the full row when
// their budget runs out, are measured (bench/handover.sh).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <variant>

#include "best_total.hpp"
#include "instance.hpp"
#include "reader.hpp"
#include "refusal.hpp"

namespace {

const char* field_name(input_field field) {
    switch (field) {
        case input_field::item_count:
            return "number of items";
        case input_field::capacity:
            return "capacity";
        case input_field::value:
            return "value";
        case input_field::weight:
            return "weight";
    }
    return "field";
}

// One line on standard error, worded as the program words it.
int refuse(const refusal& why) {
    std::fputs("dense_only: ", stderr);
    if (why.item != 0)
        std::fprintf(stderr, "item %zu: ", why.item);
    switch (why.kind) {
        case refusal_kind::no_header:
            std::fputs("input does not begin with the number of items and the capacity", stderr);
            break;
        case refusal_kind::out_of_range:
            std::fprintf(stderr, "the %s is outside the 32-bit signed range",
                         field_name(why.field));
            break;
        case refusal_kind::negative:
            std::fprintf(stderr, "the %s is negative: %lld", field_name(why.field),
                         static_cast<long long>(why.number));
            break;
        case refusal_kind::read_error:
            std::fprintf(stderr, "cannot read standard input: %s", std::strerror(why.error));
            break;
        case refusal_kind::no_memory_for_input_buffer:
            std::fputs("not enough memory for the input buffer", stderr);
            break;
        case refusal_kind::no_memory_for_items:
            std::fprintf(stderr, "not enough memory for the item arrays (%lld items)",
                         static_cast<long long>(why.number));
            break;
        case refusal_kind::no_memory_for_table:
            std::fputs("not enough memory for the table", stderr);
            break;
        case refusal_kind::write_error:
            std::fprintf(stderr, "cannot write the result: %s", std::strerror(why.error));
            break;
    }
    std::fputc('\n', stderr);
    return 1;
}

refusal refusal_of(refusal_kind kind) {
    return {kind, input_field::item_count, 0, 0, 0};
}

}  // namespace

int main() {
    // As in the program: the reader reads the descriptor itself, so stdio
    // must hold none of its bytes.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    refusal if_out_of_memory = refusal_of(refusal_kind::no_memory_for_input_buffer);
    std::int64_t total = 0;
    try {
        input_reader in = make_reader(stdin);
        item_storage storage;
        const read_outcome outcome = read_instance(in, storage, if_out_of_memory);
        if (const refusal* why = std::get_if<refusal>(&outcome))
            return refuse(*why);
        if_out_of_memory = refusal_of(refusal_kind::no_memory_for_table);
        const prepared_instance& prepared = std::get<prepared_instance>(outcome);
        total = best_total_with(chosen_isa(), sweep_schedule::chosen, entry_width::narrowest,
                                prepared.capacity, prepared.values, prepared.weights) +
                prepared.zero_weight_total;
    } catch (const std::bad_alloc&) {
        return refuse(if_out_of_memory);
    }
    if (std::printf("%lld", static_cast<long long>(total)) < 0 || std::fflush(stdout) != 0) {
        refusal why = refusal_of(refusal_kind::write_error);
        why.error = errno;
        return refuse(why);
    }
    return 0;
}
