// Ravlanu, the uninstall helper the suite's installer loads: its five exports, with C linkage
// and the names the installer looks up. Every one returns a 32-bit value and fails silently.
#pragma once

#include "win32/types.h"

#define RAVLANU_EXPORT extern "C" __attribute__((visibility("default")))

// Closes the tray program and the utility, waits a second, and removes the protocol driver's
// service when no other product still uses its file. Always 0.
RAVLANU_EXPORT LONG UninstInitialize(HWND window, HINSTANCE instance, LONG reserved);
// Nothing to undo. Always 0.
RAVLANU_EXPORT LONG UninstUnInitialize(HWND window, HINSTANCE instance, LONG reserved);
// Asks the tray program and the utility to close, then waits 1000 ms. Always 0.
RAVLANU_EXPORT LONG STOPRUNNINGRavlan(HWND window, LONG* value, char* text);
// The maker's wireless controllers on a 9x system, read through the PCI configuration ports:
// 1 when the list holds any, else 0. `buffer`: 256 bytes.
RAVLANU_EXPORT LONG IsKestrinNIC9X(HWND window, ULONG* count, char* buffer);
// The same on the NT family through the NTSIM driver; `buffer` brings the directory that
// holds "ntsim.sys" and takes the list.
RAVLANU_EXPORT LONG IsKestrinNICNT(HWND window, ULONG* count, char* buffer);

// What loading the library does: registers the window messages the programs close on, and
// starts an empty list of controllers. The shared library runs it as it is loaded; tests call
// it for each load they play.
void RavlanuLoad();
