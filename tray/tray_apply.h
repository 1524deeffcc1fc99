// Making an adapter follow a tray slot's desired settings, with the tray's own short sequence:
// nothing is sent to an adapter that already has the desired network and authentication, and
// the built-in settings ("ANY") leave an adapter associated in infrastructure mode alone. The
// results of the sets are not checked and nothing is shown.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tray_requests.h"
#include "tray_slot.h"

void ApplyTrayProfile(TrayRequests& requests, TraySlot& slot);
// The authentication mode, the four keys (added or removed) and the WEP status.
void ApplyTrayWepKeys(TrayRequests& requests, TraySlot& slot);

// The NDIS_802_11_WEP for key `index` from its text (at most `textSize` bytes, up to a NUL): 5,
// 13 or 29 characters are the key bytes, 10, 26 or 58 are hexadecimal pairs (another character
// counts as 0); nothing for any other length. The record ends with a 0 byte its Length does not
// count.
std::optional<std::vector<BYTE>> TrayWepKeyRecord(const char* text, size_t textSize, ULONG index,
                                                  bool transmitKey);
