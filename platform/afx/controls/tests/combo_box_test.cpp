// The combo box: what a program's calls and a person's choice send the parent.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using ComboSequence = ControlSequence;

// Follows a drop-down list through a program's calls and then a person's choice, comparing the
// recorded messages after each stage. Filling the list and setting its selection produce no
// notification, while opening and closing it do. A choice made through AFXM_INPUT_SELECT first
// takes the focus from the parent and then reports the selection. Each take empties the record, so
// the stages have to stay in this order.
TEST_F(ComboSequence, AProgramsSelectionIsSilentAPersonsEndsWithSelChange) {
    const HWND combo = Create(WC_COMBOBOXA, CBS_DROPDOWNLIST);
    for (const char* mode : {"CAM", "Max PSP", "Fast PSP"}) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    }
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{CB_ADDSTRING, Sent},
                                             {CB_ADDSTRING, Sent},
                                             {CB_ADDSTRING, Sent},
                                             {CB_SETCURSEL, Sent | WParam, 1}}));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{CB_SHOWDROPDOWN, Sent | WParam, TRUE},
                                             Command(CBN_DROPDOWN),
                                             {CB_SHOWDROPDOWN, Sent | WParam, FALSE},
                                             Command(CBN_CLOSEUP)}));

    // The program left item 1 selected, so choosing 2 is a real change.
    ASSERT_TRUE(SendMessageA(combo, AFXM_INPUT_SELECT, 2, 0));
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{AFXM_INPUT_SELECT, Sent},
                                             {WM_KILLFOCUS, Sent | Parent, W(combo)},
                                             {WM_SETFOCUS, Sent},
                                             Command(CBN_SETFOCUS),
                                             Command(CBN_SELENDOK),
                                             Command(CBN_SELCHANGE)}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    // Clears the record after the query above, so that the refused choice is compared alone.
    sequence.Take();
    // With items 0 to 2, index 3 is out of range: the answer is FALSE and the parent hears
    // nothing.
    EXPECT_FALSE(SendMessageA(combo, AFXM_INPUT_SELECT, 3, 0));  // no such item
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{AFXM_INPUT_SELECT, Sent}}));
}

}  // namespace
}  // namespace afx::testing
