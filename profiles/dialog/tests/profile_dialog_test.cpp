// The profile dialog run modally on a user-interface thread of the manual clock, over a registry
// file of the test's own and the first adapter slot, driven through the automation as a person
// or `simhost ui` would: the grid's rows, choosing a row, the buttons, the boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "adapter_slot.h"
#include "afx/controls/automation.h"
#include "afx/controls/control_input.h"
#include "afx/controls/message_box.h"
#include "profile_dialog.h"
#include "profile_list.h"
#include "profile_store.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"
#include "registry_value_path.h"
#include "slot_host.h"
#include "win32/clock.h"
#include "win32/le.h"
#include "win32/tests/thread_helpers.h"
#include "win32/version.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Posts = std::vector<std::pair<WPARAM, LPARAM>>;

// Names the slot's binding and so keys the default profile name that the tests read and write.
constexpr const char* kAdapter = "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}";

// Bytes after the text stay zero, which lets a test read a short SSID back as a C string. The
// length is the text's full size although at most 32 bytes are copied.
NDIS_802_11_SSID Ssid(const std::string& text) {
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = static_cast<ULONG>(text.size());
    std::memcpy(ssid.Ssid, text.data(), std::min<size_t>(text.size(), 32));
    return ssid;
}

// The defaults make an ordinary row: HomeNet, Infrastructure, Open, WEP Disabled. A test names
// just the fields it wants different.
struct Fields {
    std::string ssid = "HomeNet";
    BYTE mode = 1;
    ULONG authMode = 0;
    ULONG wepStatus = 1;
    BYTE channel = 0;
};

// Goes through MakeProfileRecord as OnAdd does, so the stored layout is the dialog's own. The key
// text is there for the apply test, which expects it back in the slot unchanged.
ProfileRecord Record(const std::string& name, const Fields& fields = {}) {
    DesiredSettings desired;
    desired.desiredSsid = Ssid(fields.ssid);
    desired.desiredMode = fields.mode;
    desired.authMode = fields.authMode;
    desired.wepStatus = fields.wepStatus;
    desired.desiredChannel = fields.channel;
    std::strcpy(desired.keyText[1], "abcde");
    return MakeProfileRecord(name, desired);
}

// The computer's answer the slot table asks for its clock tick (a millisecond), so the test
// needs no simulated computer.
class FixedVersion : public win32::VersionSource {
  public:
    std::optional<win32::SystemVersion> Version(DWORD*) override {
        win32::SystemVersion version;
        version.platformId = 2;
        version.major = 5;
        version.minor = 1;
        // Counted in units of 100 nanoseconds: 10000 of them make the one millisecond.
        version.timeIncrement = 10000;
        return version;
    }
};

