// Buttons, combo boxes, up-down and progress controls: what each sends its parent for a
// program's calls and a person's input, and what the progress bar answers.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using ButtonSequence = ControlSequence;

// Checks buttons, a combo box, an up-down control and a progress bar by sending them messages and
// comparing what follows with an exact expected list. In the recorded tests, creating a control
// through the fixture starts its recording, and taking the sequence empties it, so each comparison
// covers the messages since the last take. Entries built here stand for WM_COMMAND notifications
// to the parent, told apart by their code. The AFXM_INPUT messages play the part of a person,
// while ordinary control messages are a program's calls. The progress bar is checked by its return
// values alone, without parent or recorder.
constexpr ExpectedMessage Command(WORD code, unsigned more = 0) {
    return {WM_COMMAND, Sent | Parent | Code | more, 0, 0, code};
}

TEST_F(ButtonSequence, SettingTheCheckIsSilentAClickTogglesThenNotifies) {
    // BS_AUTOCHECKBOX makes the control flip its own check on a click; the parent's handler
    // changes nothing here.
    const HWND check = Create(WC_BUTTONA, BS_AUTOCHECKBOX, "Radio on");
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_SETCHECK, Sent | WParam, BST_CHECKED}}));
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_CLICK, Sent}, Command(BN_CLICKED)}));
    // The check was set before the click, so one toggle leaves it clear. The disabled click below
    // must leave this same value.
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    EnableWindow(check, FALSE);
    // Enabling or disabling a window sends it messages of its own; they are dropped so that the
    // next comparison starts at the click.
    sequence.Take();
    SendMessageA(check, BM_CLICK, 0, 0);  // a disabled button does nothing
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_CLICK, Sent}}));
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonSequence, AnAutomaticRadioUnchecksItsGroupBeforeItNotifies) {
    // WS_GROUP opens a group at this button. The next one is created without the style, so both
    // belong to one group and exclude each other.
    const HWND infrastructure =
        Create(WC_BUTTONA, BS_AUTORADIOBUTTON | WS_GROUP, "Infrastructure", 101);
    const HWND adHoc = Create(WC_BUTTONA, BS_AUTORADIOBUTTON, "Ad hoc", 102);
    // The first radio has to be checked beforehand, or the click on the second would have nothing
    // to uncheck.
    SendMessageA(infrastructure, BM_SETCHECK, BST_CHECKED, 0);
    sequence.Ignore(WM_GETDLGCODE);  // how the group is found is the control's own business
    sequence.Take();

    // Windows checks the clicked button with a message of its own first; ours sets it directly.
    SendMessageA(adHoc, BM_CLICK, 0, 0);
    // The old choice is cleared before BN_CLICKED goes out, so a parent that reads the group in
    // its handler finds just the new button checked. The BST_CHECKED entry may be absent, but the
    // BST_UNCHECKED one is required.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{BM_CLICK, Sent},
                                             {BM_SETCHECK, Sent | WParam | Optional, BST_CHECKED},
                                             {BM_SETCHECK, Sent | WParam, BST_UNCHECKED},
                                             Command(BN_CLICKED)}));
    EXPECT_EQ(SendMessageA(infrastructure, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(adHoc, BM_GETCHECK, 0, 0), BST_CHECKED);
}

using ComboSequence = ControlSequence;

TEST_F(ComboSequence, AProgramsSelectionIsSilentAPersonsEndsWithSelChange) {
    const HWND combo = Create(WC_COMBOBOXA, CBS_DROPDOWNLIST);
    // The list has no sort style, so the strings keep this order and get the indexes 0, 1 and 2
    // used below.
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
    // Opening and closing the list notifies the parent even when a program does it, unlike setting
    // the selection.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{CB_SHOWDROPDOWN, Sent | WParam, TRUE},
                                             Command(CBN_DROPDOWN),
                                             {CB_SHOWDROPDOWN, Sent | WParam, FALSE},
                                             Command(CBN_CLOSEUP)}));

    // Index 2 is "Fast PSP", the last item, and differs from the current selection 1.
    ASSERT_TRUE(SendMessageA(combo, AFXM_INPUT_SELECT, 2, 0));
    // The parent holds the focus from the fixture's setup, so the choice first moves it to the
    // combo box; the wParam of WM_KILLFOCUS names the window that gains it. CBN_SELENDOK comes
    // before CBN_SELCHANGE.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{AFXM_INPUT_SELECT, Sent},
                                             {WM_KILLFOCUS, Sent | Parent, W(combo)},
                                             {WM_SETFOCUS, Sent},
                                             Command(CBN_SETFOCUS),
                                             Command(CBN_SELENDOK),
                                             Command(CBN_SELCHANGE)}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    sequence.Take();
    // Three items end at index 2, so 3 is the first invalid one. The call answers FALSE and
    // neither focus nor selection notifications follow.
    EXPECT_FALSE(SendMessageA(combo, AFXM_INPUT_SELECT, 3, 0));  // no such item
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{AFXM_INPUT_SELECT, Sent}}));
}

