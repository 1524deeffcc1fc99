// The profile dialog (141) and its add dialog (146) run modally on a user-interface thread of the
// manual clock over the test's own store, driven through the automation as a person or
// `simhost ui` would: the rows, choosing one, the buttons, what is written back on closing and
// what "Apply Profile" puts into the current slot.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/control_input.h"
#include "ce_profile_dlg.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"
#include "store_fixture.h"
#include "win32/clock.h"
#include "win32/tests/thread_helpers.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs the modal dialog on a second thread while the test thread presses its controls, then
// compares the list rows, the current slot and the registry with what is expected. A test seeds
// the store, calls Open, presses buttons and ends with Closed, which joins the thread so that the
// result and the stored values are final. After each posted click the manual clock runs until
// idle, so the handlers have done their work before anything is examined.
class CeProfileDialogTest : public CeStoreFixture {
  protected:
    void SetUp() override {
        CeStoreFixture::SetUp();
        module = win32::RegisterResourceBundle(RavlanCeResources());
        AfxSetResourceHandle(module);
    }
    void TearDown() override {
        // A thread still set here means the test ended before Closed, for example at a failed
        // assertion. Escape ends the modal loop, without which Join would wait for a thread that
        // stays in DoModal; the resources are released only after that.
        if (thread != nullptr) {
            if (IsWindow(window)) {
                afx::PressKey(window, VK_ESCAPE);
            }
            clock->RunUntilIdle();
            win32::testing::Join(thread);
        }
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        CeStoreFixture::TearDown();
    }

    void Profile(int number, const std::string& ssid, int mode, int encryption, int auth) {
        const std::string section = "PROFILE" + std::to_string(number);
        WriteText(section.c_str(), "SSID", ssid);
        WriteDword(section.c_str(), "NET_TYPE", static_cast<DWORD>(mode));
        WriteDword(section.c_str(), "ENCRY_MODE", static_cast<DWORD>(encryption));
        WriteDword(section.c_str(), "AUTH_MODE", static_cast<DWORD>(auth));
    }
    void Manager(int count, int defaultIndex, int autoConnect = 0) {
        WriteDword("PROFILE_MANAGER", "PROFILE_COUNT", static_cast<DWORD>(count));
        WriteDword("PROFILE_MANAGER", "PROFILE_DEFAULT", static_cast<DWORD>(defaultIndex));
        WriteDword("PROFILE_MANAGER", "PROFILE_DEFAULT_USED", static_cast<DWORD>(autoConnect));
    }

    void Open() {
        // DoModal does not return until the dialog closes, so it needs a thread of its own. The
        // result is written there and read by the test thread, hence the atomic.
        thread = win32::testing::StartThread([this] {
            CeProfileDlg dialog;
            result = static_cast<int>(dialog.DoModal());
        });
        // Once the clock is idle the dialog is up and waiting for input, so the window can be
        // found by its title.
        ASSERT_TRUE(clock->RunUntilIdle());
        window = FindWindowA(nullptr, "Profile Setting");
        ASSERT_NE(window, nullptr);
    }
    // Call it only after a press that closes the dialog. Clearing the thread tells TearDown that
    // nothing is left to close and lets the same test call Open again.
    void Closed() {
        ASSERT_TRUE(clock->RunUntilIdle());
        win32::testing::Join(thread);
        thread = nullptr;
    }
    HWND Control(int id) const { return afx::FindControl(window, id); }
    Rows ListRows() const { return afx::DescribeWindow(Control(IDC_PROFILE_LIST)).items; }
    // Clicks a button whose handler may open a modal window, and lets it run.
    void Press(HWND dialog, int id) {
        // Posted, not sent: a handler that opens another modal dialog does not return until that
        // one closes, and a sent message would hold up the test thread for as long.
        PostMessageA(afx::FindControl(dialog, id), afx::AFXM_INPUT_CLICK, 0, 0);
        ASSERT_TRUE(clock->RunUntilIdle());
    }
    void Choose(int row) { ASSERT_TRUE(afx::ClickControl(Control(IDC_PROFILE_LIST), row)); }
    // A value that is not there reads as 0 as well, since Dword then copies nothing over its zero.
    static DWORD Stored(const char* section, const char* name) {
        return ReadStored(section, name).Dword();
    }
    static std::string StoredText(const char* section, const char* name) {
        const StoredValue value = ReadStored(section, name);
        // Going through c_str ends the text at its first NUL and so drops the terminator stored
        // with it: the two bytes of "B" and its NUL give "B".
        return std::string(value.data.begin(), value.data.end()).c_str();
    }

    win32::ManualClockScope clock;
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    HWND window = nullptr;
    std::atomic<int> result{0};
};