// The form view's stand-in: records the WM_ADAPTER_NOTIFY posts it gets.
std::mutex postsMutex;
// Filled on the dialog's thread and read on the test's, so both sides take postsMutex.
Posts posts;
LRESULT RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ADAPTER_NOTIFY) {
        std::lock_guard<std::mutex> lock(postsMutex);
        posts.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each test stores its records, calls Open, drives the controls from the test thread, and lets the
// manual clock run until idle before it looks at results. A test that ends the dialog itself calls
// Close; otherwise TearDown ends it.
class ProfileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/profile_dialog_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        // Set before anything touches the registry, so each test starts with an empty store in its
        // own directory.
        ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
        module = win32::RegisterResourceBundle(RavlanResources());
        AfxSetResourceHandle(module);
        // Must precede InitializeAdapterSlots, which asks this source for the clock tick.
        win32::SetVersionSource(std::make_shared<FixedVersion>());
        InitializeAdapterSlots();
        AdapterSlot& slot = AdapterSlots[0];
        slot.state.open = 1;
        slot.state.handle = 4;
        std::strcpy(slot.state.boundInfo.name, kAdapter);
        slot.state.desired.desiredSsid = Ssid("HomeNet");
        // A marker value: the apply test checks that loading a profile leaves the zone as it was.
        slot.state.desired.desiredZone = 42;
        CurrentSlot.store(&slot);
        // The flag and the posts are globals that outlive a test, so both are reset here.
        ReloadDefaultProfileFlag.store(0);
        std::lock_guard<std::mutex> lock(postsMutex);
        posts.clear();
    }
    void TearDown() override {
        // Still set when the test did not call Close. The window may be gone already, so Escape is
        // sent just to a live one.
        if (thread != nullptr) {
            if (IsWindow(window)) {
                afx::PressKey(window, VK_ESCAPE);
            }
            clock->RunUntilIdle();
            // The thread has to end before the slot locks, resources and registry path it uses are
            // taken away below.
            win32::testing::Join(thread);
        }
        DeleteAdapterSlotLocks();
        win32::SetVersionSource(nullptr);
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        RegistrySetDatabasePath(nullptr);
        // The dialog thread's registry connection may still be closing its files.
        std::error_code error;
        // remove_all reports failure as -1, so up to three attempts are made; a directory that
        // still remains does not fail the test.
        for (int attempt = 0; attempt < 3 && std::filesystem::remove_all(directory, error) ==
                                                 static_cast<std::uintmax_t>(-1);
             ++attempt) {
        }
    }

    // Opens the dialog on its own user-interface thread, as the main frame's command does.
    void Open() {
        thread = win32::testing::StartThread([this] {
            // A window class can be registered once per process, while every test starts a new
            // thread, hence the static.
            static const bool registered = [] {
                WNDCLASSA windowClass{};
                windowClass.lpfnWndProc = &RecorderProc;
                windowClass.lpszClassName = "ProfileDialogTestView";
                return RegisterClassA(&windowClass) != 0;
            }();
            (void)registered;
            // Created on the dialog's thread, so the dialog's posts land in that thread's queue
            // and its modal loop dispatches them.
            const HWND view = CreateWindowExA(0, "ProfileDialogTestView", "", WS_POPUP, 0, 0, 10,
                                              10, nullptr, nullptr, nullptr, nullptr);
            {
                CProfileDialog dialog(view);
                // The inner scope destroys the dialog object while the view still exists.
                result = static_cast<int>(dialog.DoModal());
            }
            // The posts of the dialog's last moments reach the view as the program's loop would.
            MSG message;
            // OnDestroy posts as the dialog goes, so its message may still be queued when DoModal
            // returns; without this loop the recorder would miss it.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&message);
            }
            DestroyWindow(view);
        });
        // Idle means the dialog is up and waiting for input; only then can its window be found by
        // title.
        ASSERT_TRUE(clock->RunUntilIdle());
        window = FindWindowA(nullptr, "Profile");
        ASSERT_NE(window, nullptr);
    }
    void Close() {
        // Call this only after something has ended the dialog, or the join has no end to wait for.
        // Clearing the handle keeps TearDown from joining again.
        ASSERT_TRUE(clock->RunUntilIdle());
        win32::testing::Join(thread);
        thread = nullptr;
    }

    HWND Control(int id) const { return afx::FindControl(window, id); }
    Rows GridRows() const { return afx::DescribeWindow(Control(IDC_PROFILE_GRID)).items; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const Rows rows = GridRows();
        // Row 0 is the header, so the names start at row 1.
        for (size_t row = 1; row < rows.size(); ++row) {
            names.push_back(rows[row][0]);
        }
        return names;
    }
    bool AutoConnectBox() const {
        return afx::DescribeWindow(Control(IDC_PROFILE_AUTO_CONNECT)).checked == BST_CHECKED;
    }
    // Clicks a button whose handler may open a modal window, and lets it run.
    void Press(int id) {
        // Posted rather than sent: a handler that opens a modal dialog would not return to a
        // sender until that dialog closed, and the test could not answer it.
        PostMessageA(Control(id), afx::AFXM_INPUT_CLICK, 0, 0);
        ASSERT_TRUE(clock->RunUntilIdle());
    }
    // Answers the profile name dialog with `name` (or cancels it).
    void AnswerName(const std::string* name, std::string* suggested = nullptr) {
        // Expects the name dialog to be open already, after a Press. The suggestion is read before
        // the text is replaced, and a null name presses Cancel.
        const HWND nameDialog = FindWindowA(nullptr, "Profile Name");
        ASSERT_NE(nameDialog, nullptr);
        const HWND edit = afx::FindControl(nameDialog, IDC_PROFILE_NAME);
        if (suggested != nullptr) {
            *suggested = afx::DescribeWindow(edit).text;
        }
        if (name != nullptr) {
            ASSERT_TRUE(afx::SetControlText(edit, *name));
        }
        ASSERT_TRUE(afx::ClickControl(afx::FindControl(nameDialog, name ? IDOK : IDCANCEL)));
        ASSERT_TRUE(clock->RunUntilIdle());
    }
    static Posts Posted() {
        // Hands back a copy, so the caller compares it without holding the lock.
        std::lock_guard<std::mutex> lock(postsMutex);
        return posts;
    }
    static void Store(int number, const ProfileRecord& record) {
        ASSERT_TRUE(WriteProfileRecord(number, record));
    }

    // Declared first and so destroyed last, after the other members that may depend on the
    // simulated time.
    win32::ManualClockScope clock;
    std::string directory;
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    HWND window = nullptr;
    // Written on the dialog's thread and read on the test's.
    std::atomic<int> result{0};
    // The boxes shown, answered by `answer`.
    std::vector<std::string> boxes;
    int answer = IDOK;
    // Declared after boxes and answer, which its lambda uses, so it is installed once they exist
    // and removed before they go.
    afx::MessageBoxHookScope hook{[this](const afx::MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return answer;
    }};
};

