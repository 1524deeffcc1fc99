// The profile record and the store's reading side over a registry file of the test's own.
#include "store_fixture.h"

namespace {

using namespace store_testing;

TEST_F(ProfileStoreTest, TheCipherIsRc4KeyedWithTheSsidFieldsFirstSixBytesTwice) {
    // The six-byte key "Secret" repeated is the published key "Secret": as an SSID field its
    // first four bytes are the length and the next two the start of the SSID.
    NDIS_802_11_SSID secret{};
    // Written straight into the length field, so the key becomes "SecretSecret". RC4's key setup
    // repeats its key cyclically, so this gives the same stream as "Secret" alone.
    std::memcpy(&secret.SsidLength, "Secr", 4);
    std::memcpy(secret.Ssid, "et", 2);
    BYTE text[] = "Attack at dawn";
    ProfileKeyCipher(secret, text, 14);
    EXPECT_EQ(Hex(text, 14), "45A01F645FC35B383552544B9BF5");
    // RC4 XORs the data with its stream, so the same call undoes itself, provided each call starts
    // the stream afresh.
    ProfileKeyCipher(secret, text, 14);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 14), "Attack at dawn");

    // The 12-byte key the store builds, against RC4 computed outside our code: OpenSSL 3.0's
    // RC4 (legacy provider) through its EVP calls with the key length set to 12, over these 512
    // bytes, key 07 00 00 00 48 6F 07 00 00 00 48 6F (the SSID field of "HomeNet").
    BYTE texts[512] = {};
    // Laid out like the four key texts of a record, with the second starting at 128. The samples
    // at 0, 128 and 496 show that one stream runs over all 512 bytes without starting again at
    // each text.
    std::memcpy(texts, "abcde", 5);
    std::memcpy(texts + 128, "0123456789abc", 13);
    ProfileKeyCipher(Ssid("HomeNet"), texts, sizeof texts);
    EXPECT_EQ(Hex(texts, 16), "4307860C9F2F4DB2573464A44C3B34FC");
    EXPECT_EQ(Hex(texts + 128, 16), "52527849F35059EDF6554CDE4FBAADAF");
    EXPECT_EQ(Hex(texts + 496, 16), "4ABF554322BBB0B2D6820F7312C605F7");

    // The key is the length and the first two bytes only, whatever the length says.
    BYTE plain[512] = {};
    std::strcpy(reinterpret_cast<char*>(plain), "abcde");
    BYTE a[512];
    BYTE b[512];
    std::memcpy(a, plain, sizeof plain);
    std::memcpy(b, plain, sizeof plain);
    // Both SSIDs are 6 bytes long and begin with "Of", so both give the key bytes 06 00 00 00 4F
    // 66, twice.
    ProfileKeyCipher(Ssid("Office"), a, sizeof a);
    ProfileKeyCipher(Ssid("Offset"), b, sizeof b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    // Without this check a cipher that changed nothing would pass the comparison above.
    EXPECT_NE(std::memcmp(a, plain, sizeof a), 0);
    NDIS_802_11_SSID shortSsid = Ssid("O");
    // The key now differs from that of "Office" only in its length, 1 instead of 6, because the
    // second SSID byte is the same "f".
    shortSsid.Ssid[1] = 'f';  // a byte beyond the length still keys
    std::memcpy(b, plain, sizeof plain);
    ProfileKeyCipher(shortSsid, b, sizeof b);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0) << "another length, another key";
}

TEST_F(ProfileStoreTest, LoadingARecordSetsEveryDesiredSettingAndNothingElse) {
    // Values outside DesiredSettings, set so that the end of the test can tell whether loading
    // touched them.
    slot.state.channel = 9;
    slot.state.rssi = -55;
    LoadProfileIntoSlot(slot, MakeRecord("Home"));
    const DesiredSettings& desired = slot.state.desired;
    EXPECT_EQ(desired.desiredSsid.SsidLength, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(desired.desiredSsid.Ssid), 6), "Office");
    EXPECT_EQ(desired.desiredMode, 0);
    EXPECT_EQ(desired.desiredPowerMode, 2);
    EXPECT_EQ(desired.desiredRate, 7);
    EXPECT_EQ(desired.desiredChannel, 11);
    EXPECT_EQ(desired.desiredTxPower, 3);
    EXPECT_EQ(desired.desiredFragThreshold, 1500u);
    EXPECT_EQ(desired.desiredRtsThreshold, 900u);
    EXPECT_EQ(desired.desiredNetworkType, 2);
    EXPECT_EQ(desired.wepStatus, 0u);
    EXPECT_EQ(desired.authMode, 1u);
    EXPECT_EQ(desired.defaultKeyIndex, 3);
    EXPECT_EQ(desired.keySet[0], 0u);
    EXPECT_EQ(desired.keySet[1], 1u);
    EXPECT_EQ(desired.keySizeChoice[0], 4);
    EXPECT_EQ(desired.keySizeChoice[3], 7);
    EXPECT_STREQ(desired.keyText[0], "");
    // Text 1 starts 128 bytes into the stream and text 3 at 384, so these come out right only if
    // all four texts are handled in one cipher call.
    EXPECT_STREQ(desired.keyText[1], "abcde");
    EXPECT_STREQ(desired.keyText[3], "0a1b2c3d4e5f60718293a4b5c6");
    EXPECT_EQ(desired.desiredZone, 42) << "the zone is not part of a profile";
    EXPECT_EQ(slot.state.channel, 9u);
    EXPECT_EQ(slot.state.rssi, -55);

    // The texts are keyed with the record's SSID: another SSID of the same length and first two
    // bytes gives the same texts, another length garbles them.
    ProfileRecord moved = MakeRecord("Home");
    // Keeps the first two bytes "Of" and changes the length from 6 to 2, so the key differs in the
    // length alone while the stored texts are still keyed with the old one.
    const NDIS_802_11_SSID other = Ssid("Of");
    std::memcpy(moved.data() + profile_offset::ssid, &other, sizeof other);
    LoadProfileIntoSlot(slot, moved);
    EXPECT_STRNE(slot.state.desired.keyText[1], "abcde");
}

