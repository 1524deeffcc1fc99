// Adding, replacing and deleting profiles as a list, saving the settings in force, and two
// processes writing the list at once.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "profile_list.h"
#include "profile_save.h"
#include "store_fixture.h"

// POSIX leaves this declaration to the program; the spawning test copies the variables from it.
extern char** environ;

namespace {

using namespace store_testing;

constexpr int kProfilesPerWriter = 40;
// With 40 names from each writer, 40 + 40 - 10 = 70 profiles must remain in the end.
constexpr int kDeletedByWriterB = 10;

// Child role, run from the re-executed test binary before main: writer A adds A0..A39; writer B
// adds B0..B39 and deletes B0..B9 again, each step a whole read-modify-write of its own.
const int kChildRole = [] {
    // Unset in a normal run, so the initializer returns 0 and the tests go on. In a child it never
    // returns: the process ends below, before main can start any test.
    const char* role = std::getenv("PROFILE_TEST_ROLE");
    if (role == nullptr) {
        return 0;
    }
    // Comes before the first store call, so the child works on the parent test's registry file and
    // not on another.
    RegistrySetDatabasePath(std::getenv("PROFILE_TEST_DB"));
    int failures = 0;
    for (int i = 0; i < kProfilesPerWriter; ++i) {
        const std::string name = role + std::to_string(i);
        failures += StoreProfileByName(MakeRecord(name)) < 0 ? 1 : 0;
        // B1 is already stored when B0 goes, and so on until i = 10 removes B9. Every deletion
        // thus has at least one later profile to move down, while the other process may be adding.
        if (role[0] == 'B' && i >= 1 && i <= kDeletedByWriterB) {
            failures += DeleteProfileByName(role + std::to_string(i - 1)) < 0 ? 1 : 0;
        }
    }
    // _exit flushes no stdio buffers, so messages of the child would be lost without this.
    std::fflush(nullptr);
    // The parent sees only this status: 0 when every store and every deletion returned a number.
    _exit(failures == 0 ? 0 : 1);
}();

// Lists the names as a reader's walk meets them. A value that exists but is no whole record shows
// as "?", so it still takes its place in the comparison; anything behind a gap is left out.
std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (int number = 0; ProfileExists(number); ++number) {
        const std::optional<ProfileRecord> record = ReadProfileRecord(number);
        names.push_back(record ? ProfileName(*record) : "?");
    }
    return names;
}

using Names = std::vector<std::string>;

TEST_F(ProfileStoreTest, AddingReplacesTheExactNameElseTakesTheFirstMissingNumber) {
    Store(0, MakeRecord("Home"));
    Store(2, MakeRecord("Lab"));  // beyond the gap: never seen, and written over
    // The walk finds Home at 0 and nothing at 1, so Office fills the gap, which makes Lab at 2
    // visible to the next walk.
    EXPECT_EQ(StoreProfileByName(MakeRecord("Office")), 1);
    EXPECT_EQ(StoredNames(), (Names{"Home", "Office", "Lab"}));

    EXPECT_EQ(StoreProfileByName(MakeRecord("Home", "Other")), 0) << "the same name, replaced";
    // The SSID field starts with its length: 5 for "Other" shows that the record's contents were
    // replaced, not just its name matched.
    EXPECT_EQ(le::Load<ULONG>(ReadProfileRecord(0)->data() + profile_offset::ssid), 5u);
    EXPECT_EQ(StoreProfileByName(MakeRecord("home")), 3) << "another letter case is a new name";
    EXPECT_EQ(StoredNames(), (Names{"Home", "Office", "Lab", "home"}));

    // A name longer than the field is kept as its first 63 characters and found again by them.
    const std::string longName(100, 'x');
    // Both calls pass a name already cut to 63 characters by MakeProfileRecord, so the second
    // finds the first one's record and overwrites number 4 instead of adding number 5.
    EXPECT_EQ(StoreProfileByName(MakeProfileRecord(longName, DesiredSettings{})), 4);
    EXPECT_EQ(StoreProfileByName(MakeProfileRecord(longName, DesiredSettings{})), 4);
    EXPECT_EQ(FindProfileByName(std::string(63, 'x')), 4);
}