// Numbers 0 to 5 are stored and 6 is not, so six data rows are expected and profile 7 stays out of
// the list.
TEST_F(ProfileDialogTest, OpeningListsEveryStoredProfileWithItsDefaultMarkAndTheSwitch) {
    Store(0, Record("Home"));
    Store(1, Record("Lab", {.ssid = "Lab5", .mode = 3, .authMode = 1, .wepStatus = 0}));
    Store(2, Record("Adhoc", {.ssid = "party", .mode = 0}));
    // Damaged records: values beyond the known ones, an SSID length beyond its field, a value
    // that is no whole record; none may stop the list or read past a field.
    ProfileRecord damaged = Record("Odd", {.mode = 7, .authMode = 2, .wepStatus = 5});
    // 40 is beyond the 32-byte field, so the row shows an empty SSID.
    le::Store<ULONG>(damaged.data() + profile_offset::ssid, 40);
    std::memset(damaged.data() + profile_offset::keySizeChoice, 0xFF, 4);
    Store(3, damaged);
    // Too short for a record, so number 4 still takes row 5 but with empty texts, and number 5
    // keeps row 6.
    const BYTE shortValue[100] = {'x'};
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\profile4")
                    .Write(REG_BINARY, shortValue, sizeof shortValue));
    ProfileRecord noZero = Record("");
    // Fills the 64 name bytes without an ending zero; the list shows 63 of them.
    std::memset(noZero.data(), 'n', 64);
    Store(5, noZero);
    Store(7, Record("Beyond the gap"));
    WriteDefaultProfileName(kAdapter, "Lab");
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\AutoConnect")
                    .WriteDword(0x101));
    Open();

    const std::string n63(63, 'n');
    EXPECT_EQ(GridRows(),
              (Rows{{"Profile Name", "Default", "    SSID    ", " OP Mode ", " Authentication ",
                     "  Encryption  "},
                    {"Home", "  ", "HomeNet", " Infrastructure", " Open", " WEP Disabled"},
                    {"Lab", "      O", "Lab5", " AP", " Shared", " WEP Enabled"},
                    {"Adhoc", "  ", "party", " AdHoc", " Open", " WEP Disabled"},
                    {"Odd", "  ", "", " Unknown", " Unknown", " Unknown"},
                    {"", "", "", "", "", ""},
                    {n63, "  ", "HomeNet", " Infrastructure", " Open", " WEP Disabled"}}));
    EXPECT_TRUE(AutoConnectBox()) << "0x101 reads as on";
    EXPECT_FALSE(afx::DescribeWindow(Control(IDC_PROFILE_SELECT)).visible);
}

// The three parts build on one another: a new name, an existing name answered with No and then
// Yes, and names that must not raise the box.
TEST_F(ProfileDialogTest, AddSuggestsTheSsidAsksBeforeOverwritingAndMakesTheProfileTheDefault) {
    Store(0, Record("Home"));
    Open();
    std::string suggested;
    const std::string office = "Office";
    Press(IDC_PROFILE_ADD);
    AnswerName(&office, &suggested);
    EXPECT_EQ(suggested, "HomeNet");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Office"}));
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "Office");
    EXPECT_EQ(GridRows()[2][1], "      O");

    // An existing name: No changes nothing, Yes rewrites the same number.
    AdapterSlots[0].state.desired.desiredChannel = 9;
    const std::string home = "Home";
    answer = IDNO;
    Press(IDC_PROFILE_ADD);
    AnswerName(&home, &suggested);
    // The SSID is suggested again although Office was typed last: a suggestion with text replaces
    // the remembered name.
    EXPECT_EQ(suggested, "HomeNet");
    EXPECT_EQ(boxes, std::vector<std::string>{"The profile existed, overwrite it?"});
    // The record was stored with channel 0 and the slot now has 9, so 0 shows that No left the
    // record alone.
    EXPECT_EQ(ReadProfileRecord(0)->at(profile_offset::channel), 0);
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "Office");
    answer = IDYES;
    Press(IDC_PROFILE_ADD);
    AnswerName(&home);
    // Yes rewrote number 0 in place, which is why the order of names below is unchanged.
    EXPECT_EQ(ReadProfileRecord(0)->at(profile_offset::channel), 9);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Office"}));
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "Home");

    // "home" is another name; an empty SSID suggests ANY; a cancelled or empty name adds nothing.
    AdapterSlots[0].state.desired.desiredSsid = Ssid("");
    const std::string lower = "home";
    Press(IDC_PROFILE_ADD);
    AnswerName(&lower, &suggested);
    EXPECT_EQ(suggested, "ANY");
    Press(IDC_PROFILE_ADD);
    AnswerName(nullptr);
    const std::string empty;
    Press(IDC_PROFILE_ADD);
    AnswerName(&empty);
    // Names are compared with their case, so home went to number 2 as a third profile.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Office", "home"}));
    // One box for No and one for Yes; home, the cancelled dialog and the empty name raised none.
    EXPECT_EQ(boxes.size(), 2u);
}

