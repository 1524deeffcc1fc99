// The WEP Config dialog on the current slot, run modally on a thread of its own and driven as a
// person would: what it shows of the slot, the key edits' limits and the types that follow the
// length typed, and what OK stores or refuses.
#include "ce_wep_config_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "afx/wide_string.h"
#include "ce_adapter_slot.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"
#include "win32/clock.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window_table.h"

namespace {

using namespace std::chrono_literals;

// Writes a key straight into slot 0, past the dialog's own checks, so format, size and text may
// disagree on purpose. The array is cleared first because the copy brings no terminator: the zeros
// left behind the text end it, so `text` has to be shorter than the array.
void SetKey(int key, ULONG format, BYTE size, const char16_t* text) {
    CeAdapterSlot& slot = CeAdapterSlots[0];
    std::memset(slot.keyTexts[key], 0, sizeof slot.keyTexts[key]);
    std::memcpy(slot.keyTexts[key], text, std::char_traits<char16_t>::length(text) * 2);
    slot.keyFormat[key] = format;
    slot.keySizes[key] = size;
}

// Reads up to the first zero unit, so it depends on the slot keeping its key text terminated.
std::u16string KeyText(int key) {
    return CeAdapterSlots[0].keyTexts[key];
}

// DoModal blocks its caller, so the dialog gets a thread of its own while the test thread presses
// controls and checks results. What both threads touch in the fixture is either atomic (`ended`,
// `result`) or guarded by `mutex` (`boxes`).
class CeWepConfigDlgTest : public ::testing::Test {
  protected:
    // The resources have to be registered before a dialog is constructed from them. The slots are
    // global and would otherwise carry one test's keys into the next.
    void SetUp() override {
        module = win32::RegisterResourceBundle(RavlanCeResources());
        AfxSetResourceHandle(module);
        InitializeCeAdapterSlots();
    }
    void TearDown() override {
        // A test that failed midway may leave its dialog open, so it is cancelled and its thread
        // joined before the resource module and the fixture members it uses go away. Tests that
        // joined the thread themselves set it to null, which skips this.
        if (thread != nullptr) {
            if (HWND window = Dialog()) {
                PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            }
            Settle([this] { return ended.load(); });
            win32::testing::Join(thread);
        }
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
    }

    // Runs the dialog on the slot as it is now and waits until it shows.
    void Show() {
        thread = win32::testing::StartThread(
            [this] {
                CeWepConfigDlg dialog;
                // `result` is stored before `ended`, so whoever sees `ended` true also reads the
                // final result.
                result = static_cast<int>(dialog.DoModal());
                ended = true;
            },
            0, &threadId);
        Settle([this] { return Dialog() != nullptr; });
        // Settle gives up silently at its limit, hence the check. A failed ASSERT here leaves only
        // Show, not the test that called it.
        ASSERT_NE(Dialog(), nullptr);
    }
    // OK as a person presses it; true when the dialog ended with it.
    bool PressOk() {
        PostMessageA(Dialog(), WM_COMMAND, IDOK, 0);
        // Either outcome ends the wait: the dialog closes, or the hook records a message box
        // because the key was refused.
        Settle([this] { return ended.load() || !Boxes().empty(); }, 5s);
        return ended && result == IDOK;
    }
    // The limit runs on the real steady clock, because the dialog's thread works in real time
    // whatever the manual clock says. The last RunUntilIdle picks up work that arrived while the
    // condition turned true.
    template <class Done>
    void Settle(Done done, std::chrono::nanoseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            clock->RunUntilIdle();
            std::this_thread::sleep_for(200us);
        }
        clock->RunUntilIdle();
    }
    // The window table is read with its mutex held: the dialog's thread makes windows meanwhile.
    std::vector<HWND> WindowsOfTheThread() {
        win32::WindowLock lock = win32::LockWindows();
        return win32::WindowsOfThread(threadId);
    }
    // Null until the dialog is visible and again after it has closed, which is what Show and
    // TearDown rely on.
    HWND Dialog() {
        for (HWND window : WindowsOfTheThread()) {
            if (win32::WindowTextOf(window) == "WEP Config..." && IsWindowVisible(window)) {
                return window;
            }
        }
        return nullptr;
    }
    HWND Control(int id) { return afx::FindControl(Dialog(), id); }
    afx::ControlSnapshot Describe(int id) { return afx::DescribeWindow(Control(id)); }
    std::string Selected(int id) {
        const afx::ControlSnapshot list = Describe(id);
        return list.selection.empty() || list.selection[0] < 0
                   ? "<none>"
                   : list.items[static_cast<size_t>(list.selection[0])][0];
    }
    // Edits and type lists step by two ids per key, so key 3 is the first id plus 6; the radios
    // step by one.
    HWND KeyEdit(int key) { return Control(IDC_CE_WEP_KEY_TEXT_FIRST + 2 * key); }
    std::string KeyType(int key) { return Selected(IDC_CE_WEP_KEY_TYPE_FIRST + 2 * key); }
    // Returns a copy, since the hook may append from the dialog's thread at any moment.
    std::vector<std::string> Boxes() {
        std::lock_guard hold(mutex);
        return boxes;
    }

