#include "profile_save.h"

#include <cstring>
#include <string>

#include "profile_list.h"
#include "profile_store.h"

void SaveCurrentAsProfile() {
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        SaveSlotAsProfile(*slot);
    }
}

void SaveSlotAsProfile(AdapterSlot& slot) {
    DesiredSettings desired;
    char adapterName[sizeof slot.state.boundInfo.name];
    {
        SlotLock lock(slot);
        desired = slot.state.desired;
        std::memcpy(adapterName, slot.state.boundInfo.name, sizeof adapterName);
    }
    adapterName[sizeof adapterName - 1] = '\0';
    const NDIS_802_11_SSID& ssid = desired.desiredSsid;
    // A length above the 32 bytes of the field would read past it; such settings are no SSID
    // the adapter took, so nothing is saved for them.
    if (ssid.SsidLength == 0 || ssid.SsidLength > sizeof ssid.Ssid) {
        return;
    }
    // The name is text: an SSID byte 0 would end it in the record, so it ends here as well and
    // the next save finds the same profile again.
    const char* text = reinterpret_cast<const char*>(ssid.Ssid);
    const std::string name(text, strnlen(text, ssid.SsidLength));
    if (name.empty()) {
        return;
    }
    StoreProfileByName(MakeProfileRecord(name, desired));
    WriteDefaultProfileName(adapterName, name);
}