using UpDownSequence = ControlSequence;

TEST_F(UpDownSequence, AClickAsksTheParentThenScrollsAndWritesTheBuddy) {
    const HWND buddy = Create(WC_EDITA, ES_NUMBER, "", 101);
    const HWND spin = Create(UPDOWN_CLASSA, UDS_SETBUDDYINT, "", 102);
    SendMessageA(spin, UDM_SETBUDDY, W(buddy), 0);
    // The low word is the upper limit and the high word the lower one, so this is the range 0 to
    // 100.
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    // Starting at 99 leaves room for just one step up, which ends on the limit.
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(99, 0));
    sequence.TakeOf(parent);  // setting the position writes the buddy, as below

    ASSERT_TRUE(SendMessageA(spin, AFXM_INPUT_CLICK, 1, 0));
    const std::vector<SeenMessage> seen = sequence.Take();
    // UDN_DELTAPOS goes first because the parent may still refuse. Only then is the buddy's text
    // set, which makes the edit send its own EN_UPDATE and EN_CHANGE. Both scroll messages carry
    // the new position, 100, in the high word.
    EXPECT_TRUE(
        SequenceIs(seen, {{AFXM_INPUT_CLICK, Sent},
                          {WM_GETTEXT, Sent | Optional},
                          {WM_NOTIFY, Sent | Parent | Code, 0, 0, UDN_DELTAPOS},
                          {WM_SETTEXT, Sent},
                          {WM_COMMAND, Sent | Parent | Code, 0, 0, EN_UPDATE},
                          {WM_COMMAND, Sent | Parent | Code, 0, 0, EN_CHANGE},
                          {WM_VSCROLL, Sent | Parent | WParam, MAKEWPARAM(SB_THUMBPOSITION, 100)},
                          {WM_VSCROLL, Sent | Parent | WParam, MAKEWPARAM(SB_ENDSCROLL, 100)}}));
    EXPECT_EQ(TextOf(buddy), "100");
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), 100);

    // The parent keeps the position by answering UDN_DELTAPOS: nothing else follows.
    refusedNotification = UDN_DELTAPOS;
    // A wParam of -1 asks for a step down, which would give 99. The click still answers TRUE
    // although the parent refuses the change.
    ASSERT_TRUE(SendMessageA(spin, AFXM_INPUT_CLICK, static_cast<WPARAM>(-1), 0));
    EXPECT_TRUE(SequenceIs(sequence.TakeOf(parent),
                           {{WM_NOTIFY, Sent | Parent | Code, 0, 0, UDN_DELTAPOS}}));
    EXPECT_EQ(TextOf(buddy), "100");
}

// Uses a plain TEST, so the common controls are initialised here and the bar is a popup without a
// parent.
TEST(Progress, AnswersThePreviousValueAndKeepsThePositionInRange) {
    InitCommonControls();
    const HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 100, 10, nullptr,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // What the message itself returns: the old position, step or range, depending on the
        // message.
        LRESULT answer;
        LRESULT positionAfter;
    };
    // The rows run on one bar and each starts from the state the row before left, so their order
    // matters. The position goes 0, 40, 100 (150 clamped), 70, stays 70 while the step becomes 20,
    // then 90. The next step would reach 110, so it restarts at 0, and the last range, 10 to 20,
    // lifts it to 10.
    const Case cases[] = {
        {PBM_SETRANGE, 0, MAKELPARAM(0, 100), MAKELRESULT(0, 100), 0},  // the default range
        {PBM_SETPOS, 40, 0, 0, 40},
        {PBM_SETPOS, 150, 0, 40, 100},  // clamped to the range
        {PBM_DELTAPOS, static_cast<WPARAM>(-30), 0, 100, 70},
        {PBM_SETSTEP, 20, 0, 10, 70},  // the default step is 10
        {PBM_STEPIT, 0, 0, 70, 90},
        {PBM_STEPIT, 0, 0, 90, 0},  // past the end it starts again from the bottom
        {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELRESULT(0, 100), 10},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(SendMessageA(bar, each.message, each.wParam, each.lParam), each.answer)
            << std::hex << each.message << " " << each.wParam;
        // Read back separately, because the answer above tells only the value before the change.
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), each.positionAfter)
            << std::hex << each.message << " " << each.wParam;
    }
    DestroyWindow(bar);
}

}  // namespace
}  // namespace afx::testing