    win32::ManualClockScope clock;
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    std::atomic<bool> ended{false};
    std::atomic<int> result{0};
    std::mutex mutex;
    std::vector<std::string> boxes;
    // Declared after `mutex` and `boxes`, so it is destroyed before them. It records each box as
    // "caption: text" and answers IDOK at once, so no test has to press a button in it.
    afx::MessageBoxHookScope hook{[this](const afx::MessageBoxRequest& box) {
        std::lock_guard hold(mutex);
        boxes.push_back(box.caption + ": " + box.text);
        return IDOK;
    }};
};

TEST_F(CeWepConfigDlgTest, OpeningShowsTheSlotsChoicesAndKeysMasked) {
    CeAdapterSlot& slot = CeAdapterSlots[0];
    slot.encryptionStatus = 0;
    slot.authenticationMode = 1;
    slot.defaultKeyIndex = 1;
    // The four keys cover the cases of opening: a hexadecimal type, an ASCII type, format 2, which
    // shows neither type nor text, and size 7, which matches no type but still shows its text.
    SetKey(0, 1, 10, u"0A1B2C3D4E");
    SetKey(1, 0, 13, u"Thirteen-char");
    SetKey(2, 2, 0, u"never shown");
    SetKey(3, 0, 7, u"Seven77");  // a size no type has
    Show();
    EXPECT_EQ(Selected(IDC_CE_WEP_ENCRYPTION), "WEP");
    EXPECT_EQ(Selected(IDC_CE_WEP_AUTHENTICATION), "Shared Key");
    EXPECT_EQ(Describe(IDC_CE_WEP_KEY_RADIO_FIRST + 1).checked, BST_CHECKED);
    for (int key = 0; key < 4; ++key) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Describe(IDC_CE_WEP_KEY_RADIO_FIRST + key).enabled);
        // Only the default key, index 1 here, has its edit enabled, while all four radios stay
        // available.
        EXPECT_EQ(IsWindowEnabled(KeyEdit(key)) != FALSE, key == 1);
        EXPECT_FALSE(Describe(IDC_CE_WEP_KEY_TYPE_FIRST + 2 * key).enabled);
    }
    EXPECT_EQ(KeyType(0), "64 bit HEX");
    EXPECT_EQ(KeyType(1), "128 bit ASCII");
    EXPECT_EQ(KeyType(2), "<none>");
    EXPECT_EQ(KeyType(3), " ");
    EXPECT_EQ(win32::WindowTextOf(KeyEdit(2)), "");
    EXPECT_EQ(win32::WindowTextOf(KeyEdit(3)), "Seven77");
    // What the automation and the text view see of a key: its mask, never its characters.
    const std::string shown = afx::DescribeWindow(KeyEdit(0)).text;
    EXPECT_EQ(shown.find("0A1B"), std::string::npos);
    EXPECT_EQ(shown, std::string(10, '*'));
    EXPECT_NE(win32::WindowTextOf(Control(IDC_CE_WEP_HELP)).find("256-bit WEP keys"),
              std::string::npos);

    // "None" with "Open System" uses no key: the radios and edits go off with the encryption.
    ASSERT_TRUE(afx::SelectItem(Control(IDC_CE_WEP_AUTHENTICATION), 0));
    ASSERT_TRUE(afx::SelectItem(Control(IDC_CE_WEP_ENCRYPTION), 1));
    // A condition that is never true turns Settle into a plain 5 ms pause for the dialog's thread
    // to react.
    Settle([] { return false; }, 5ms);
    EXPECT_EQ(Selected(IDC_CE_WEP_AUTHENTICATION), "Open System");
    for (int key = 0; key < 4; ++key) {
        EXPECT_FALSE(Describe(IDC_CE_WEP_KEY_RADIO_FIRST + key).enabled);
        EXPECT_FALSE(IsWindowEnabled(KeyEdit(key)));
    }
}

