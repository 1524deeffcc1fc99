// The Status page's seventeen rows for a copy of a slot: the labels, and the values as the page
// shows them. ravctl's `status` prints the same rows from the same code.
#pragma once

#include <string>

#include "adapter_slot.h"

inline constexpr int StatusRowCount = 17;

// "State", "SSID", ... "Device ID", in row order.
extern const char* const StatusLabels[StatusRowCount];

// The value column of rows 0 to 16.
struct StatusRows {
    std::string values[StatusRowCount];
};

// Whether the slot's rows are filled: open, and associated or running as an access point.
bool ShowsLinkRows(const AdapterSlotState& slot);
// The value column of an open slot that is associated or runs as an access point. Numbered texts
// come from the program's string table (Ravlan's resources must be registered).
StatusRows StatusValues(const AdapterSlotState& slot);
// Every row as the page shows it: "Device doesn't insert" for a closed slot, "Disconnect" for one
// without a link (the other rows " "), else StatusValues.
StatusRows StatusRowsOf(const AdapterSlotState& slot);
