// Buttons: a program's check is silent, a click changes the automatic kinds and then notifies.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using ButtonSequence = ControlSequence;

TEST_F(ButtonSequence, SettingTheCheckIsSilentAClickTogglesThenNotifies) {
    const HWND check = Create(WC_BUTTONA, BS_AUTOCHECKBOX, "Radio on");
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_SETCHECK, Sent | WParam, BST_CHECKED}}));
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_CLICK, Sent}, Command(BN_CLICKED)}));
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    EnableWindow(check, FALSE);
    sequence.Take();
    SendMessageA(check, BM_CLICK, 0, 0);  // a disabled button does nothing
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_CLICK, Sent}}));
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonSequence, AnAutomaticRadioUnchecksItsGroupBeforeItNotifies) {
    const HWND infrastructure =
        Create(WC_BUTTONA, BS_AUTORADIOBUTTON | WS_GROUP, "Infrastructure", 101);
    const HWND adHoc = Create(WC_BUTTONA, BS_AUTORADIOBUTTON, "Ad hoc", 102);
    SendMessageA(infrastructure, BM_SETCHECK, BST_CHECKED, 0);
    sequence.Ignore(WM_GETDLGCODE);  // how the group is found is the control's own business
    sequence.Take();

    // Windows checks the clicked button with a message of its own first; ours sets it directly.
    SendMessageA(adHoc, BM_CLICK, 0, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_CLICK, Sent},
                                             {BM_SETCHECK, Sent | WParam | Optional, BST_CHECKED},
                                             {BM_SETCHECK, Sent | WParam, BST_UNCHECKED},
                                             Command(BN_CLICKED)}));
    EXPECT_EQ(SendMessageA(infrastructure, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(adHoc, BM_GETCHECK, 0, 0), BST_CHECKED);
}

}  // namespace
}  // namespace afx::testing
