// The profile store's tests' setting: a registry file of the test's own, the program's
// application object with its registry key (so the store lies where RavlanCE keeps it), fresh
// slots, and the values of a section read and written directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/wide_string.h"
#include "afxwin.h"
#include "ce_adapter_slot.h"
#include "registry/registry.h"

// Gives each test a registry file in a temporary directory, a fresh set of slots, and helpers that
// reach the stored values without going through the profile store. SetUp points the registry at
// that file before a test touches it, and TearDown lets go of it before deleting the directory.
// The helpers build the same key path that the application object uses, so both sides see the same
// values.
struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // Copies at most four bytes over a zero: a missing value gives 0, a shorter one fills only the
    // low bytes, and of a longer one the first four count.
    DWORD Dword() const {
        DWORD value = 0;
        std::memcpy(&value, data.data(), data.size() < 4 ? data.size() : 4);
        return value;
    }
};

class CeStoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char pattern[] = "/tmp/ce-store-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(RegistrySetDatabasePath((directory / "registry.db").c_str()), ERROR_SUCCESS);
        ASSERT_EQ(RegistrySetUser("Owner"), ERROR_SUCCESS);
        app.SetRegistryKey("Kestrin Wireless LAN CARD");
        InitializeCeAdapterSlots();
    }
    void TearDown() override {
        // The path is reset while the file still exists. With the error code, remove_all reports a
        // failed removal there instead of throwing out of TearDown.
        RegistrySetDatabasePath(nullptr);
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }

    static std::string Path(const char* section) {
        // Must agree with the registry key given in SetUp and the name given to app; if one
        // changes alone, the helpers look in another place than the store.
        return std::string("Software\\Kestrin Wireless LAN CARD\\RavlanCE\\") + section;
    }
    static StoredValue ReadStored(const char* section, const char* name) {
        StoredValue value;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, Path(section).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            return value;
        }
        // The first query only asks for the size, the second fetches the data. For a missing value
        // the size stays 0 and the data empty.
        DWORD size = 0;
        RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
        value.data.resize(size);
        RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size);
        RegCloseKey(key);
        return value;
    }
    static void Write(const char* section, const char* name, DWORD type, const void* data,
                      size_t size) {
        HKEY key = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it, which is why the
        // helpers return void.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Path(section).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data),
                                 static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void WriteDword(const char* section, const char* name, DWORD value) {
        Write(section, name, REG_DWORD, &value, sizeof value);
    }
    static void WriteText(const char* section, const char* name, const std::string& text) {
        // The added 1 stores the terminating NUL, which REG_SZ data is expected to include.
        Write(section, name, REG_SZ, text.c_str(), text.size() + 1);
    }
    static void WriteBinary(const char* section, const char* name, const std::string& bytes) {
        Write(section, name, REG_BINARY, bytes.data(), bytes.size());
    }
    // As an earlier version of the program stored a key: wide plain text.
    static void WriteWideText(const char* section, const char* name, const std::u16string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Path(section).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The wide call needs a wide value name too. The size is in bytes: "abcde" with its NUL
        // takes 6 * 2 = 12.
        const CStringW wideName(name);
        ASSERT_EQ(
            RegSetValueExW(key, wideName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static std::string SlotSsid(const CeAdapterSlot& slot) {
        // Built from the stored length, as an SSID is counted bytes and need not end in a NUL.
        return std::string(reinterpret_cast<const char*>(slot.desiredSsid.Ssid),
                           slot.desiredSsid.SsidLength);
    }
    static void SetSlotSsid(CeAdapterSlot& slot, const std::string& ssid) {
        std::memset(&slot.desiredSsid, 0, sizeof slot.desiredSsid);
        // The text must fit the Ssid array; its length is not limited here.
        std::memcpy(slot.desiredSsid.Ssid, ssid.data(), ssid.size());
        slot.desiredSsid.SsidLength = static_cast<ULONG>(ssid.size());
    }
    static void SetKey(CeAdapterSlot& slot, int key, const std::u16string& text, ULONG format) {
        // Clearing first leaves a NUL behind a text shorter than the previous one. The text itself
        // must be shorter than the array.
        std::memset(slot.keyTexts[key], 0, sizeof slot.keyTexts[key]);
        std::memcpy(slot.keyTexts[key], text.data(), text.size() * sizeof(char16_t));
        slot.keySizes[key] = static_cast<BYTE>(text.size());
        slot.keyFormat[key] = format;
    }

    std::filesystem::path directory;
    CWinApp app{"RavlanCE"};
};