TEST_F(ProfileStoreTest, NamesEndAtTheFirstZeroOrAfterSixtyThreeCharacters) {
    EXPECT_EQ(ProfileName(MakeRecord("Home")), "Home");
    EXPECT_EQ(ProfileName(MakeRecord("")), "");
    // All 64 bytes of the name field are filled; the name read back stops at 63, the most that
    // MakeProfileRecord would write.
    const std::string full(64, 'n');  // no terminating zero in the field
    EXPECT_EQ(ProfileName(MakeRecord(full)), std::string(63, 'n'));
}

TEST_F(ProfileStoreTest, TheWalkStopsAtTheFirstMissingNumberAndComparesNamesExactly) {
    EXPECT_EQ(FindProfileByName("Home"), -1);
    EXPECT_FALSE(ReadProfileRecord(0));
    Store(0, MakeRecord("Home"));
    Store(1, MakeRecord("home"));
    // A second "Home": the search from 0 returns the first, so this one is not found by its name.
    Store(2, MakeRecord("Home"));
    Store(4, MakeRecord("Lab"));  // beyond the gap at 3: never seen
    EXPECT_EQ(FindProfileByName("Home"), 0);
    EXPECT_EQ(FindProfileByName("home"), 1);
    EXPECT_EQ(FindProfileByName("HOME"), -1);
    EXPECT_EQ(FindProfileByName("Lab"), -1);
    // A prefix is no match; the whole name has to be equal.
    EXPECT_EQ(FindProfileByName("Hom"), -1);
    ASSERT_TRUE(ReadProfileRecord(1));
    EXPECT_EQ(*ReadProfileRecord(1), MakeRecord("home"));
    // Reading by number does no walk, so the gap at 3 does not hide number 4.
    EXPECT_TRUE(ReadProfileRecord(4)) << "a record is read by its number";
    EXPECT_FALSE(ReadProfileRecord(-1));
}

TEST_F(ProfileStoreTest, AValueOfAnotherSizeIsNoRecordButKeepsTheWalkGoing) {
    const ProfileRecord record = MakeRecord("Home");
    Store(0, record.data(), 663);  // one byte short
    // Two records side by side, so that writing 665 bytes stays within the source array.
    ProfileRecord longer[2] = {record, record};
    Store(1, longer, ProfileRecordBytes + 1);  // one byte more
    // An empty value still exists, so the walk has to pass it too.
    Store(2, record.data(), 0);
    Store(3, MakeRecord("Home"));
    EXPECT_FALSE(ReadProfileRecord(0));
    EXPECT_FALSE(ReadProfileRecord(1));
    EXPECT_FALSE(ReadProfileRecord(2));
    // Number 3 is reached only if none of the three values before it ends the walk.
    EXPECT_EQ(FindProfileByName("Home"), 3);
}

TEST_F(ProfileStoreTest, TheDefaultNameIsKeptUnderTheBareAdapterName) {
    EXPECT_EQ(ReadDefaultProfileName("{A}"), "");
    SetDefault("{A}", "Home");
    EXPECT_EQ(ReadDefaultProfileName("{A}"), "Home");
    // The prefix is cut off before the lookup, so both spellings lead to the same value.
    EXPECT_EQ(ReadDefaultProfileName("\\Device\\{A}"), "Home");
    EXPECT_EQ(ReadDefaultProfileName("{B}"), "");
    // Stored as a number under the adapter's name: ReadString fails on it, and the reader gives
    // the same empty text as for a missing value.
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, std::string(DefaultProfileDevicePath) + "{C}")
                    .WriteDword(1));
    EXPECT_EQ(ReadDefaultProfileName("{C}"), "") << "a number is no name";
}

