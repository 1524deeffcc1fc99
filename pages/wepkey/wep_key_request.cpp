/*
 * Converts typed WEP keys into add-key requests and sends a complete set of WEP settings to an
 * adapter. SendWepSettings drives the rest: KeysInUse decides whether keys count, KeyTextOf bounds
 * the stored text, and BuildKeyRequest lays it out, taking it as characters or hexadecimal digits
 * by its length alone. The functions share no state and work only on their arguments, so locking a
 * slot is left to the caller.
 */
#include "wep_key_request.h"

#include <cstdio>
#include <cstring>

#include "ndis_requests.h"
#include "win32/ndis_oids.h"

namespace {

// Marks the key used for transmitting within the KeyIndex field.
constexpr ULONG kTransmitKeyBit = 0x80000000;
// The key material starts right here. The size of the NDIS structure would be wrong, as it also
// counts its one-byte material array and padding.
constexpr ULONG kHeaderBytes = 12;  // Length, KeyIndex, KeyLength

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// Must name the same lengths that KeyLengthOfText halves, because the conversion reads two
// characters for each key byte.
bool IsHexLength(size_t length) {
    return length == 10 || length == 26 || length == 58;
}

}  // namespace

// Gives a position in the size list, with 0 for no valid key. Whether a text really is a key is
// for KeyLengthOfText to say, since 261 gives 1 here but 0 there.
BYTE KeySizeChoiceOfLength(size_t length) {
    switch (length % 256) {
        case 5:
            return 1;
        case 10:
            return 2;
        case 13:
            return 3;
        case 26:
            return 4;
        case 29:
            return 5;
        case 58:
            return 6;
        default:
            return 0;
    }
}

ULONG KeyLengthOfText(size_t length) {
    switch (length) {
        case 5:
        case 13:
        case 29:
            return static_cast<ULONG>(length);
        case 10:
        case 26:
        case 58:
            // Two digits make one byte, so 26 digits give 13.
            return static_cast<ULONG>(length / 2);
        default:
            return 0;
    }
}

std::string_view KeyTextOf(const char (&buffer)[KeyTextBytes]) {
    // The view points into the caller's buffer and is valid only as long as that is.
    return {buffer, strnlen(buffer, KeyTextBytes - 1)};
}

KeyRequestResult BuildKeyRequest(std::string_view text, ULONG keyNumber, ULONG defaultKeyIndex,
                                 BYTE (&area)[KeyRequestBytes]) {
    // Clearing first supplies the zero after the key and leaves an all-zero area when the length
    // is refused.
    std::memset(area, 0, sizeof area);
    const ULONG keyLength = KeyLengthOfText(text.size());
    if (keyLength == 0) {
        return KeyRequestResult::InvalidLength;
    }
    BYTE* material = area + kHeaderBytes;
    if (IsHexLength(text.size())) {
        for (ULONG index = 0; index < keyLength; ++index) {
            const int high = HexValue(text[2 * index]);
            const int low = HexValue(text[2 * index + 1]);
            if (high < 0 || low < 0) {
                // Earlier pairs may already be converted, so the partial key is wiped.
                std::memset(area, 0, sizeof area);
                return KeyRequestResult::NotHexadecimal;
            }
            // "1B" gives 1 and 11, joined as 0x1B.
            material[index] = static_cast<BYTE>((high << 4) | low);
        }
    } else {
        std::memcpy(material, text.data(), keyLength);
    }
    const ULONG length = kHeaderBytes + keyLength;
    // Key 2 with default 2 becomes 0x80000002; with another default it stays 2.
    const ULONG keyIndex = keyNumber | (keyNumber == defaultKeyIndex ? kTransmitKeyBit : 0);
    std::memcpy(area + 0, &length, 4);
    std::memcpy(area + 4, &keyIndex, 4);
    std::memcpy(area + 8, &keyLength, 4);
    return KeyRequestResult::Built;  // the zero byte after the material is already there
}

bool KeysInUse(ULONG wepStatus, ULONG authMode) {
    constexpr ULONG kWepDisabled = 1;
    constexpr ULONG kAuthOpen = 0;
    // Shared authentication needs keys even while WEP is disabled, so only the pair of disabled
    // and open rules them out.
    return !(wepStatus == kWepDisabled && authMode == kAuthOpen);
}

void ClearDisabledKeys(DesiredSettings& desired) {
    if (!KeysInUse(desired.wepStatus, desired.authMode)) {
        // Only the flags drop; the key texts and size choices stay.
        std::memset(desired.keySet, 0, sizeof desired.keySet);
    }
}

// Sends the authentication mode first, then the four keys, then the WEP status. A key that cannot
// be built ends the run with false, and nothing is undone: if key 2 is bad, the mode and keys 0
// and 1 have already gone out, but the status has not.
bool SendWepSettings(LONG handle, const DesiredSettings& desired,
                     const std::function<void(const char*)>& say) {
    NdisSetUlong(handle, OID_802_11_AUTHENTICATION_MODE, desired.authMode);
    const bool keysInUse = KeysInUse(desired.wepStatus, desired.authMode);
    for (ULONG key = 0; key < 4; ++key) {
        char message[64];
        // A key that fails this test is removed from the adapter, so with keys not in use all four
        // are.
        if (desired.keySet[key] == 1 && keysInUse) {
            BYTE area[KeyRequestBytes];
            switch (BuildKeyRequest(KeyTextOf(desired.keyText[key]), key, desired.defaultKeyIndex,
                                    area)) {
                case KeyRequestResult::InvalidLength:
                    return false;
                case KeyRequestResult::NotHexadecimal:
                    say("WEP Key Error: Please enter character between '0'~'9', 'a'~'f' or "
                        "'A'~'F'");
                    return false;
                case KeyRequestResult::Built:
                    break;
            }
            ULONG length = 0;
            // The request's own first field gives the size to send, 17 for a 5-byte key, not the
            // whole area.
            std::memcpy(&length, area, sizeof length);
            const ULONG status = NdisSetBuffer(handle, OID_802_11_ADD_WEP, area, length);
            std::memset(area, 0, sizeof area);  // the key's bytes stay nowhere they need not
            // A refusal by the driver is only reported; the remaining keys and the status still
            // follow.
            if (status != 0) {
                std::snprintf(message, sizeof message, "Failed to add WEP Key %lu",
                              static_cast<unsigned long>(key));
                say(message);
            }
        } else if (NdisSetUlong(handle, OID_802_11_REMOVE_WEP, key) != 0) {
            std::snprintf(message, sizeof message, "Failed to remove WEP Key %lu",
                          static_cast<unsigned long>(key));
            say(message);
        }
    }
    NdisSetUlong(handle, OID_802_11_WEP_STATUS, desired.wepStatus);
    return true;
}
