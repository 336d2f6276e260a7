// The entry routine: reads the instance, has its best total computed and
// writes it, and words every refusal; the only code that speaks to the user.
// Every run ends with a result on `output` and status 0, or one line on
// `diagnostics` and status 1, never both.
#include "run.hpp"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Every refusal of the program is worded here: one line on `diagnostics`,
// and the exit status of a refusal.
int refuse(std::FILE* diagnostics, const refusal& why) {
    std::fputs("knapsack: ", diagnostics);
    if (why.item != 0) {
        std::fprintf(diagnostics, "item %zu: ", why.item);
    }
    switch (why.kind) {
        case refusal_kind::no_header:
            std::fputs("input does not begin with the number of items and the capacity",
                       diagnostics);
            break;
        case refusal_kind::out_of_range:
            std::fprintf(diagnostics, "the %s is outside the 32-bit signed range",
                         field_name(why.field));
            break;
        case refusal_kind::negative:
            std::fprintf(diagnostics, "the %s is negative: %lld", field_name(why.field),
                         static_cast<long long>(why.number));
            break;
        case refusal_kind::read_error:
            std::fprintf(diagnostics, "cannot read standard input: %s", std::strerror(why.error));
            break;
        case refusal_kind::no_memory_for_input_buffer:
            std::fputs("not enough memory for the input buffer", diagnostics);
            break;
        case refusal_kind::no_memory_for_items:
            std::fprintf(diagnostics, "not enough memory for the item arrays (%lld items)",
                         static_cast<long long>(why.number));
            break;
        case refusal_kind::no_memory_for_table:
            std::fputs("not enough memory for the table", diagnostics);
            break;
        case refusal_kind::write_error:
            std::fprintf(diagnostics, "cannot write the result: %s", std::strerror(why.error));
            break;
    }
    std::fputc('\n', diagnostics);
    return 1;
}

// A refusal that needs no more than its kind.
refusal refusal_of(refusal_kind kind) {
    return {kind, input_field::item_count, 0, 0, 0};
}

}  // namespace

int run_knapsack(std::FILE* input, std::FILE* output, std::FILE* diagnostics) {
    // Every allocation of the run fails here, as the refusal of the step
    // that was under way: the input buffer, the item arrays or the table.
    refusal if_out_of_memory = refusal_of(refusal_kind::no_memory_for_input_buffer);
    // A failed allocation throws an object that itself needs a small block of
    // the heap; where not even that can be had, the C++ runtime ends the
    // process instead. One small block asked for and given back first makes
    // the heap able to serve it (seen under `ulimit -v` of about 5,700 KB,
    // tests/cli_test.sh limits). Held in a volatile so that no compiler
    // drops the pair as unused, as Clang does.
    void* volatile small_block = std::malloc(1024);
    if (small_block == nullptr) {
        return refuse(diagnostics, if_out_of_memory);
    }
    std::free(small_block);
    std::int64_t total = 0;
    try {
        input_reader in = make_reader(input);
        item_storage storage;
        const read_outcome outcome = read_instance(in, storage, if_out_of_memory);
        if (const refusal* why = std::get_if<refusal>(&outcome)) {
            return refuse(diagnostics, *why);
        }
        if_out_of_memory = refusal_of(refusal_kind::no_memory_for_table);
        total = best_total(std::get<prepared_instance>(outcome));
    } catch (const std::bad_alloc&) {
        return refuse(diagnostics, if_out_of_memory);
    }

    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, total).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    errno = 0;
    if (std::fwrite(digits, 1, length, output) != length || std::fflush(output) != 0) {
        refusal why = refusal_of(refusal_kind::write_error);
        why.error = errno != 0 ? errno : EIO;
        return refuse(diagnostics, why);
    }
    return 0;
}
