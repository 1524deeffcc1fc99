// The profile store over a registry file of the test's own: the defaults of an empty store, the
// per-adapter profile saved and loaded with its keys protected, and stored values that cannot
// be true read as their defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "afxwin.h"
#include "ce_adapter_slot.h"
#include "ce_profile_store.h"
#include "registry/registry.h"
#include "store_fixture.h"

namespace {

// Checks the store from two sides: through its own functions and the adapter slots, and through
// raw registry values that the fixture writes or reads around it. Loading is tested against
// sections that are absent, sound or contradictory, and saving by looking at the stored types and
// bytes. Slots are filled or cleared before a load, so that what is found afterwards must have
// come from the load itself.
class CeProfileStoreTest : public CeStoreFixture {};

TEST_F(CeProfileStoreTest, AnEmptyStoreGivesEveryDefault) {
    CeProfileStore store;
    EXPECT_EQ(store.ProfileCount(), 0);
    EXPECT_EQ(store.DefaultIndex(0), -1);
    EXPECT_FALSE(store.AutoConnect());
    EXPECT_FALSE(ReadAutoConnectFlag());
    // Left uninitialised on purpose of the check: each field compared below has to be set by the
    // call, even with nothing stored.
    CeProfileEntry entry;
    ReadDefaultProfileEntry(&entry);
    EXPECT_EQ(std::u16string(entry.ssid), u"");
    EXPECT_EQ(entry.operationMode, 1);
    EXPECT_EQ(entry.encryptionStatus, 1u);
    EXPECT_EQ(entry.authenticationMode, 0u);

    CeAdapterSlot& slot = CeAdapterSlots[2];
    // These values differ from the defaults, so the load must overwrite them. It succeeds although
    // the section CURR_USED2 does not exist.
    slot.keyFormat[0] = 1;
    slot.keySizes[0] = 10;
    slot.defaultKeyIndex = 3;
    ASSERT_TRUE(LoadAdapterProfile(2));
    EXPECT_EQ(SlotSsid(slot), "ANY");
    EXPECT_EQ(slot.operationMode, 1);
    EXPECT_EQ(slot.encryptionStatus, 1u);
    EXPECT_EQ(slot.defaultKeyIndex, 0);
    EXPECT_EQ(slot.keyFormat[0], 0u);
    EXPECT_EQ(slot.keySizes[0], 0);
    // Slots run from 0 to 3; 4 and -1 are the nearest numbers outside on either side.
    EXPECT_FALSE(LoadAdapterProfile(4)) << "four slots only";
    EXPECT_FALSE(SaveAdapterProfile(-1));
}

TEST_F(CeProfileStoreTest, TheAdapterProfileComesBackAndItsKeysAreNeverPlainText) {
    CeAdapterSlot& slot = CeAdapterSlots[1];
    SetSlotSsid(slot, "Caf\xE9 Lab");
    slot.powerSaveMode = 2;
    slot.txPowerLevel = 4;
    // Mode 0, encryption 0, authentication 1 and key index 2 all differ from the defaults 1, 1, 0
    // and 0, so a value lost on the way would come back visibly wrong.
    slot.operationMode = 0;
    slot.encryptionStatus = 0;
    slot.authenticationMode = 1;
    slot.defaultKeyIndex = 2;
    // Key numbers count from 0 here and from 1 in the registry, so key 2 is stored as KEY3. Its
    // size is the number of characters: 10 for the first key, 12 for the second.
    SetKey(slot, 0, u"0a1B2c3D4e", 1);
    SetKey(slot, 2, u"Kestrin12345", 0);
    ASSERT_TRUE(SaveAdapterProfile(1));

    // All four values are checked, although only two keys were set: an empty key is sealed as well
    // and so has the same type and the same first four bytes.
    for (const char* name : {"KEY1", "KEY2", "KEY3", "KEY4"}) {
        const StoredValue key = ReadStored("CURR_USED1", name);
        EXPECT_EQ(key.type, static_cast<DWORD>(REG_BINARY)) << name;
        EXPECT_EQ(std::string(key.data.begin(), key.data.begin() + 4), "RVDP") << name;
    }
    const StoredValue key3 = ReadStored("CURR_USED1", "KEY3");
    const std::string stored(key3.data.begin(), key3.data.end());
    // Searches for "Kest" as UTF-16 little-endian bytes. The length 8 is given because the text
    // contains NULs, and it takes in the literal's own terminator as the high byte of the "t".
    EXPECT_EQ(stored.find("K\0e\0s\0t", 0, 8), std::string::npos);
    EXPECT_EQ(stored.find("Kestrin"), std::string::npos);
    EXPECT_EQ(ReadStored("CURR_USED1", "KEY_SIZE1").Dword(), 10u);
    EXPECT_EQ(ReadStored("CURR_USED1", "NET_TYPE").Dword(), 0u);

    // Clears the slot so that everything compared below comes from the registry.
    std::memset(&slot, 0, sizeof slot);
    ASSERT_TRUE(LoadAdapterProfile(1));
    EXPECT_EQ(SlotSsid(slot), "Caf\xE9 Lab") << "one byte per character, 0xE9 included";
    EXPECT_EQ(slot.powerSaveMode, 2);
    EXPECT_EQ(slot.txPowerLevel, 4);
    EXPECT_EQ(slot.operationMode, 0);
    EXPECT_EQ(slot.encryptionStatus, 0u);
    EXPECT_EQ(slot.authenticationMode, 1u);
    EXPECT_EQ(slot.defaultKeyIndex, 2);
    EXPECT_EQ(std::u16string(slot.keyTexts[0]), u"0a1B2c3D4e");
    EXPECT_EQ(slot.keyFormat[0], 1u);
    EXPECT_EQ(slot.keySizes[0], 10);
    EXPECT_EQ(std::u16string(slot.keyTexts[2]), u"Kestrin12345");
    EXPECT_EQ(std::u16string(slot.keyTexts[1]), u"");
    EXPECT_EQ(SlotSsid(CeAdapterSlots[0]), "ANY") << "another slot's section is its own";
}

TEST_F(CeProfileStoreTest, APlainTextKeyStoredEarlierIsReadAndProtectedAtTheNextSave) {
    // The size has to agree with the text, five for "abcde"; a key whose size disagrees is read as
    // no key.
    WriteDword("CURR_USED0", "KEY_SIZE2", 5);
    WriteDword("CURR_USED0", "KEY_FLAG2", 0);
    WriteWideText("CURR_USED0", "KEY2", u"abcde");
    CeAdapterSlot& slot = CeAdapterSlots[0];
    ASSERT_TRUE(LoadAdapterProfile(0));
    EXPECT_EQ(std::u16string(slot.keyTexts[1]), u"abcde");
    EXPECT_EQ(slot.keySizes[1], 5);
    ASSERT_TRUE(SaveAdapterProfile(0));
    EXPECT_EQ(ReadStored("CURR_USED0", "KEY2").type, static_cast<DWORD>(REG_BINARY));
    // Without this the second load could appear to work merely because the text was still in the
    // slot.
    std::memset(slot.keyTexts, 0, sizeof slot.keyTexts);
    ASSERT_TRUE(LoadAdapterProfile(0));
    EXPECT_EQ(std::u16string(slot.keyTexts[1]), u"abcde");
}

TEST_F(CeProfileStoreTest, CountsAndADefaultThatCannotBeTrueReadAsTheirDefaults) {
    for (int i = 0; i < 3; ++i) {
        WriteText(("PROFILE" + std::to_string(i)).c_str(), "SSID", "Net" + std::to_string(i));
    }
    // Each row holds the stored count and default, then what they must read as. In the first, -5
    // reads as 0 profiles, and default 0 is not below 0, so it reads as -1.
    const struct {
        int count;
        int defaultIndex;
        int readCount;
        int readDefault;
    } cases[] = {
        {-5, 0, 0, -1},      // a negative count lists nothing
        {1000000, 2, 3, 2},  // far above the sections there: only those there
        {3, 3, 3, -1},       // a default past the list
        {3, -7, 3, -1},      // below -1
        {2, 1, 2, 1},
    };
    for (const auto& c : cases) {
        // The cast keeps the bits of a negative number: -5 is stored as 0xFFFFFFFB and has to be
        // recognised as negative when read.
        WriteDword("PROFILE_MANAGER", "PROFILE_COUNT", static_cast<DWORD>(c.count));
        WriteDword("PROFILE_MANAGER", "PROFILE_DEFAULT", static_cast<DWORD>(c.defaultIndex));
        CeProfileStore store;
        // The default is judged by the count as read, not as stored: with 1000000 stored and three
        // sections there, 2 is still below 3 and stands.
        const int count = store.ProfileCount();
        EXPECT_EQ(count, c.readCount) << c.count;
        EXPECT_EQ(store.DefaultIndex(count), c.readDefault) << c.count << " " << c.defaultIndex;
    }
    // A default read with a list that says more than is there still finds its profile.
    WriteDword("PROFILE_MANAGER", "PROFILE_COUNT", 0x7FFFFFFF);
    WriteDword("PROFILE_MANAGER", "PROFILE_DEFAULT", 1);
    CeProfileEntry entry;
    ReadDefaultProfileEntry(&entry);
    EXPECT_EQ(std::u16string(entry.ssid), u"Net1");

    CeProfileStore store;
    // The refused write leaves the earlier 1 in place, while -1 is accepted below even with a
    // count of 0.
    EXPECT_FALSE(store.WriteDefaultIndex(3, 3)) << "written only below the count";
    EXPECT_EQ(ReadStored("PROFILE_MANAGER", "PROFILE_DEFAULT").Dword(), 1u);
    EXPECT_TRUE(store.WriteDefaultIndex(-1, 0));
    EXPECT_EQ(ReadStored("PROFILE_MANAGER", "PROFILE_DEFAULT").Dword(), 0xFFFFFFFFu);
}

TEST_F(CeProfileStoreTest, KeysThatDisagreeWithTheirSizesOrDoNotOpenReadAsNoKey) {
    // Key 1: a size its text does not have; key 2: a format that is none of the three; key 3:
    // a protected value that does not open; key 4: a text longer than the slot holds.
    WriteDword("CURR_USED3", "KEY_SIZE1", 13);
    WriteWideText("CURR_USED3", "KEY1", u"short");
    WriteDword("CURR_USED3", "KEY_FLAG2", 9);
    WriteWideText("CURR_USED3", "KEY2", u"abcde");
    WriteDword("CURR_USED3", "KEY_SIZE2", 5);
    WriteDword("CURR_USED3", "KEY_SIZE3", 5);
    // Begins with the same four bytes as a sealed key, so the beginning alone does not make a
    // value acceptable.
    WriteBinary("CURR_USED3", "KEY3", std::string("RVDP\x01") + "garbage that is no sealed key");
    WriteWideText("CURR_USED3", "KEY4", std::u16string(300, u'k'));
    WriteDword("CURR_USED3", "KEY_INDEX", 9);
    WriteText("CURR_USED3", "SSID", std::string(40, 's'));
    CeAdapterSlot& slot = CeAdapterSlots[3];
    ASSERT_TRUE(LoadAdapterProfile(3));
    // Only the first three keys must come out empty; the fourth is kept but cut, since 128
    // characters of room leave 127 and a NUL.
    for (int key = 0; key < 3; ++key) {
        EXPECT_EQ(std::u16string(slot.keyTexts[key]), u"") << key;
        EXPECT_EQ(slot.keySizes[key], 0) << key;
        EXPECT_EQ(slot.keyFormat[key], 0u) << key;
    }
    EXPECT_EQ(std::u16string(slot.keyTexts[3]), std::u16string(127, u'k')) << "cut to 127";
    EXPECT_EQ(slot.defaultKeyIndex, 0) << "an index past the four keys";
    EXPECT_EQ(SlotSsid(slot), std::string(32, 's'));
}

TEST_F(CeProfileStoreTest, NetworkProfilesAreWrittenAndReadValueByValue) {
    CeProfileStore store;
    CeProfileEntry entry{};
    // The size of the literal includes its NUL, so the SSID is terminated.
    std::memcpy(entry.ssid, u"Harbour", sizeof u"Harbour");
    entry.operationMode = 2;
    entry.encryptionStatus = 0;
    entry.authenticationMode = 2;
    // Entry 4 is written with no count stored and no profiles 0 to 3: writing and reading one
    // entry depend on neither.
    ASSERT_TRUE(store.WriteProfileEntry(4, entry));
    EXPECT_EQ(ReadStored("PROFILE4", "NET_TYPE").Dword(), 2u);
    EXPECT_EQ(ReadStored("PROFILE4", "SSID").type, static_cast<DWORD>(REG_SZ));
    CeProfileEntry read;
    store.ReadProfileEntry(4, &read);
    EXPECT_EQ(std::u16string(read.ssid), u"Harbour");
    EXPECT_EQ(read.operationMode, 2);
    EXPECT_EQ(read.encryptionStatus, 0u);
    EXPECT_EQ(read.authenticationMode, 2u);
    EXPECT_FALSE(read.isDefault);
}

}  // namespace
