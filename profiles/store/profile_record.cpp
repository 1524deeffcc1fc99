/*
 * Converts between DesiredSettings and the 664-byte record, with the offsets of profile_offset as
 * the only map. MakeProfileRecord and LoadProfileIntoSlot mirror each other: a field added to one
 * needs the same offset and width in the other, or it is lost on the way. Both run the key texts
 * through the same cipher call, keyed by the SSID that travels in the record. Loading ignores the
 * name, which ProfileName alone reads back.
 */
#include "profile_record.h"

#include <algorithm>
#include <cstring>

#include "win32/le.h"

std::string ProfileName(const ProfileRecord& record) {
    // A record written elsewhere may fill the whole field without a terminating zero; the name
    // never reaches into the SSID behind it.
    const char* name = reinterpret_cast<const char*>(record.data() + profile_offset::name);
    return std::string(name, strnlen(name, ProfileNameMaxLength));
}

void LoadProfileIntoSlot(AdapterSlot& slot, const ProfileRecord& record) {
    const BYTE* bytes = record.data();
    // Held until the key texts are readable again: they lie transformed in keyText between the
    // copy and the cipher call, and no other holder of the lock may see them so.
    SlotLock lock(slot);
    DesiredSettings& desired = slot.state.desired;
    // Has to come before the cipher call at the end, which takes its key from this field.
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
    // Key 3 has its flag at 132 + 12 = 144 and its size choice at 148 + 3 = 151, the last byte
    // before the texts at 152.
    for (size_t key = 0; key < 4; ++key) {
        desired.keySet[key] = le::Load<ULONG>(bytes + profile_offset::keySet + 4 * key);
        desired.keySizeChoice[key] = bytes[profile_offset::keySizeChoice + key];
    }
    // 664 - 152 = 512 bytes, four texts of 128, so the copy below ends exactly at the record's
    // end.
    static_assert(sizeof desired.keyText == ProfileRecordBytes - profile_offset::keyTexts);
    std::memcpy(desired.keyText, bytes + profile_offset::keyTexts, sizeof desired.keyText);
    ProfileKeyCipher(desired.desiredSsid, reinterpret_cast<BYTE*>(desired.keyText),
                     sizeof desired.keyText);
}

ProfileRecord MakeProfileRecord(const std::string& name, const DesiredSettings& desired) {
    ProfileRecord record{};
    BYTE* bytes = record.data();
    // The name dialog takes up to 128 characters; the field keeps 63 and its zero.
    std::memcpy(bytes + profile_offset::name, name.data(),
                std::min(name.size(), ProfileNameMaxLength));
    std::memcpy(bytes + profile_offset::ssid, &desired.desiredSsid, sizeof desired.desiredSsid);
    bytes[profile_offset::mode] = desired.desiredMode;
    bytes[profile_offset::powerMode] = desired.desiredPowerMode;
    bytes[profile_offset::rate] = desired.desiredRate;
    bytes[profile_offset::channel] = desired.desiredChannel;
    bytes[profile_offset::txPower] = desired.desiredTxPower;
    le::Store<ULONG>(bytes + profile_offset::fragThreshold, desired.desiredFragThreshold);
    le::Store<ULONG>(bytes + profile_offset::rtsThreshold, desired.desiredRtsThreshold);
    bytes[profile_offset::networkType] = desired.desiredNetworkType;
    le::Store<ULONG>(bytes + profile_offset::wepStatus, desired.wepStatus);
    le::Store<ULONG>(bytes + profile_offset::authMode, desired.authMode);
    bytes[profile_offset::defaultKeyIndex] = desired.defaultKeyIndex;
    for (size_t key = 0; key < 4; ++key) {
        le::Store<ULONG>(bytes + profile_offset::keySet + 4 * key, desired.keySet[key]);
        bytes[profile_offset::keySizeChoice + key] = desired.keySizeChoice[key];
    }
    std::memcpy(bytes + profile_offset::keyTexts, desired.keyText, sizeof desired.keyText);
    // Transforms the record's copy; the caller's settings keep their plain texts.
    ProfileKeyCipher(desired.desiredSsid, bytes + profile_offset::keyTexts, sizeof desired.keyText);
    return record;
}