// Row r shows number r - 1, so deleting B on row 2 removes number 1 and moves C from number 2 to
// 1.
TEST_F(ProfileDialogTest, DeleteRemovesTheChosenRowAndClosesTheNumberingUp) {
    Store(0, Record("A"));
    Store(1, Record("B"));
    Store(2, Record("C"));
    WriteDefaultProfileName(kAdapter, "C");
    WriteAutoConnect(1);
    Open();
    Press(IDC_PROFILE_DELETE);  // nothing chosen: nothing happens
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));

    // The text view chooses a row with the arrows.
    const HWND grid = Control(IDC_PROFILE_GRID);
    ASSERT_TRUE(afx::SelectItem(grid, 1));
    // From row 1 the arrow moves the focus to row 2, and SelectedName reads the focused row.
    ASSERT_TRUE(afx::PressKey(grid, VK_DOWN));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(afx::DescribeWindow(grid).focusItem, 2);
    Press(IDC_PROFILE_DELETE);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    // C was moved down, not copied, so its old number must be free.
    EXPECT_FALSE(ProfileExists(2));
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "C") << "another profile: the default stays";
    EXPECT_EQ(ReadAutoConnect(), 1);
    EXPECT_TRUE(AutoConnectBox());

    // Deleting the default clears the mark, the name, AutoConnect and the box.
    ASSERT_TRUE(afx::SelectItem(grid, 2));
    // C now stands on row 2 and is the default, so this deletion takes the other branch of
    // OnDelete.
    Press(IDC_PROFILE_DELETE);
    // The header and A remain.
    EXPECT_EQ(GridRows().size(), 2u);
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "");
    EXPECT_EQ(ReadAutoConnect(), 0);
    EXPECT_FALSE(AutoConnectBox());
    // Neither deletion asks for confirmation.
    EXPECT_TRUE(boxes.empty());
}

// No default is set here, which shows that OnDeleteAll switches auto-connect off in any case,
// whereas OnDelete does so just for the default.
TEST_F(ProfileDialogTest, DeleteAllEmptiesTheStoreAndSwitchesAutoConnectOff) {
    for (int number = 0; number < 4; ++number) {
        Store(number, Record("P" + std::to_string(number)));
    }
    WriteAutoConnect(1);
    Open();
    Press(IDC_PROFILE_DELETE_ALL);
    EXPECT_EQ(GridRows().size(), 1u) << "the header row stays";
    EXPECT_FALSE(ProfileExists(0));
    EXPECT_EQ(ReadAutoConnect(), 0) << "also without a default";
    EXPECT_FALSE(AutoConnectBox());
    // OnDeleteAll skips the write when there is no default, so the adapter gets no entry in the
    // registry.
    EXPECT_FALSE(RegistryValuePath(HKEY_LOCAL_MACHINE,
                                   std::string("Software\\Halvo\\Ravlan\\Device\\") + kAdapter)
                     .Exists());
}

TEST_F(ProfileDialogTest, ApplyProfileLoadsTheSlotAndHasTheConfigPageApplyIt) {
    Store(0, Record("Home"));
    Store(1, Record("Office", {.ssid = "abc", .channel = 6}));
    Open();
    // Nothing is chosen yet, so OnOK warns and returns before it writes or posts.
    Press(IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{"You must select a profile in Profile List!"});
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(Posted().empty());

    ASSERT_TRUE(afx::SelectItem(Control(IDC_PROFILE_GRID), 2));
    Press(IDOK);
    // Waits for the thread, so the post from OnDestroy has reached the recorder before the posts
    // are compared.
    Close();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "Office");
    const DesiredSettings& desired = AdapterSlots[0].state.desired;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(desired.desiredSsid.Ssid)), "abc");
    EXPECT_EQ(desired.desiredChannel, 6);
    // The key text survives the way into the record and back out into the slot.
    EXPECT_STREQ(desired.keyText[1], "abcde");
    EXPECT_EQ(desired.desiredZone, 42);
    // Reload, apply, and the close's reload after them.
    EXPECT_EQ(Posted(), (Posts{{0, 0}, {0, 1}, {0, 0}}));
}

