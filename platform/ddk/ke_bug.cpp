/*
 * Prints the fault to stderr, flushes it, then aborts the process.
 */
#include "ddk/ke_bug.h"

#include <cstdio>
#include <cstdlib>

void KeBugCheckMessage(const char* fault) {
    std::fprintf(stderr, "kernel bug check: %s\n", fault);
    std::fflush(stderr);
    std::abort();
}
