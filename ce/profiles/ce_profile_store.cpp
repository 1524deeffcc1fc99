/*
 * Keeps network profiles and adapter settings in the application's profile storage. Numbered
 * PROFILE sections hold the list that the profile dialog edits, PROFILE_MANAGER holds its count,
 * default and auto-connect switch, and CURR_USED sections hold the settings and keys of each
 * adapter slot. Plain values go through CWinApp, while key texts are protected and go through the
 * registry directly, under the path that OpenSection builds. Loading checks the key values against
 * each other before they reach a slot. The free functions at the end convert between entries and
 * slots or wrap a short-lived store.
 */
#include "ce_profile_store.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "afx/wide_string.h"
#include "afxwin.h"
#include "ce_adapter_slot.h"
#include "key_text.h"
#include "registry/registry.h"

namespace {

constexpr const char* kManager = "PROFILE_MANAGER";
constexpr int kKeyTextLimit = 127;

// A section name that converts to const char* where it is used. The pointer is into the object, so
// it is valid only as long as the object; a temporary lasts to the end of the call it is passed
// to. The longest name, CURR_USED with an 11-character int, needs 21 of the 24 bytes.
struct SectionName {
    char text[24];
    SectionName(const char* format, int number) {
        std::snprintf(text, sizeof text, format, number);
    }
    operator const char*() const { return text; }
};

// SSID bytes as the store keeps them: one character per byte.
CStringW SsidText(const NDIS_802_11_SSID& ssid) {
    // The length is capped because the SSID array holds 32 bytes and a larger SsidLength would
    // read past it.
    return afx::WidenBytes(ssid.Ssid,
                           static_cast<int>(ssid.SsidLength > 32 ? 32 : ssid.SsidLength));
}

// The low byte of each character, at most 32.
void SsidFromText(const CStringW& text, NDIS_802_11_SSID* ssid) {
    std::memset(ssid, 0, sizeof *ssid);
    const int length = text.GetLength() < 32 ? text.GetLength() : 32;
    for (int i = 0; i < length; ++i) {
        // This undoes SsidText: U+00E9 becomes the byte 0xE9 again. A character above U+00FF loses
        // its high byte, so U+0141 becomes 0x41.
        ssid->Ssid[i] = static_cast<UCHAR>(text[i] & 0xFF);
    }
    ssid->SsidLength = static_cast<ULONG>(length);
}

// Stops at the limit, so a full array without a terminator can be measured too.
int Length(const WCHAR* text, int limit) {
    int length = 0;
    while (length < limit && text[length] != 0) {
        ++length;
    }
    return length;
}

}  // namespace

// The application is looked up once, at construction. If there is none, app stays null, and the
// methods then fail or give their defaults.
CeProfileStore::CeProfileStore(CWinApp* application)
    : app(application != nullptr ? application : AfxGetApp()) {}

// Builds the path CWinApp itself uses after SetRegistryKey, so both reach the same sections.
// Without a registry key CWinApp keeps its profile in an INI file, and there is nothing to open
// here. The caller closes the key, which is opened for writing only or reading only, depending on
// `create`.
HKEY CeProfileStore::OpenSection(const char* section, bool create) const {
    if (app == nullptr || app->m_pszRegistryKey == nullptr) {
        return nullptr;
    }
    CString path = "Software\\";
    path += app->m_pszRegistryKey;
    path += "\\";
    path += app->m_pszProfileName != nullptr ? app->m_pszProfileName : "";
    path += "\\";
    path += section;
    HKEY key = nullptr;
    const LONG status = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &key, nullptr)
                               : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    return status == ERROR_SUCCESS ? key : nullptr;
}

