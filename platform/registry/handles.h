// The process's table of open keys. An HKEY of ours is a number naming a slot and its
// generation, never a pointer: a closed or made-up handle finds nothing instead of freed memory.
#pragma once

#include <cstdint>

#include "win32/types.h"

namespace registry {

enum class Hive { Machine, User };

struct HandleEntry {
    std::int64_t key = 0;  // row id in the keys table
    Hive hive = Hive::Machine;
    DWORD access = 0;  // granted rights, generic rights already mapped
};

// Returns nullptr when the table is full.
HKEY InsertHandle(const HandleEntry& entry);
bool LookupHandle(HKEY handle, HandleEntry* entry);
bool RemoveHandle(HKEY handle);

}  // namespace registry