// The store changes behind an open listing, so the focused row names a profile that no longer
// exists.
TEST_F(ProfileDialogTest, AProfileGoneSinceTheListingLoadsNothingAndTheDialogStays) {
    Store(0, Record("Home"));
    Open();
    ASSERT_TRUE(afx::SelectItem(Control(IDC_PROFILE_GRID), 1));
    DeleteProfileByName("Home");  // another program
    Press(IDOK);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "Home") << "already rewritten, as the store says";
    EXPECT_EQ(AdapterSlots[0].state.desired.desiredChannel, 0);
    // OnOK returned before its posts, and the dialog was not destroyed, so OnDestroy has not
    // posted either.
    EXPECT_TRUE(Posted().empty());
    // OnOK lists again before it looks the profile up, so the stale row is gone.
    EXPECT_EQ(GridRows().size(), 1u);
}

TEST_F(ProfileDialogTest, TheAutoConnectSwitchNeedsADefaultProfile) {
    WriteAutoConnect(1);  // left by someone, without a default
    Open();
    ASSERT_TRUE(AutoConnectBox());
    // Switching off is refused as well while there is no default: the box ends up clear, but the
    // stored 1 stays.
    ASSERT_TRUE(afx::CheckControl(Control(IDC_PROFILE_AUTO_CONNECT), false));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(boxes,
              std::vector<std::string>{"You must select a profile as Default Profile first!"});
    EXPECT_EQ(ReadAutoConnect(), 1) << "unchanged";
    EXPECT_FALSE(AutoConnectBox());
    EXPECT_EQ(ReloadDefaultProfileFlag.load(), 0u);

    // A default that names no profile is no default either.
    WriteDefaultProfileName(kAdapter, "Nowhere");
    ASSERT_TRUE(afx::CheckControl(Control(IDC_PROFILE_AUTO_CONNECT), true));
    ASSERT_TRUE(clock->RunUntilIdle());
    // FindDefaultProfile needs a stored record of that name, not just a name, so the warning comes
    // a second time.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(AutoConnectBox());

    // Stored while the dialog is open and not listed again; OnAutoConnect asks the store rather
    // than the grid, so this is enough.
    Store(0, Record("Nowhere"));
    ASSERT_TRUE(afx::CheckControl(Control(IDC_PROFILE_AUTO_CONNECT), true));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ReadAutoConnect(), 1);
    // Set when the switch goes on; OnAutoConnect does not touch the flag when it goes off.
    EXPECT_EQ(ReloadDefaultProfileFlag.load(), 1u);
    ASSERT_TRUE(afx::CheckControl(Control(IDC_PROFILE_AUTO_CONNECT), false));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(ReadAutoConnect(), 0);
}

TEST_F(ProfileDialogTest, ClosingWithoutApplyingHasTheConfigPageReload) {
    Open();
    ASSERT_TRUE(afx::PressKey(window, VK_ESCAPE));
    Close();
    EXPECT_EQ(result, IDCANCEL);
    // Escape skips OnOK, so the one post is the reload from OnDestroy.
    EXPECT_EQ(Posted(), (Posts{{0, 0}}));
}

// Numbers 0 to 299 fill rows 1 to 300, which with the header makes 301 rows, and the last row is
// N299.
TEST_F(ProfileDialogTest, HundredsOfProfilesAreListedAndTheLastCanBeApplied) {
    for (int number = 0; number < 300; ++number) {
        Store(number, Record("N" + std::to_string(number)));
    }
    Open();
    ASSERT_EQ(GridRows().size(), 301u);
    EXPECT_EQ(GridRows()[300][0], "N299");
    ASSERT_TRUE(afx::SelectItem(Control(IDC_PROFILE_GRID), 300));
    Press(IDOK);
    Close();
    EXPECT_EQ(ReadDefaultProfileName(kAdapter), "N299");
    // Two posts from OnOK and one from OnDestroy.
    EXPECT_EQ(Posted().size(), 3u);
}

}  // namespace
