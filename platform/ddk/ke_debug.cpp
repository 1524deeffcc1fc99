/*
 * Formats a driver's message and appends it to the log of the thread's current kernel, or writes
 * it to stderr when there is none.
 */
#include "ddk/ke_debug.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "ddk/ke_status.h"
#include "ddk/kernel.h"

ULONG DbgPrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    // The first pass only measures; it consumes its va_list, hence the copy. An error or empty
    // result logs an empty string.
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);

    if (Kernel* kernel = CurrentKernel()) {
        kernel->AppendDebugLog(std::move(text));
    } else {
        // A thread outside any simulated computer still shows what it printed.
        std::fputs(text.c_str(), stderr);
    }
    return static_cast<ULONG>(STATUS_SUCCESS);
}
