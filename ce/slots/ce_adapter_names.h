// The names RavlanCE gives an adapter by its identifier: the device list's model text and the
// Status page's "Device Description".
#pragma once

#include "win32/types.h"

// "Kestrin AX20 USB Wireless LAN Adapter", "Kestrin AX10 PCI Wireless LAN Adapter" or "Unknow".
const char* DeviceListText(ULONG adapterId);
// The same for the two models, "Unknow Device" for any other.
const char* DeviceDescriptionText(ULONG adapterId);
