// The maker's adapters as Ravlan's device list shows them, and the one a person names: by its
// number in that list, its text ("<description> #n"), its description when only one adapter has
// it, its MAC address or its device name.
#pragma once

#include <string>
#include <vector>

#include "adapter_slots.h"

namespace ravctl {

struct ListedAdapter {
    int item = 0;      // the device list's number
    std::string text;  // "<description> #<item>"
    std::string description;
    std::string name;  // the record's adapter name ("{GUID}" on NT), what profiles are kept by
    std::string deviceName;  // what the packet library opens
    std::string mac;         // "00:0A:1B:00:00:01"
    AdapterEntry entry;
};

// What EnumerateAdapters finds, in its order: the same requests and the same numbers as the
// device list of a Ravlan starting now.
std::vector<ListedAdapter> ListAdapters();

struct AdapterChoice {
    const ListedAdapter* adapter = nullptr;
    std::string error;  // one line when nothing or more than one matched
};

// `wanted` empty: the first adapter of the list.
AdapterChoice ChooseAdapter(const std::vector<ListedAdapter>& adapters, const std::string& wanted);

}  // namespace ravctl
