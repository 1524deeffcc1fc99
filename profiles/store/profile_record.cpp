#include "profile_record.h"

#include <cstring>

#include "win32/le.h"

namespace {

constexpr size_t kNameMaxLength = 63;

}  // namespace

std::string ProfileName(const ProfileRecord& record) {
    // A record written elsewhere may fill the whole field without a terminating zero; the name
    // never reaches into the SSID behind it.
    const char* name = reinterpret_cast<const char*>(record.data() + profile_offset::name);
    return std::string(name, strnlen(name, kNameMaxLength));
}

void LoadProfileIntoSlot(AdapterSlot& slot, const ProfileRecord& record) {
    const BYTE* bytes = record.data();
    SlotLock lock(slot);
    DesiredSettings& desired = slot.state.desired;
    std::memcpy(&desired.desiredSsid, bytes + profile_offset::ssid, sizeof desired.desiredSsid);
    desired.desiredMode = bytes[profile_offset::mode];
    desired.desiredPowerMode = bytes[profile_offset::powerMode];
    desired.desiredRate = bytes[profile_offset::rate];
    desired.desiredChannel = bytes[profile_offset::channel];
    desired.desiredTxPower = bytes[profile_offset::txPower];
    desired.desiredFragThreshold = le::Load<ULONG>(bytes + profile_offset::fragThreshold);
    desired.desiredRtsThreshold = le::Load<ULONG>(bytes + profile_offset::rtsThreshold);
    desired.wepStatus = le::Load<ULONG>(bytes + profile_offset::wepStatus);
    desired.authMode = le::Load<ULONG>(bytes + profile_offset::authMode);
    desired.desiredNetworkType = bytes[profile_offset::networkType];
    desired.defaultKeyIndex = bytes[profile_offset::defaultKeyIndex];
    for (size_t key = 0; key < 4; ++key) {
        desired.keySet[key] = le::Load<ULONG>(bytes + profile_offset::keySet + 4 * key);
        desired.keySizeChoice[key] = bytes[profile_offset::keySizeChoice + key];
    }
    static_assert(sizeof desired.keyText == ProfileRecordBytes - profile_offset::keyTexts);
    std::memcpy(desired.keyText, bytes + profile_offset::keyTexts, sizeof desired.keyText);
    ProfileKeyCipher(desired.desiredSsid, reinterpret_cast<BYTE*>(desired.keyText),
                     sizeof desired.keyText);
}