bool CeProfileStore::SectionExists(const char* section) const {
    const HKEY key = OpenSection(section, false);
    if (key == nullptr) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

int CeProfileStore::ProfileCount() {
    if (app == nullptr) {
        return 0;
    }
    const int stored = static_cast<int>(app->GetProfileInt(kManager, "PROFILE_COUNT", 0));
    int count = 0;
    // The stored count is only an upper bound: with 5 stored but PROFILE3 missing, the result is
    // 3, and PROFILE4 is not reached. A negative count gives 0.
    while (count < stored && SectionExists(SectionName("PROFILE%d", count))) {
        ++count;
    }
    return count;
}

BOOL CeProfileStore::WriteProfileCount(int count) {
    return app != nullptr && app->WriteProfileInt(kManager, "PROFILE_COUNT", count);
}

int CeProfileStore::DefaultIndex(int count) {
    if (app == nullptr) {
        return -1;
    }
    // GetProfileInt returns an unsigned value, so the cast is what turns a stored -1 back into -1.
    const int index = static_cast<int>(app->GetProfileInt(kManager, "PROFILE_DEFAULT", -1));
    return index >= 0 && index < count ? index : -1;
}

// An index of -1 passes the test and is stored as no default. With a count of 0 even index 0 is
// refused, and the old value stays stored.
BOOL CeProfileStore::WriteDefaultIndex(int index, int count) {
    if (app == nullptr || index >= count) {
        return FALSE;
    }
    return app->WriteProfileInt(kManager, "PROFILE_DEFAULT", index);
}

BOOL CeProfileStore::AutoConnect() {
    return app != nullptr && app->GetProfileInt(kManager, "PROFILE_DEFAULT_USED", 0) != 0 ? TRUE
                                                                                          : FALSE;
}

BOOL CeProfileStore::WriteAutoConnect(BOOL on) {
    return app != nullptr && app->WriteProfileInt(kManager, "PROFILE_DEFAULT_USED", on ? 1 : 0);
}

void CeProfileStore::ReadProfileEntry(int number, CeProfileEntry* entry) {
    std::memset(entry, 0, sizeof *entry);
    // These are the defaults of the reads below, set first so that a negative number, such as
    // DefaultIndex gives for no default, yields a usable entry: empty SSID, mode 1, encryption 1,
    // authentication 0.
    entry->operationMode = 1;
    entry->encryptionStatus = 1;
    if (app == nullptr || number < 0) {
        return;
    }
    const SectionName section("PROFILE%d", number);
    SetProfileSsid(entry, CStringW(app->GetProfileString(section, "SSID", "")));
    entry->operationMode = static_cast<BYTE>(app->GetProfileInt(section, "NET_TYPE", 1));
    entry->encryptionStatus = app->GetProfileInt(section, "ENCRY_MODE", 1);
    entry->authenticationMode = app->GetProfileInt(section, "AUTH_MODE", 0);
}

// The values are written in order up to the first failure, and those already written stay. The
// default mark is not among them; it is stored only as the index in PROFILE_MANAGER.
BOOL CeProfileStore::WriteProfileEntry(int number, const CeProfileEntry& entry) {
    if (app == nullptr) {
        return FALSE;
    }
    const SectionName section("PROFILE%d", number);
    const CString ssid = CStringW(entry.ssid, Length(entry.ssid, 32));
    return app->WriteProfileString(section, "SSID", ssid) &&
           app->WriteProfileInt(section, "NET_TYPE", entry.operationMode) &&
           app->WriteProfileInt(section, "ENCRY_MODE", static_cast<int>(entry.encryptionStatus)) &&
           app->WriteProfileInt(section, "AUTH_MODE", static_cast<int>(entry.authenticationMode));
}

BOOL CeProfileStore::SaveAdapterProfile(int slotNumber) {
    if (app == nullptr || slotNumber < 0 || slotNumber >= CeAdapterSlotCount) {
        return FALSE;
    }
    const CeAdapterSlot& slot = CeAdapterSlots[slotNumber];
    const SectionName section("CURR_USED%d", slotNumber);
    // The first of these that fails ends the save: what follows would be a profile out of step.
    if (!app->WriteProfileString(section, "SSID", CString(SsidText(slot.desiredSsid))) ||
        !app->WriteProfileInt(section, "POWER_MODE", slot.powerSaveMode) ||
        !app->WriteProfileInt(section, "XMIT_POWER_LEVEL", slot.txPowerLevel) ||
        !app->WriteProfileInt(section, "NET_TYPE", slot.operationMode) ||
        !app->WriteProfileInt(section, "ENCRY_MODE", static_cast<int>(slot.encryptionStatus)) ||
        !app->WriteProfileInt(section, "AUTH_MODE", static_cast<int>(slot.authenticationMode))) {
        return FALSE;
    }
    // From here on results are not tested: TRUE means that the six values above were stored. A key
    // whose stored text does not match its stored size is dropped by LoadAdapterProfile.
    app->WriteProfileInt(section, "KEY_INDEX", slot.defaultKeyIndex);
    for (int key = 0; key < 4; ++key) {
        char name[24];
        // The names count from 1 and the arrays from 0, so keyTexts[0] is KEY1. KEY_INDEX is
        // stored as it is, from 0.
        std::snprintf(name, sizeof name, "KEY_FLAG%d", key + 1);
        app->WriteProfileInt(section, name, static_cast<int>(slot.keyFormat[key]));
        std::snprintf(name, sizeof name, "KEY_SIZE%d", key + 1);
        app->WriteProfileInt(section, name, slot.keySizes[key]);
        std::snprintf(name, sizeof name, "KEY%d", key + 1);
        WriteKeyText(section, name, slot.keyTexts[key]);
    }
    return TRUE;
}

// Fills the slot even if nothing was stored or there is no application: SSID "ANY", mode 1,
// encryption 1 and no keys. FALSE means only that the slot number is out of range.
BOOL CeProfileStore::LoadAdapterProfile(int slotNumber) {
    if (slotNumber < 0 || slotNumber >= CeAdapterSlotCount) {
        return FALSE;
    }
    CeAdapterSlot& slot = CeAdapterSlots[slotNumber];
    const SectionName section("CURR_USED%d", slotNumber);
    auto number = [&](const char* value, int fallback) {
        return app != nullptr ? app->GetProfileInt(section, value, fallback)
                              : static_cast<UINT>(fallback);
    };
    SsidFromText(
        CStringW(app != nullptr ? app->GetProfileString(section, "SSID", "ANY") : CString("ANY")),
        &slot.desiredSsid);
    slot.powerSaveMode = static_cast<BYTE>(number("POWER_MODE", 0));
    slot.txPowerLevel = static_cast<BYTE>(number("XMIT_POWER_LEVEL", 0));
    slot.operationMode = static_cast<BYTE>(number("NET_TYPE", 1));
    slot.encryptionStatus = number("ENCRY_MODE", 1);
    slot.authenticationMode = number("AUTH_MODE", 0);
    // The index chooses one of four keys wherever it is used.
    const UINT keyIndex = number("KEY_INDEX", 0);
    slot.defaultKeyIndex = static_cast<BYTE>(keyIndex < 4 ? keyIndex : 0);
    for (int key = 0; key < 4; ++key) {
        char name[24];
        std::snprintf(name, sizeof name, "KEY_FLAG%d", key + 1);
        const UINT format = number(name, 0);
        std::snprintf(name, sizeof name, "KEY_SIZE%d", key + 1);
        const UINT size = number(name, 0);
        std::snprintf(name, sizeof name, "KEY%d", key + 1);
        ReadKeyText(section, name, slot.keyTexts[key]);
        // A key is sent by its size from its text: a size the text does not have, or a format
        // that is none of the three, would send bytes that were never the key.
        const int length = Length(slot.keyTexts[key], 128);
        // A size of 10 with a 5-character text clears the key, as does a text that could not be
        // opened, since it reads as length 0. A size of 0 passes with whatever text there is.
        if (format > 2 || (size != 0 && size != static_cast<UINT>(length))) {
            slot.keyFormat[key] = 0;
            slot.keySizes[key] = 0;
            std::memset(slot.keyTexts[key], 0, sizeof slot.keyTexts[key]);
            continue;
        }
        slot.keyFormat[key] = format;
        // The cast loses nothing: the size is 0 or equals the text's length, which ReadKeyText
        // limits to 127.
        slot.keySizes[key] = static_cast<BYTE>(size);
    }
    return TRUE;
}

BOOL CeProfileStore::WriteKeyText(const char* section, const char* value, const WCHAR* text) {
    std::vector<BYTE> stored;
    if (!ProtectKeyText(std::u16string(text, Length(text, kKeyTextLimit)), &stored)) {
        return FALSE;  // never the plain text instead
    }
    const HKEY key = OpenSection(section, true);
    if (key == nullptr) {
        return FALSE;
    }
    const LONG status =
        RegSetValueExA(key, value, 0, REG_BINARY, stored.data(), static_cast<DWORD>(stored.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TRUE : FALSE;
}

// The text is cleared first, so on each early return the caller finds an empty key and not the
// slot's earlier one.
void CeProfileStore::ReadKeyText(const char* section, const char* value, WCHAR (&text)[128]) {
    std::memset(text, 0, sizeof text);
    const HKEY key = OpenSection(section, false);
    if (key == nullptr) {
        return;
    }
    // Wide, so a plain-text key stored earlier (REG_SZ) comes back as the characters it was.
    const CStringW name(value);
    DWORD type = 0;
    DWORD size = 0;
    std::vector<BYTE> data;
    // The first call asks only for the size in bytes, the second fetches the data. If the value
    // has grown in between, the second call fails and the key reads as empty.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
            data.clear();
        }
    }
    RegCloseKey(key);
    std::u16string plain;
    // The `::` is needed: inside the class the plain name would find this member and not the
    // function that decodes the stored bytes by their registry type.
    if (data.empty() ||
        !::ReadKeyText(type, data.data(), static_cast<DWORD>(data.size()), &plain)) {
        return;  // a protected value that does not open reads as no key
    }
    // At most 127 of the 128 characters are copied, so the last one stays 0 from the clearing
    // above and ends the text.
    const size_t length = plain.size() < kKeyTextLimit ? plain.size() : kKeyTextLimit;
    std::memcpy(text, plain.data(), length * sizeof(WCHAR));
}

// A 32-character SSID is copied without a terminator of its own, which is why readers in this file
// measure it with Length and a limit of 32.
void SetProfileSsid(CeProfileEntry* entry, const CStringW& text) {
    std::memset(entry->ssid, 0, sizeof entry->ssid);
    const int length = text.GetLength() < 32 ? text.GetLength() : 32;
    std::memcpy(entry->ssid, static_cast<const WCHAR*>(text), length * sizeof(WCHAR));
}

// Only these four fields change; the slot's keys, power settings and default key index stay as
// they were.
void CopyProfileEntryToSlot(const CeProfileEntry& entry, CeAdapterSlot* slot) {
    SsidFromText(CStringW(entry.ssid, Length(entry.ssid, 32)), &slot->desiredSsid);
    slot->operationMode = entry.operationMode;
    slot->encryptionStatus = entry.encryptionStatus;
    slot->authenticationMode = entry.authenticationMode;
}

void ProfileEntryFromSlot(const CeAdapterSlot& slot, CeProfileEntry* entry) {
    // Clearing also sets isDefault to FALSE, so a profile made from a slot opens in the add dialog
    // without the default mark.
    std::memset(entry, 0, sizeof *entry);
    SetProfileSsid(entry, SsidText(slot.desiredSsid));
    entry->operationMode = slot.operationMode;
    entry->encryptionStatus = slot.encryptionStatus;
    entry->authenticationMode = slot.authenticationMode;
}

BOOL ReadAutoConnectFlag() {
    return CeProfileStore().AutoConnect();
}

// If there is no valid default, the index is -1 and the entry gets the defaults of
// ReadProfileEntry; the caller is not told which case it was.
void ReadDefaultProfileEntry(CeProfileEntry* entry) {
    CeProfileStore store;
    const int index = store.DefaultIndex(store.ProfileCount());
    store.ReadProfileEntry(index, entry);
}

BOOL SaveAdapterProfile(int slotNumber) {
    return CeProfileStore().SaveAdapterProfile(slotNumber);
}

BOOL LoadAdapterProfile(int slotNumber) {
    return CeProfileStore().LoadAdapterProfile(slotNumber);
}
