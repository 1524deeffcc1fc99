// Profile records come from the registry, where any program with the right can write any bytes:
// whatever a record holds, loading it into a slot stays inside the slot's fields, the name is
// at most 63 characters, the key cipher loads back what it stores, and saving the loaded settings
// under the record's name gives the record back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "profile_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < ProfileRecordBytes) {
        return 0;
    }
    static const bool initialized = [] {
        InitializeAdapterSlots();
        return true;
    }();
    (void)initialized;
    ProfileRecord record;
    std::memcpy(record.data(), data, ProfileRecordBytes);
    if (ProfileName(record).size() > 63) {
        std::abort();
    }
    AdapterSlot& slot = AdapterSlots[0];
    LoadProfileIntoSlot(slot, record);
    const AdapterSlotState state = slot.Copy();
    // The texts as loaded, stored again with the same SSID, give the record's bytes back.
    BYTE texts[sizeof state.desired.keyText];
    std::memcpy(texts, state.desired.keyText, sizeof texts);
    ProfileKeyCipher(state.desired.desiredSsid, texts, sizeof texts);
    if (std::memcmp(texts, record.data() + profile_offset::keyTexts, sizeof texts) != 0) {
        std::abort();
    }
    // Only the name's bytes after its end and the unused bytes may differ.
    const ProfileRecord saved = MakeProfileRecord(ProfileName(record), state.desired);
    for (size_t offset = profile_offset::ssid; offset < ProfileRecordBytes; ++offset) {
        const bool unused = (offset >= 105 && offset < 108) || (offset >= 117 && offset < 120) ||
                            (offset >= 129 && offset < 132);
        if (!unused && saved[offset] != record[offset]) {
            std::abort();
        }
    }
    if (ProfileName(saved) != ProfileName(record)) {
        std::abort();
    }
    return 0;
}