TEST_F(CeProfileDialogTest, AnEmptyStoreShowsNoRowsAndClosingWritesAnEmptyList) {
    Open();
    const afx::ControlSnapshot list = afx::DescribeWindow(Control(IDC_PROFILE_LIST));
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(list.columns, (std::vector<std::string>{"Default", "SSID", "Network Type",
                                                      "Encryption", "Authentication"}));
    // The first column is taken as a tenth of the list's width and the second as three tenths. A
    // first column of 30 gives w = 300 and an expected 90; the tolerance of 10 absorbs what the
    // integer division cut off.
    const int w = list.columnWidths[0] * 10;
    EXPECT_NEAR(list.columnWidths[1], w / 10 + w / 5, 10);
    EXPECT_EQ(afx::DescribeWindow(Control(IDC_PROFILE_AUTO_CONNECT)).checked, BST_UNCHECKED);
    Press(window, IDCANCEL);
    Closed();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_COUNT"), 0u);
    EXPECT_EQ(ReadStored("PROFILE_MANAGER", "PROFILE_DEFAULT").type, static_cast<DWORD>(REG_DWORD));
    // No default is stored as -1, which reads back unsigned as 0xFFFFFFFF.
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT"), 0xFFFFFFFFu);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT_USED"), 0u);
}

TEST_F(CeProfileDialogTest, AnAccessPointProfileIsListedAppliedAndWrittenBackAsApMode) {
    // The numbers are network type, encryption and authentication: 1, 1, 0 is listed as
    // Infrastructure, None, Open and 0, 0, 2 as Ad Hoc, WEP, Auto.
    Profile(0, "Home", 1, 1, 0);
    Profile(1, "Relay", 3, 0, 1);  // saved while the slot was an access point
    Profile(2, "Party", 0, 0, 2);
    Manager(3, 1, 1);
    CeAdapterSlot& slot = *CurrentCeSlot;
    // Power save, channel and key get values of their own first, so that an apply which touched
    // them would show below.
    slot.powerSaveMode = 2;
    slot.channel = 11;
    SetKey(slot, 0, u"abcde", 0);
    Open();
    EXPECT_EQ(ListRows(), (Rows{{"  ", "Home", "Infrastructure", "None", "Open"},
                                {" *", "Relay", "AP Mode", "WEP", "Shared Key"},
                                {"  ", "Party", "Ad Hoc", "WEP", "Auto"}}));
    EXPECT_EQ(afx::DescribeWindow(Control(IDC_PROFILE_AUTO_CONNECT)).checked, BST_CHECKED);
    // The choice is needed although row 1 is already the default: without a chosen row, Apply
    // Profile leaves the slot alone.
    Choose(1);
    Press(window, IDOK);
    Closed();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(SlotSsid(slot), "Relay");
    EXPECT_EQ(slot.operationMode, 2) << "no operation mode to send";
    EXPECT_EQ(slot.encryptionStatus, 0u);
    EXPECT_EQ(slot.authenticationMode, 1u);
    // Network profiles carry no keys, power-save mode or channel.
    EXPECT_EQ(std::u16string(slot.keyTexts[0]), u"abcde");
    EXPECT_EQ(slot.powerSaveMode, 2);
    EXPECT_EQ(slot.channel, 11);
    // The stored 3 was listed as AP Mode and is written back as 2, the same number the slot
    // received.
    EXPECT_EQ(Stored("PROFILE1", "NET_TYPE"), 2u);
    EXPECT_EQ(Stored("PROFILE2", "AUTH_MODE"), 2u);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT"), 1u);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT_USED"), 1u);
}

TEST_F(CeProfileDialogTest, ApplyProfileWithoutAChoiceLeavesTheSlotAsItWas) {
    // Every value of this profile matters less than its SSID: a fresh slot has "ANY", so applying
    // "Home" would change the bytes compared at the end.
    Profile(0, "Home", 0, 0, 1);
    Manager(1, 0);
    CeAdapterSlot& slot = *CurrentCeSlot;
    const CeAdapterSlot before = slot;
    Open();
    Press(window, IDOK);
    Closed();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::memcmp(&before, &slot, sizeof slot), 0);
}

