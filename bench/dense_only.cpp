// Reads one instance on standard input as knapsack does and prints its best
// total, the digits alone, computed by the dense sweep over the full row
// whatever the program would choose: the baseline against which the
// program's choice of the steps, and their hand-over to the full row when
// their budget runs out, are measured (bench/handover.sh). A refusal is one
// line naming what was refused; the program itself words them for users.
#include <cstdint>
#include <cstdio>
#include <new>
#include <variant>

#include "best_total.hpp"
#include "instance.hpp"
#include "reader.hpp"
#include "refusal.hpp"

int main() {
    // As in the program: the reader reads the descriptor itself, so stdio
    // must hold none of its bytes.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    refusal if_out_of_memory{refusal_kind::no_memory_for_input_buffer, input_field::item_count, 0,
                             0, 0};
    std::int64_t total = 0;
    try {
        input_reader in = make_reader(stdin);
        item_storage storage;
        const read_outcome outcome = read_instance(in, storage, if_out_of_memory);
        if (std::holds_alternative<refusal>(outcome)) {
            std::fputs("dense_only: the input was refused\n", stderr);
            return 1;
        }
        const prepared_instance& prepared = std::get<prepared_instance>(outcome);
        total = best_total_with(chosen_isa(), sweep_schedule::chosen, entry_width::narrowest,
                                prepared.capacity, prepared.values, prepared.weights) +
                prepared.zero_weight_total;
    } catch (const std::bad_alloc&) {
        std::fputs("dense_only: not enough memory\n", stderr);
        return 1;
    }
    if (std::printf("%lld", static_cast<long long>(total)) < 0 || std::fflush(stdout) != 0) {
        std::fputs("dense_only: cannot write the result\n", stderr);
        return 1;
    }
    return 0;
}
