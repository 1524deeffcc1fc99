// RavlanCE and the system's wireless service: the zero-configuration client library
// "wzcsapi.dll", loaded at run time, and switching the service's management of an adapter (its
// interface's INTFCTL_ENABLED flag). The interface is the one whose description is the device
// name.
#pragma once

#include "win32/module.h"
#include "win32/types.h"

// Loads the library into `module` and resolves its three entry points. 0, or the last error.
DWORD LoadWzcApi(HMODULE* module);
// Forgets the entry points (the caller frees the module).
void UnloadWzcApi();

// 0 with the interface's flag in `enabled` (left alone when no interface matches), -1 when the
// library is not loaded, or the last error of a failed call.
DWORD WzcQueryEnabled(LPCWSTR deviceName, BOOL* enabled);
// 0 when the flag was applied or no interface matches, -1 when the library is not loaded, or
// the last error of a failed call.
DWORD WzcSetEnabled(LPCWSTR deviceName, BOOL enable);
