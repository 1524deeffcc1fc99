// The store tests' fixture: a registry file of the test's own, a slot bound to an adapter, and
// records whose every field holds a value of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "profile_store.h"
#include "profile_store_paths.h"
#include "registry_value_path.h"
#include "win32/le.h"

namespace store_testing {

// Packs text as a counted name: SsidLength alone says where it ends, since no terminator is
// stored. The text must fit the fixed Ssid array; the bytes after it stay zero.
inline NDIS_802_11_SSID Ssid(const std::string& text) {
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = static_cast<ULONG>(text.size());
    std::memcpy(ssid.Ssid, text.data(), text.size());
    return ssid;
}

// A record whose every field holds a value of its own, so a field read from a wrong offset
// shows; the key texts are stored transformed, as the utility writes them.
inline ProfileRecord MakeRecord(const std::string& name, const std::string& ssidText = "Office") {
    ProfileRecord record{};
    BYTE* bytes = record.data();
    // At most 64 bytes are taken, so a name of 64 or more fills the field with no terminator,
    // while a shorter one is followed by the zeros of the fresh record.
    std::memcpy(bytes + profile_offset::name, name.data(), std::min<size_t>(name.size(), 64));
    const NDIS_802_11_SSID ssid = Ssid(ssidText);
    std::memcpy(bytes + profile_offset::ssid, &ssid, sizeof ssid);
    bytes[profile_offset::mode] = 0;
    bytes[profile_offset::powerMode] = 2;
    bytes[profile_offset::rate] = 7;
    bytes[profile_offset::channel] = 11;
    bytes[profile_offset::txPower] = 3;
    std::memset(bytes + 105, 0xEE, 3);  // unused bytes, ignored by readers
    le::Store<ULONG>(bytes + profile_offset::fragThreshold, 1500);
    le::Store<ULONG>(bytes + profile_offset::rtsThreshold, 900);
    bytes[profile_offset::networkType] = 2;
    le::Store<ULONG>(bytes + profile_offset::wepStatus, 0);
    le::Store<ULONG>(bytes + profile_offset::authMode, 1);
    bytes[profile_offset::defaultKeyIndex] = 3;
    for (int key = 0; key < 4; ++key) {
        // The set flags lie four bytes apart and the size choices one, giving flags 0, 1, 0, 0 and
        // choices 4, 5, 6, 7.
        le::Store<ULONG>(bytes + profile_offset::keySet + 4 * key, key == 1 ? 1 : 0);
        bytes[profile_offset::keySizeChoice + key] = static_cast<BYTE>(key + 4);
    }
    // Keys 1 and 3 get texts of 5 and 26 characters, but only key 1 has its flag set, so flag and
    // text can be told apart.
    char texts[4][128] = {};
    std::strcpy(texts[1], "abcde");
    std::strcpy(texts[3], "0a1b2c3d4e5f60718293a4b5c6");
    std::memcpy(bytes + profile_offset::keyTexts, texts, sizeof texts);
    // Works in place on all 512 bytes, empty slots included, so it has to follow the copying of
    // the plain texts.
    ProfileKeyCipher(ssid, bytes + profile_offset::keyTexts, sizeof texts);
    return record;
}

inline std::string Hex(const BYTE* data, size_t length) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", data[i]);
        text += digits;
    }
    return text;
}

class ProfileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char pattern[] = "/tmp/profile_store_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
        slot.state.open = 1;
        slot.state.handle = 4;
        std::strcpy(slot.state.boundInfo.name, "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}");
        slot.state.desired.desiredZone = 42;
    }
    void TearDown() override {
        // Comes before the removal, so the registry's database is not left set to a file in a
        // deleted directory.
        RegistrySetDatabasePath(nullptr);
        std::filesystem::remove_all(directory);
    }

    // Takes any size, so a test can also store a value that is shorter or longer than a record. A
    // failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    static void Store(int number, const void* data, DWORD size) {
        char path[64];
        std::snprintf(path, sizeof path, ProfilePathFormat, number);
        ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, path).Write(REG_BINARY, data, size));
    }
    static void Store(int number, const ProfileRecord& record) {
        Store(number, record.data(), ProfileRecordBytes);
    }
    static void SetDefault(const std::string& adapter, const std::string& name) {
        ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, DefaultProfileDevicePath + adapter)
                        .WriteString(name));
    }

    std::string directory;
    AdapterSlot slot;
};

}  // namespace store_testing
