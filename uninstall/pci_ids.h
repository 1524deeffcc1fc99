// The PCI class codes the scans look at.
#pragma once

#include "win32/types.h"

inline constexpr ULONG kPciClassNetwork = 0x02;
inline constexpr ULONG kPciSubClassOtherNetwork = 0x80;  // neither Ethernet nor another listed kind
inline constexpr ULONG kPciClassBridge = 0x06;
inline constexpr ULONG kPciSubClassPciBridge = 0x04;

// The 9x family's version class from "VersionNumber": 1 the first release of Windows 95, 2 its
// later releases, 3 to 5 Windows 98 and later, 6 anything not 4.x. Only whether it is above 1
// matters to the scan.
int Windows9xVersionClass();