TEST_F(CeProfileDialogTest, DeletingTheDefaultRowMakesRowZeroTheDefaultWithoutItsMark) {
    Profile(0, "A", 1, 1, 0);
    Profile(1, "B", 1, 1, 0);
    Profile(2, "C", 1, 1, 0);
    // The default is row 2, "C", the very row deleted first. The default index then falls to 0,
    // while the rows keep showing no mark.
    Manager(3, 2);
    Open();
    Choose(2);
    Press(window, IDC_PROFILE_DELETE);
    EXPECT_EQ(ListRows(), (Rows{{"  ", "A", "Infrastructure", "None", "Open"},
                                {"  ", "B", "Infrastructure", "None", "Open"}}))
        << "the mark is not redrawn";
    // Now row 0 goes while it is the default. "B" moves up to row 0 and the index stays 0, so
    // closing stores one profile, with "B" renumbered to PROFILE0.
    Choose(0);
    Press(window, IDC_PROFILE_DELETE);
    Press(window, IDCANCEL);
    Closed();
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_COUNT"), 1u);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT"), 0u);
    EXPECT_EQ(StoredText("PROFILE0", "SSID"), "B");

    // The last row going: the default index is left as it was, and reads as none.
    Open();
    Choose(0);
    Press(window, IDC_PROFILE_DELETE);
    Press(window, IDCANCEL);
    Closed();
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_COUNT"), 0u);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT"), 0u);
    CeProfileStore store;
    // The stored 0 is not below a count of 0, so it names no profile.
    EXPECT_EQ(store.DefaultIndex(store.ProfileCount()), -1);
}

TEST_F(CeProfileDialogTest, AddShowsTheSlotAndAppendsTheEntryMovingTheDefaultMark) {
    Profile(0, "Home", 1, 1, 0);
    Manager(1, 0);
    CeAdapterSlot& slot = *CurrentCeSlot;
    SetSlotSsid(slot, "Bridge");
    // 3 is the access point mode, for which the add dialog has no entry in its network type list.
    slot.operationMode = 3;
    slot.encryptionStatus = 0;
    slot.authenticationMode = 2;
    Open();
    Press(window, IDC_PROFILE_ADD);
    const HWND add = FindWindowA(nullptr, "Add...");
    ASSERT_NE(add, nullptr);
    // Looks the control up and describes it anew at each call, so it shows the state after the
    // latest action.
    auto describe = [&](int id) { return afx::DescribeWindow(afx::FindControl(add, id)); };
    EXPECT_EQ(describe(IDC_PROFILE_ADD_SSID).text, "Bridge");
    // No selection may come as an empty list or as a negative index; the empty case is tested
    // first so that the element is not read from an empty vector.
    EXPECT_TRUE(describe(IDC_PROFILE_ADD_NETWORK_TYPE).selection.empty() ||
                describe(IDC_PROFILE_ADD_NETWORK_TYPE).selection[0] < 0)
        << "an access point shows no network type";
    EXPECT_EQ(describe(IDC_PROFILE_ADD_ENCRYPTION).selection, (std::vector<int>{0}));
    EXPECT_EQ(describe(IDC_PROFILE_ADD_AUTHENTICATION).items,
              (Rows{{"Open System"}, {"Shared Key"}, {"Auto"}}));
    EXPECT_EQ(describe(IDC_PROFILE_ADD_AUTHENTICATION).selection, (std::vector<int>{2}));
    // Changing the encryption refills the authentication list and keeps its position.
    ASSERT_TRUE(afx::SelectItem(afx::FindControl(add, IDC_PROFILE_ADD_ENCRYPTION), 1));
    EXPECT_EQ(describe(IDC_PROFILE_ADD_AUTHENTICATION).selection, (std::vector<int>{2}));
    ASSERT_TRUE(afx::SelectItem(afx::FindControl(add, IDC_PROFILE_ADD_NETWORK_TYPE), 0));
    // 40 characters go in and 32 come out in the row below, the most an SSID holds.
    ASSERT_TRUE(
        afx::SetControlText(afx::FindControl(add, IDC_PROFILE_ADD_SSID), std::string(40, 'x')));
    ASSERT_TRUE(afx::CheckControl(afx::FindControl(add, IDC_PROFILE_ADD_DEFAULT), true));
    Press(add, IDOK);
    // Encryption item 1 is None and network type item 0 is Ad Hoc. The mark has moved from "Home"
    // to the new row, since only one profile can be the default.
    EXPECT_EQ(ListRows(), (Rows{{"  ", "Home", "Infrastructure", "None", "Open"},
                                {" *", std::string(32, 'x'), "Ad Hoc", "None", "Auto"}}));
    Press(window, IDCANCEL);
    Closed();
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_COUNT"), 2u);
    EXPECT_EQ(Stored("PROFILE_MANAGER", "PROFILE_DEFAULT"), 1u);
    EXPECT_EQ(Stored("PROFILE1", "NET_TYPE"), 0u);
    EXPECT_EQ(SlotSsid(slot), "Bridge") << "Close applies nothing";
}

}  // namespace
