// The edit control's notifications to its parent, in order, for a program's calls and a person's
// typing and focus.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using EditSequence = ControlSequence;

// Checks which messages make an edit control notify its parent, and in what order. Changes of the
// text give EN_UPDATE followed by EN_CHANGE, whether a program or typing causes them, while
// settings and refused characters do not. Typed characters are sent as WM_CHAR, and the text is
// read back to confirm the result. The record is emptied between steps, so each comparison belongs
// to one action or a short run of them.
constexpr ExpectedMessage kUpdate = Command(EN_UPDATE);
constexpr ExpectedMessage kChange = Command(EN_CHANGE);

TEST_F(EditSequence, ChangesOfTheTextNotifyUpdateThenChangeAndOtherCallsNothing) {
    const HWND edit = Create(WC_EDITA, ES_AUTOHSCROLL, "Halvo");
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool changesText;
    };
    // The rows share one edit and build on each other: EM_SETSEL selects all of "ANY", so
    // EM_REPLACESEL leaves just "WLAN". Setting the same text twice shows that the notifications
    // do not depend on the text being different.
    const Case cases[] = {
        {"WM_SETTEXT", WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ANY"), true},
        {"WM_SETTEXT same text", WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ANY"), true},
        {"EM_SETSEL", EM_SETSEL, 0, -1, false},
        {"EM_REPLACESEL", EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("WLAN"), true},
        {"EM_LIMITTEXT", EM_LIMITTEXT, 26, 0, false},
        {"EM_SETMODIFY", EM_SETMODIFY, TRUE, 0, false},
        {"EM_SETPASSWORDCHAR", EM_SETPASSWORDCHAR, '*', 0, false},
        {"EM_SETREADONLY", EM_SETREADONLY, FALSE, 0, false},
    };
    for (const Case& each : cases) {
        SendMessageA(edit, each.message, each.wParam, each.lParam);
        // The message itself is recorded first, as its notifications are sent while it is being
        // handled.
        std::vector<ExpectedMessage> expected{{each.message, Sent | WParam, each.wParam}};
        if (each.changesText) {
            expected.insert(expected.end(), {kUpdate, kChange});
        }
        EXPECT_TRUE(SequenceIs(sequence.Take(), expected)) << each.name;
    }
    EXPECT_EQ(TextOf(edit), "WLAN");  // the whole text was selected, so it was replaced
}

TEST_F(EditSequence, TypingNotifiesEachCharacterAndRefusalsOnlyWhatTheyAre) {
    const HWND edit = Create(WC_EDITA, ES_NUMBER);
    // A limit of two characters lets "40" in and stops the third digit below.
    SendMessageA(edit, EM_LIMITTEXT, 2, 0);
    sequence.Take();

    SendMessageA(edit, WM_CHAR, '4', 1);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_CHAR, Sent | WParam, '4'}, kUpdate, kChange}));
    SendMessageA(edit, WM_CHAR, 'x', 1);  // not a digit: a beep, no change
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_CHAR, Sent}}));
    SendMessageA(edit, WM_CHAR, '0', 1);
    SendMessageA(edit, WM_CHAR, '2', 1);  // over the limit
    // The '0' fills the edit to its limit. The '2' then gives EN_MAXTEXT alone, without an update
    // or change, because the text stays "40".
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_CHAR, Sent | WParam, '0'},
                                             kUpdate,
                                             kChange,
                                             {WM_CHAR, Sent | WParam, '2'},
                                             Command(EN_MAXTEXT)}));
    EXPECT_EQ(TextOf(edit), "40");
    // Backspace shortens the text, so it works at the limit and notifies like any other change.
    SendMessageA(edit, WM_CHAR, VK_BACK, 1);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_CHAR, Sent}, kUpdate, kChange}));
    EXPECT_EQ(TextOf(edit), "4");

    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    sequence.Take();
    // A digit with room to spare: only the read-only state can refuse it, and it does so without
    // any notification.
    SendMessageA(edit, WM_CHAR, '5', 1);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_CHAR, Sent}}));
    EXPECT_EQ(TextOf(edit), "4");
}

TEST_F(EditSequence, TypingReplacesASelectionAndAppendsWithout) {
    const HWND edit = Create(WC_EDITA, ES_AUTOHSCROLL, "Halvo");
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_CHAR, 'x', 1);
    EXPECT_EQ(TextOf(edit), "x");
    SendMessageA(edit, WM_CHAR, 'y', 1);  // the selection went with the typing
    EXPECT_EQ(TextOf(edit), "xy");

    SetWindowTextA(edit, "abcdef");
    // The end of a selection is exclusive, so 1 to 3 covers "bc" and Backspace turns "abcdef" into
    // "adef".
    SendMessageA(edit, EM_SETSEL, 1, 3);
    SendMessageA(edit, WM_CHAR, VK_BACK, 1);  // removes the selection only
    EXPECT_EQ(TextOf(edit), "adef");
    // The caret sits between "ad" and "ef", yet the result is "adefg", not "adgef".
    SendMessageA(edit, EM_SETSEL, 2, 2);  // a caret alone: typing goes at the end
    SendMessageA(edit, WM_CHAR, 'g', 1);
    EXPECT_EQ(TextOf(edit), "adefg");
}

TEST_F(EditSequence, FocusComesAndGoesWithItsNotifications) {
    const HWND edit = Create(WC_EDITA, ES_AUTOHSCROLL);
    SetFocus(edit);
    // WM_KILLFOCUS names the window gaining the focus and WM_SETFOCUS the one losing it. The edit
    // notifies after it has received its own message.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_KILLFOCUS, Sent | Parent | WParam, W(edit)},
                                             {WM_SETFOCUS, Sent | WParam, W(parent)},
                                             Command(EN_SETFOCUS)}));
    SetFocus(parent);
    // On the way out, EN_KILLFOCUS reaches the parent before the parent's own WM_SETFOCUS.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{WM_KILLFOCUS, Sent | WParam, W(parent)},
                                             Command(EN_KILLFOCUS),
                                             {WM_SETFOCUS, Sent | Parent | WParam, W(edit)}}));
}

}  // namespace
}  // namespace afx::testing