TEST_F(CeWepConfigDlgTest, KeyOneTakes58CharactersTheOthers29AndTheTypeFollowsTheLength) {
    CeAdapterSlots[0].encryptionStatus = 0;
    Show();
    // 'a' is valid both as a hexadecimal digit and as ASCII, so the length alone decides the type:
    // 58 characters give "256 bit HEX", and the same text cut to 29 gives "256 bit ASCII".
    const std::string digits58(58, 'a');
    ASSERT_TRUE(afx::SetControlText(KeyEdit(0), digits58));
    EXPECT_EQ(win32::WindowTextOf(KeyEdit(0)), digits58);
    EXPECT_EQ(KeyType(0), "256 bit HEX");
    for (int key = 1; key < 4; ++key) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(afx::ClickControl(Control(IDC_CE_WEP_KEY_RADIO_FIRST + key)));
        EXPECT_FALSE(IsWindowEnabled(KeyEdit(key - 1)));
        ASSERT_TRUE(afx::SetControlText(KeyEdit(key), digits58));
        EXPECT_EQ(win32::WindowTextOf(KeyEdit(key)), std::string(29, 'a'));
        EXPECT_EQ(KeyType(key), "256 bit ASCII");
    }
    const struct {
        int length;
        const char* type;
    } lengths[] = {{5, "64 bit ASCII"}, {10, "64 bit HEX"}, {13, "128 bit ASCII"},
                   {26, "128 bit HEX"}, {11, " "},          {0, " "}};
    // Key 3 is still the chosen one after the loop above, so its edit accepts text without another
    // click. Lengths 11 and 0 match no type and select the blank entry.
    for (const auto& c : lengths) {
        ASSERT_TRUE(
            afx::SetControlText(KeyEdit(3), std::string(static_cast<size_t>(c.length), 'b')));
        EXPECT_EQ(KeyType(3), c.type) << c.length;
    }
}

TEST_F(CeWepConfigDlgTest, AKeyOfNoSizeIsStoredAsNoneChosenWithSizeZero) {
    CeAdapterSlot& slot = CeAdapterSlots[0];
    slot.encryptionStatus = 0;
    slot.defaultKeyIndex = 2;
    SetKey(2, 1, 10, u"0A1B2C3D4E");
    Show();
    // Seven characters match no type, so the earlier format 1 and size 10 give way to 2 and 0.
    // With no type chosen the characters are not checked, and the text is stored as typed.
    ASSERT_TRUE(afx::SetControlText(KeyEdit(2), "abcdefg"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(slot.defaultKeyIndex, 2);
    EXPECT_EQ(slot.keyFormat[2], 2u);
    EXPECT_EQ(slot.keySizes[2], 0);
    EXPECT_EQ(KeyText(2), u"abcdefg");
    EXPECT_EQ(slot.encryptionStatus, 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CeWepConfigDlgTest, OkStoresAValidKeyAndRefusesABadOneUnlessNoEncryptionIsWanted) {
    const struct {
        const char* text;
        // Ten characters are read as hexadecimal, where ':' to '?' pass and 'g' does not. Five or
        // 13 are read as ASCII, where the space in "He lo" (0x20) lies just below the lowest
        // accepted character, 0x21.
        bool valid;
    } cases[] = {
        {"0a1B2c3D4e", true}, {"::;;<<==??", true}, {"0a1b2c3d4g", false},
        {"Hello", true},      {"He lo", false},     {"abcdefghijklm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        InitializeCeAdapterSlots();
        CeAdapterSlots[0].encryptionStatus = 0;
        SetKey(0, 0, 5, u"Older");
        // Still true from the previous pass; left so, PressOk would stop waiting before this
        // dialog had answered.
        ended = false;
        Show();
        ASSERT_TRUE(afx::SetControlText(KeyEdit(0), c.text));
        const bool closed = PressOk();
        EXPECT_EQ(closed, c.valid);
        if (c.valid) {
            EXPECT_EQ(KeyText(0), CStringW(c.text).str());
            EXPECT_TRUE(Boxes().empty());
            win32::testing::Join(thread);
            // Tells TearDown that this thread has already been joined.
            thread = nullptr;
            continue;
        }
        EXPECT_EQ(Boxes(), std::vector<std::string>{
                               "WEP Key Error: There are invailed characters in WEP key!"});
        // A refused OK leaves the slot's earlier key untouched.
        EXPECT_EQ(KeyText(0), u"Older");
        // With "None" the same key closes the dialog and is not kept; its size is.
        ASSERT_TRUE(afx::SelectItem(Control(IDC_CE_WEP_ENCRYPTION), 1));
        EXPECT_TRUE(PressOk());
        EXPECT_EQ(KeyText(0), u"Older");
        EXPECT_EQ(CeAdapterSlots[0].encryptionStatus, 1u);
        win32::testing::Join(thread);
        thread = nullptr;
        std::lock_guard hold(mutex);
        // The next pass expects to start without recorded boxes.
        boxes.clear();
    }
}

}  // namespace
