// A WEP key as the user types it: its kind follows from the length alone (5, 13 or 29 characters;
// 10, 26 or 58 hexadecimal digits), and the request that adds it is an NDIS_802_11_WEP in a
// 128-byte area.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "adapter_slot.h"
#include "win32/types.h"

inline constexpr size_t KeyTextBytes = 128;  // one keyText buffer, NUL included
inline constexpr size_t KeyRequestBytes = 128;

// The Key Size list's position for a text length (the length taken modulo 256, as the list's
// byte does): 1 "40 bit ASCII" ... 6 "256 bit Hex", 0 for an invalid length.
BYTE KeySizeChoiceOfLength(size_t length);
// The key's byte count for a valid length, else 0.
ULONG KeyLengthOfText(size_t length);

enum class KeyRequestResult {
    Built,
    InvalidLength,  // no message: the caller just stops
    NotHexadecimal  // the caller shows the hexadecimal error
};

// Fills `area` (Length, KeyIndex, KeyLength, material, a zero byte) for key number `keyNumber`,
// with the transmit bit when it is the default key. The text is taken up to its NUL or 127
// bytes, so a buffer without its NUL never reads past the 128 bytes.
KeyRequestResult BuildKeyRequest(std::string_view text, ULONG keyNumber, ULONG defaultKeyIndex,
                                 BYTE (&area)[KeyRequestBytes]);
// A key text buffer as text: up to its NUL, at most 127 bytes.
std::string_view KeyTextOf(const char (&buffer)[KeyTextBytes]);

// Keys are in use unless WEP is disabled with open authentication.
bool KeysInUse(ULONG wepStatus, ULONG authMode);
// With no key in use all four keySet flags drop.
void ClearDisabledKeys(DesiredSettings& desired);
// The WEP key dialog's OK sequence for the settings: the authentication mode, each key added
// (set and in use) or removed, then the WEP status. `say` tells of a key that failed or whose
// text is not hexadecimal. False when a key's text stopped the requests.
bool SendWepSettings(LONG handle, const DesiredSettings& desired,
                     const std::function<void(const char*)>& say);
