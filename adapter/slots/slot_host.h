// What the slot operations do to the window they serve: the device list, the tabs and the
// pages' refresh flags, and the private notification message. The tabbed view implements it;
// the slot operations run on the plug monitor's thread and call it from there.
#pragma once

#include <string>

#include "win32/types.h"

struct AdapterSlot;

// WM_APP + 1004: the worker threads' requests for work on the user-interface thread.
inline constexpr UINT WM_ADAPTER_NOTIFY = 0x83EC;

class SlotHost {
  public:
    virtual ~SlotHost() = default;
    // Empties the device list.
    virtual void ClearDeviceList() = 0;
    // Adds device-list item `item` with `text` and list image 1 and records `slotNumber` for it.
    virtual void AddDeviceItem(int item, const std::string& text, int slotNumber) = 0;
    // Enables or disables all five tabs and switches the refresh of the Status, Site survey,
    // Statistics and Signal pages with them.
    virtual void EnablePages(bool enable) = 0;
    // Posts WM_ADAPTER_NOTIFY to the tabbed view.
    virtual void PostAdapterNotify(WPARAM wParam, LPARAM lParam) = 0;
    // Called by BindAdapters after it opened a slot: the zero-configuration handling.
    virtual void AfterSlotOpened(AdapterSlot& slot) = 0;
};
