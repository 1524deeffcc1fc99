// The transform of the profile's key texts: RC4 keyed from the record's own SSID field. It only
// keeps the texts from being read at a glance in the registry; the key is in the same record.
#include <utility>

#include "profile_record.h"
#include "win32/le.h"

namespace {

constexpr size_t kKeyBytes = 12;

// The SSID length as four little-endian bytes and the first two SSID bytes (whatever the length
// says), twice.
void MakeKey(const NDIS_802_11_SSID& ssid, BYTE key[kKeyBytes]) {
    le::Store<ULONG>(key, ssid.SsidLength);
    key[4] = ssid.Ssid[0];
    key[5] = ssid.Ssid[1];
    for (size_t i = 0; i < 6; ++i) {
        key[6 + i] = key[i];
    }
}

void Rc4(const BYTE* key, size_t keyLength, BYTE* data, size_t length) {
    BYTE state[256];
    for (int i = 0; i < 256; ++i) {
        state[i] = static_cast<BYTE>(i);
    }
    BYTE j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<BYTE>(j + state[i] + key[i % keyLength]);
        std::swap(state[i], state[j]);
    }
    BYTE i = 0;
    j = 0;
    for (size_t n = 0; n < length; ++n) {
        i = static_cast<BYTE>(i + 1);
        j = static_cast<BYTE>(j + state[i]);
        std::swap(state[i], state[j]);
        data[n] ^= state[static_cast<BYTE>(state[i] + state[j])];
    }
}

}  // namespace

void ProfileKeyCipher(const NDIS_802_11_SSID& ssid, BYTE* data, size_t length) {
    BYTE key[kKeyBytes];
    MakeKey(ssid, key);
    Rc4(key, sizeof key, data, length);
}