TEST_F(ProfileStoreTest, DeletingMovesTheLaterProfilesDownAsTheyAreStored) {
    for (const char* name : {"P0", "P1", "P2", "P3"}) {
        ASSERT_GE(StoreProfileByName(MakeRecord(name)), 0);
    }
    // P2 moves from 2 to 1 and P3 from 3 to 2, which leaves number 3 missing.
    EXPECT_EQ(DeleteProfileByName("P1"), 1);
    EXPECT_EQ(StoredNames(), (Names{"P0", "P2", "P3"}));
    EXPECT_FALSE(ProfileExists(3));
    EXPECT_EQ(*ReadProfileRecord(1), MakeRecord("P2"));
    EXPECT_EQ(DeleteProfileByName("p0"), -1) << "names compare exactly";
    EXPECT_EQ(DeleteProfileByName("Gone"), -1);
    EXPECT_EQ(StoredNames(), (Names{"P0", "P2", "P3"}));

    // A value that is no whole record (not ours) moves down with its bytes, so no gap opens.
    const BYTE shortValue[10] = {1, 2, 3};
    Store(3, shortValue, sizeof shortValue);
    Store(4, MakeRecord("P4"));
    // Before this call the numbers 0 to 4 hold P0, P2, P3, the short value and P4. P3 goes to 1,
    // the short value to 2 and P4 to 3, so profile2 must now be 10 bytes long.
    EXPECT_EQ(DeleteProfileByName("P2"), 1);
    EXPECT_EQ(StoredNames(), (Names{"P0", "P3", "?", "P4"}));
    DWORD size = 0;
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\profile2")
                    .Exists(nullptr, &size));
    EXPECT_EQ(size, sizeof shortValue);

    Store(6, MakeRecord("Beyond"));
    // Numbers 0 to 3 are deleted, the short value counted among them; 4 is missing, so the walk
    // never gets to 6.
    EXPECT_EQ(DeleteAllProfileRecords(), 4);
    EXPECT_EQ(StoredNames(), Names{});
    EXPECT_TRUE(ProfileExists(6)) << "the walk stops at the first missing number";
}

TEST_F(ProfileStoreTest, ARegistryKeyWithHundredsOfProfilesIsWalkedWhole) {
    for (int number = 0; number < 300; ++number) {
        Store(number, MakeRecord("N" + std::to_string(number)));
    }
    EXPECT_EQ(FindProfileByName("N299"), 299);
    // Numbers 0 to 299 are taken, so New gets 300. Deleting N0 then moves 300 values down by one
    // and New ends at 299.
    EXPECT_EQ(StoreProfileByName(MakeRecord("New")), 300);
    EXPECT_EQ(DeleteProfileByName("N0"), 0);
    EXPECT_EQ(FindProfileByName("New"), 299);
    EXPECT_FALSE(ProfileExists(300));
}

// SaveCurrentAsProfile stores CurrentSlot's settings under their SSID and makes it the default.
class SaveCurrentTest : public ProfileStoreTest {
  protected:
    void SetUp() override {
        ProfileStoreTest::SetUp();
        // The function under test reads the global CurrentSlot, so the test's slot stands in for
        // it; TearDown puts the earlier pointer back so that later tests don't meet this one.
        previous = CurrentSlot.exchange(&slot);
        adapter = slot.state.boundInfo.name;
    }
    void TearDown() override {
        CurrentSlot.store(previous);
        ProfileStoreTest::TearDown();
    }
    // The length is set apart from the text so that a case can claim more bytes than the field
    // has, such as 33.
    void SetSsid(const std::string& text, ULONG length) {
        slot.state.desired.desiredSsid = Ssid(text);
        slot.state.desired.desiredSsid.SsidLength = length;
    }
    AdapterSlot* previous = nullptr;
    std::string adapter;
};