TEST_F(ProfileStoreTest, TheDefaultProfileIsLoadedOnlyIntoAnOpenSlotThatHasOne) {
    const std::string adapter = slot.state.boundInfo.name;
    // The default profile sits at 1 behind another one. If the first record were loaded by
    // mistake, the SSID length would be 4, for "Lab5", and not 6.
    Store(0, MakeRecord("Lab", "Lab5"));
    Store(1, MakeRecord("Home"));

    struct Case {
        const char* what;
        ULONG open;
        LONG handle;
        const char* defaultName;  // nullptr: no value
        bool loads;
    };
    // "no default" has to come first: the value that a later case sets stays in the registry for
    // the cases after it.
    const Case cases[] = {
        {"no default", 1, 4, nullptr, false},
        {"empty default", 1, 4, "", false},
        {"default names no profile", 1, 4, "Office", false},
        {"default differs in case", 1, 4, "home", false},
        {"slot closed", 0, 4, "Home", false},
        {"handle -1", 1, -1, "Home", false},
        {"open with a default", 1, 4, "Home", true},
    };
    for (const Case& c : cases) {
        RegistryValuePath value(HKEY_LOCAL_MACHINE, DefaultProfileDevicePath + adapter);
        if (c.defaultName != nullptr) {
            SetDefault(adapter, c.defaultName);
        } else {
            // Fails the test if a case without a default is ever placed after one that sets it.
            ASSERT_FALSE(value.Exists());
        }
        // Clears what an earlier case may have loaded. Fresh settings have channel 0 and an SSID
        // length of 3, the values expected below when nothing is loaded.
        slot.state.desired = DesiredSettings{};
        // The zone is no part of a record, so 42 must survive whether or not the case loads a
        // profile.
        slot.state.desired.desiredZone = 42;
        slot.state.open = c.open;
        slot.state.handle = c.handle;
        LoadDefaultProfile(slot);
        const DesiredSettings& desired = slot.state.desired;
        EXPECT_EQ(desired.desiredChannel, c.loads ? 11 : 0) << c.what;
        EXPECT_EQ(desired.desiredSsid.SsidLength, c.loads ? 6u : 3u) << c.what;
        EXPECT_STREQ(desired.keyText[1], c.loads ? "abcde" : "") << c.what;
        EXPECT_EQ(desired.desiredZone, 42) << c.what;
    }
}

}  // namespace

TEST_F(ProfileStoreTest, WritingDeletingAndTheSwitchesRoundTripThroughTheRegistry) {
    ASSERT_TRUE(WriteProfileRecord(0, MakeRecord("Home")));
    ASSERT_TRUE(WriteProfileRecord(1, MakeRecord("Lab")));
    EXPECT_FALSE(WriteProfileRecord(-1, MakeRecord("Lab")));
    EXPECT_EQ(FindProfileByName("Lab"), 1);
    EXPECT_EQ(FindDefaultProfile("{A}"), -1) << "no default name";
    // Written with the prefix and read back without it, so the writing side has to cut it off as
    // well.
    ASSERT_TRUE(WriteDefaultProfileName("\\Device\\{A}", "Lab"));
    EXPECT_EQ(ReadDefaultProfileName("{A}"), "Lab");
    EXPECT_EQ(FindDefaultProfile("{A}"), 1);
    ASSERT_TRUE(DeleteProfileRecord(1));
    EXPECT_FALSE(ReadProfileRecord(1));
    // The value is already gone, so the registry reports an error and the function returns false.
    EXPECT_FALSE(DeleteProfileRecord(1));
    // Deleting the record leaves the default name "Lab" in place; the search just finds no profile
    // of that name any more.
    EXPECT_EQ(FindDefaultProfile("{A}"), -1) << "the name no longer names a profile";
    // The value stays but holds an empty text, which the readers take as no default.
    ASSERT_TRUE(WriteDefaultProfileName("{A}", ""));
    EXPECT_EQ(ReadDefaultProfileName("{A}"), "");

    EXPECT_EQ(ReadAutoConnect(), 0) << "missing";
    ASSERT_TRUE(WriteAutoConnect(1));
    EXPECT_EQ(ReadAutoConnect(), 1);
    ASSERT_TRUE(WriteAutoConnect(0));
    EXPECT_EQ(ReadAutoConnect(), 0);
    const RegistryValuePath value(HKEY_LOCAL_MACHINE, AutoConnectPath);
    // Written directly, since WriteAutoConnect stores only 0 or 1. The low byte of 0x101 is 1,
    // which reads as on; that of 0x100 is 0, which reads as off although the number is not zero.
    ASSERT_TRUE(value.WriteDword(0x101));
    EXPECT_EQ(ReadAutoConnect(), 1) << "only the low byte counts";
    ASSERT_TRUE(value.WriteDword(0x100));
    EXPECT_EQ(ReadAutoConnect(), 0);
    const BYTE one = 1;
    // One byte of REG_BINARY is enough: the reader accepts any value of 1 to 16 bytes and looks at
    // the first.
    ASSERT_TRUE(value.Write(REG_BINARY, &one, 1));
    EXPECT_EQ(ReadAutoConnect(), 1) << "a value of another type is read by its low byte too";
}
