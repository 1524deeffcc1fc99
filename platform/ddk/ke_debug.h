// DbgPrint: a driver's debug output, kept in the current kernel's debug log.
#pragma once

#include "win32/types.h"

ULONG DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