TEST_F(SaveCurrentTest, AnAppliedProfileIsSavedAgainUnderItsSsidAndBecomesTheDefault) {
    // "Office" holds the network abc; loading it and applying saves a profile named abc.
    Store(0, MakeRecord("Office", "abc"));
    LoadProfileIntoSlot(slot, *ReadProfileRecord(0));
    SaveCurrentAsProfile();
    // The new profile is named after the SSID, not after the profile the settings were loaded
    // from, so Office stays as it was and abc takes number 1.
    EXPECT_EQ(StoredNames(), (Names{"Office", "abc"}));
    EXPECT_EQ(ReadDefaultProfileName(adapter.c_str()), "abc");
    EXPECT_EQ(FindDefaultProfile(adapter.c_str()), 1);
    ProfileRecord expected = MakeRecord("abc", "abc");
    // Bytes 105 to 107 are the gap between txPower at 104 and fragThreshold at 108. No setting
    // holds them, so loading drops them and saving writes zeros.
    std::fill_n(expected.data() + 105, 3, 0);  // the unused bytes we write
    EXPECT_EQ(*ReadProfileRecord(1), expected) << "the same settings, the key texts keyed alike";

    // Applying abc again rewrites it in place.
    slot.state.desired.desiredChannel = 6;
    SaveCurrentAsProfile();
    EXPECT_EQ(StoredNames(), (Names{"Office", "abc"}));
    EXPECT_EQ(ReadProfileRecord(1)->at(profile_offset::channel), 6);
}

TEST_F(SaveCurrentTest, OnlyAnSsidOfOneToThirtyTwoBytesIsSaved) {
    // A default set beforehand shows whether a refused save left it alone.
    WriteDefaultProfileName(adapter.c_str(), "Before");
    struct Case {
        const char* what;
        std::string text;
        ULONG length;
        const char* savedName;  // nullptr: nothing saved, the default unchanged
    };
    const std::string longest(32, 'S');
    // The refused cases must stay first: they expect an empty list and the default "Before", and
    // the first saved case changes both for good.
    const Case cases[] = {
        {"empty", "", 0, nullptr},
        {"longer than the field", longest, 33, nullptr},
        {"a zero where the text starts", std::string("\0x", 2), 2, nullptr},
        {"ANY", "ANY", 3, "ANY"},
        {"32 characters", longest, 32, longest.c_str()},
        {"text ends at a zero", std::string("ab\0cd", 5), 5, "ab"},
    };
    for (const Case& c : cases) {
        SetSsid(c.text, c.length);
        SaveCurrentAsProfile();
        if (c.savedName == nullptr) {
            EXPECT_EQ(ReadDefaultProfileName(adapter.c_str()), "Before") << c.what;
            EXPECT_EQ(StoredNames(), Names{}) << c.what;
        } else {
            EXPECT_EQ(ReadDefaultProfileName(adapter.c_str()), c.savedName) << c.what;
            EXPECT_GE(FindProfileByName(c.savedName), 0) << c.what;
        }
    }
    // The case before saved the five bytes "ab", 0, "cd" under the name "ab". This two-byte SSID
    // gives the same name, so it replaces that profile and the list stays at three.
    SetSsid("ab", 2);
    SaveCurrentAsProfile();
    EXPECT_EQ(StoredNames(), (Names{"ANY", longest, "ab"})) << "a zero-cut name is found again";
}

TEST_F(ProfileStoreTest, TwoProcessesWritingTheListAtOnceLoseNothingAndLeaveNoGap) {
    const std::string db = RegistryGetDatabasePath();
    std::vector<pid_t> children;
    for (const char* role : {"A", "B"}) {
        const std::string roleSetting = std::string("PROFILE_TEST_ROLE=") + role;
        const std::string dbSetting = "PROFILE_TEST_DB=" + db;
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // Only pointers are gathered here; the two setting strings have to live until
            // posix_spawn has returned.
            environment.push_back(*entry);
        }
        environment.push_back(const_cast<char*>(roleSetting.c_str()));
        environment.push_back(const_cast<char*>(dbSetting.c_str()));
        environment.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        pid_t pid = 0;
        // Both children are started before either is waited for, so that their writes can overlap.
        ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, environment.data()), 0);
        children.push_back(pid);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const Names stored = StoredNames();
    std::set<std::string> expected;
    for (int i = 0; i < kProfilesPerWriter; ++i) {
        expected.insert("A" + std::to_string(i));
        if (i >= kDeletedByWriterB) {
            expected.insert("B" + std::to_string(i));
        }
    }
    // Compared as sets, because the order depends on how the two processes interleave. The walk
    // behind `stored` ends at a gap, so a gap would show here as missing names.
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), expected);
    EXPECT_EQ(stored.size(), expected.size()) << "no name twice";
    // 70 names fill the numbers 0 to 69, so number 70 must be missing.
    EXPECT_FALSE(ProfileExists(static_cast<int>(expected.size()))) << "nothing beyond a gap";
}

}  // namespace
