// knapsack: reads one 0/1 knapsack instance on standard input and writes the
// largest total value that fits the capacity.

#include <cstdio>

#include "run.hpp"

int main() {
    // The reader has a buffer of its own and reads the descriptor itself: a
    // stdio buffer below it would only copy, and could hold bytes it never sees.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    return run_knapsack(stdin, stdout, stderr);
}
