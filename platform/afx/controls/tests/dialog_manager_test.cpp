// The dialog manager: Tab through a dialog's controls and the dialog's focus when it is activated
// again, as message sequences.
#include "afx/controls/dialog_manager.h"

#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

// Builds a real dialog with two edits and a button, then checks how keyboard navigation and
// activation move the focus between them. The Tab key is passed directly to IsDialogMessageA, and
// the resulting messages of the dialog and its controls are compared in order. Tab selects the
// text of an edit it enters; activation restores the earlier focus and leaves the selection alone.
// Each test sets or inherits a known focus and empties the record before the step it examines.
enum : int { kSsid = 1001, kKey = 1002, kApply = 1003 };

// Has its own setup because the dialog, created from a resource, takes the parent's place and all
// its controls are watched together.
class DialogManagerSequence : public ::testing::Test {
  protected:
    void SetUp() override {
        NameControlMessages();
        win32::DialogResource resource;
        resource.caption = "Profile";
        resource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        resource.cx = 200;
        resource.cy = 100;
        // The order of the items is the Tab order: first edit, second edit, button. Each needs
        // WS_TABSTOP, or Tab would pass over it.
        resource.items = {
            {kSsid, "EDIT", "ANY", WS_TABSTOP | WS_VISIBLE, 0, 5, 5, 60, 12, {}},
            {kKey, "EDIT", "Halvo", WS_TABSTOP | WS_VISIBLE, 0, 5, 20, 60, 12, {}},
            {kApply, "BUTTON", "Apply", WS_TABSTOP | WS_VISIBLE, 0, 5, 35, 60, 12, {}},
        };
        dialog = CreateDialogWindow(nullptr, resource, nullptr, false);
        ASSERT_NE(dialog, nullptr);
        ssid = GetDlgItem(dialog, kSsid);
        key = GetDlgItem(dialog, kKey);
        apply = GetDlgItem(dialog, kApply);
        // The focus is placed before watching begins, so its messages do not appear in a test's
        // first sequence.
        SetFocus(ssid);
        sequence.Watch(dialog, Parent);
        for (HWND control : {ssid, key, apply}) {
            sequence.Watch(control);
        }
    }
    void TearDown() override { DestroyWindow(dialog); }

    // Feeds the key press to the dialog manager without a message queue. The window passed in must
    // be the one that holds the focus, since the move starts from it.
    void PressTab(HWND focus) {
        MSG message{focus, WM_KEYDOWN, VK_TAB, 1, 0, {}};
        ASSERT_TRUE(IsDialogMessageA(dialog, &message));
    }

    MessageSequence sequence;
    HWND dialog = nullptr;
    HWND ssid = nullptr;
    HWND key = nullptr;
    HWND apply = nullptr;
};

TEST_F(DialogManagerSequence, TabIntoAnEditSelectsItsTextSoTypingReplacesIt) {
    PressTab(ssid);
    // The focused control is asked first whether it wants the Tab key itself. The dialog then asks
    // the next control for its kind and selects its text before the focus moves, so EM_SETSEL
    // stands ahead of WM_KILLFOCUS.
    EXPECT_TRUE(
        SequenceIs(sequence.Take(), {
                                        {WM_GETDLGCODE, Sent | WParam, VK_TAB},
                                        {WM_NEXTDLGCTL, Sent | Parent | WParam | LParam, 0, 0},
                                        {WM_GETDLGCODE, Sent},
                                        {EM_SETSEL, Sent | WParam | LParam, 0, -1},
                                        {WM_KILLFOCUS, Sent | WParam, W(key)},
                                        Command(EN_KILLFOCUS),
                                        {WM_SETFOCUS, Sent | WParam, W(ssid)},
                                        Command(EN_SETFOCUS),
                                    }));
    EXPECT_EQ(GetFocus(), key);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(key, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // "Halvo" has five characters, so a selection from 0 to 5 covers it all.
    EXPECT_EQ(end, 5u);
    SendMessageA(key, WM_CHAR, 'k', 1);
    EXPECT_EQ(TextOf(key), "k");  // a person replaces the key, not appends to it
}

TEST_F(DialogManagerSequence, TabIntoAButtonOnlyMovesTheFocusAndTheLastWrapsToTheFirst) {
    SetFocus(key);
    sequence.Take();
    PressTab(key);
    // The target is a button, which has no text to select, so no EM_SETSEL appears between its
    // WM_GETDLGCODE and the focus change.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {
                                                {WM_GETDLGCODE, Sent | WParam, VK_TAB},
                                                {WM_NEXTDLGCTL, Sent | Parent, 0, 0},
                                                {WM_GETDLGCODE, Sent},
                                                {WM_KILLFOCUS, Sent | WParam, W(apply)},
                                                Command(EN_KILLFOCUS),
                                                {WM_SETFOCUS, Sent | WParam, W(key)},
                                                Command(BN_SETFOCUS, Optional),
                                            }));
    PressTab(apply);
    EXPECT_EQ(GetFocus(), ssid);
    // Only the first edit's own messages are compared. Wrapping round selects its text just as a
    // forward move does.
    EXPECT_TRUE(SequenceIs(sequence.TakeOf(ssid), {{WM_GETDLGCODE, Sent},
                                                   {EM_SETSEL, Sent | WParam | LParam, 0, -1},
                                                   {WM_SETFOCUS, Sent | WParam, W(apply)}}));
}

TEST_F(DialogManagerSequence, ActivationGivesTheSavedFocusBackWithoutSelecting) {
    // The second edit is chosen because it is not the first Tab stop: a dialog that merely focused
    // its first control would fail the check at the end.
    SetFocus(key);
    HWND other = win32::testing::CreateTestWindow(
        {}, win32::testing::WindowOptions{"Other", WS_POPUP | WS_VISIBLE});
    // Showing the other window must really have taken activation and focus, or activating the
    // dialog below would prove nothing.
    ASSERT_EQ(GetActiveWindow(), other);
    ASSERT_EQ(GetFocus(), other);
    sequence.Take();

    SetActiveWindow(dialog);
    // No EM_SETSEL is listed, so a person returning to the dialog keeps the caret or selection.
    // The lParam of WM_ACTIVATE names the window that was active before.
    EXPECT_TRUE(SequenceIs(sequence.Take(),
                           {
                               {WM_NCACTIVATE, Sent | Parent | Optional},
                               {WM_ACTIVATE, Sent | Parent | WParam | LParam, WA_ACTIVE, L(other)},
                               {WM_SETFOCUS, Sent | WParam, W(other)},
                               Command(EN_SETFOCUS),
                           }));
    EXPECT_EQ(GetFocus(), key);

    // The teardown destroys only the dialog, so this window is removed here.
    DestroyWindow(other);
}

}  // namespace
}  // namespace afx::testing
