// The adapter's own stored parameters under the network class key, which its driver reads when
// it starts ("RadioControl", "ConnectionRate", "Channel", "DesiredSSID"), found through the
// device manager and the instance number in the adapter's title; and the adapter restart
// (disable, one second, enable).
#pragma once

#include <string>

#include "win32/packet_records.h"
#include "win32/types.h"
#include "win32/window_types.h"

// The class key of network adapters under HKLM on this system's family.
std::string NetworkClassKey();

// The parameter key path of the adapter ("<class key>\0007"); 1 if found, 0 otherwise.
int FindAdapterKey(const AdapterInfoRecord& info, std::string* keyPath);
// 1 if the value existed and a write was attempted; a value the installation did not create is
// never added.
int WriteAdapterParameter(const AdapterInfoRecord& info, const char* valueName,
                          const std::string& text);
// 1 if the value exists; *text holds it.
int ReadAdapterParameter(const AdapterInfoRecord& info, const char* valueName, std::string* text);
// Disables the first present device whose description equals `description`, waits 1000 ms and
// enables it again; 1 if both state changes succeeded.
int RestartAdapter(const char* description, HWND owner);
