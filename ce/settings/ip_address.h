// The adapter's IP configuration as RavlanCE's Status page shows it: looked up with the IP
// helper by device name, and shown only when Winsock started and an address was found.
#pragma once

#include "win32/types.h"

struct CeIpAddress {
    BOOL dhcpEnabled;
    WCHAR address[16];
    WCHAR mask[16];
    WCHAR gateway[16];
    BOOL hasAddress;  // an address other than "0.0.0.0"
};

// Asks for the adapter list (its size first, then into a buffer of that size) and takes the
// adapter whose name, widened, is `deviceName`. FALSE, leaving `ip` unchanged, when either call
// fails or no adapter has that name.
BOOL LookUpIpAddress(LPCWSTR deviceName, CeIpAddress* ip);
// The address and mask to show: the found ones with Winsock ready, "0.0.0.0" otherwise.
const WCHAR* ShownIpAddress(BOOL winsockReady, const CeIpAddress& ip);
const WCHAR* ShownSubnetMask(BOOL winsockReady, const CeIpAddress& ip);
