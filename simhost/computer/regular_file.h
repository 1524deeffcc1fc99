// Reading a file a client named, from a thread that holds locks other clients need: only a
// regular file is read, and opening it never waits (a FIFO without a writer, a terminal or a
// device would otherwise hold the thread, and every lock it holds, for as long as they like).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

// The whole file, or nothing with `error` saying why (not a regular file, larger than
// `maxBytes`, cannot be opened or read).
std::optional<std::vector<BYTE>> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                                 std::string* error);
