// The up-down control's notifications and scrolls for a person's click, and what the progress
// bar answers.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using UpDownSequence = ControlSequence;

// Checks an up-down control that writes its number into a buddy edit, and a progress bar by its
// answers. A click on the up-down control must ask the parent, write the buddy and then report the
// scroll, all in that order. The progress bar needs no parent: its messages are sent one after
// another and the position is read back after each.
TEST_F(UpDownSequence, AClickAsksTheParentThenScrollsAndWritesTheBuddy) {
    const HWND buddy = Create(WC_EDITA, ES_NUMBER, "", 101);
    const HWND spin = Create(UPDOWN_CLASSA, UDS_SETBUDDYINT, "", 102);
    SendMessageA(spin, UDM_SETBUDDY, W(buddy), 0);
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(99, 0));
    sequence.Take();

    ASSERT_TRUE(SendMessageA(spin, AFXM_INPUT_CLICK, 1, 0));
    const std::vector<SeenMessage> seen = sequence.Take();
    EXPECT_TRUE(
        SequenceIs(seen, {{AFXM_INPUT_CLICK, Sent},
                          Notify(UDN_DELTAPOS),
                          {WM_SETTEXT, Sent},
                          Command(EN_UPDATE),
                          Command(EN_CHANGE),
                          {WM_VSCROLL, Sent | Parent | WParam, MAKEWPARAM(SB_THUMBPOSITION, 100)},
                          {WM_VSCROLL, Sent | Parent | WParam, MAKEWPARAM(SB_ENDSCROLL, 100)}}));
    EXPECT_EQ(TextOf(buddy), "100");
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), 100);

    // The parent keeps the position by answering UDN_DELTAPOS: nothing else follows.
    refusedNotification = UDN_DELTAPOS;
    ASSERT_TRUE(SendMessageA(spin, AFXM_INPUT_CLICK, static_cast<WPARAM>(-1), 0));
    EXPECT_TRUE(SequenceIs(sequence.TakeOf(parent), {Notify(UDN_DELTAPOS)}));
    EXPECT_EQ(TextOf(buddy), "100");
}

// The recorder is not used, since what matters is the value each message returns and the position
// it leaves.
TEST(Progress, AnswersThePreviousValueAndKeepsThePositionInRange) {
    InitCommonControls();
    const HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 100, 10, nullptr,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        LRESULT positionAfter;
    };
    // Order matters, as every row continues from the last. A delta of -30 takes 100 to 70, a step
    // of 20 gives 90, and the next would be 110, above the limit, so the bar returns to 0.
    // Narrowing the range to 10 to 20 then moves the position up to 10.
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
    // Both failure texts print the message and its wParam in hexadecimal, which identifies the
    // row.
    for (const Case& each : cases) {
        EXPECT_EQ(SendMessageA(bar, each.message, each.wParam, each.lParam), each.answer)
            << std::hex << each.message << " " << each.wParam;
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), each.positionAfter)
            << std::hex << each.message << " " << each.wParam;
    }
    // There is no fixture to clean up, so the test destroys its own window.
    DestroyWindow(bar);
}

}  // namespace
}  // namespace afx::testing
