// Focus and activation as message sequences, in the order Windows sends them. Entries marked
// Optional are messages Windows sends there that our windows leave out (docs/windows.md).
#include <gtest/gtest.h>

#include "win32/messages.h"
#include "win32/tests/message_sequence.h"
#include "win32/tests/window_test_helpers.h"
#include "win32/window.h"

namespace win32 {
namespace {

using testing::CreateChild;
using testing::CreateTestWindow;
using testing::ExpectedMessage;
using testing::MessageSequence;
using testing::SequenceIs;
using testing::WindowOptions;
using enum testing::SequenceFlag;

WPARAM W(HWND window) {
    return reinterpret_cast<WPARAM>(window);
}
LPARAM L(HWND window) {
    return reinterpret_cast<LPARAM>(window);
}

// Leaves the thread with no active window and no focus, as a fresh program starts.
void ClearInput() {
    SetFocus(nullptr);
    SetActiveWindow(nullptr);
}

TEST(FocusSequence, ShowingATopLevelWindowActivatesItAndGivesItTheFocus) {
    ClearInput();
    MessageSequence sequence;
    HWND window = CreateTestWindow({}, WindowOptions{"Shown", WS_OVERLAPPEDWINDOW});
    sequence.Watch(window);

    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {
                                                {WM_SHOWWINDOW, Sent | WParam, TRUE},
                                                {WM_WINDOWPOSCHANGING, Sent | Optional},
                                                {WM_ACTIVATEAPP, Sent | Optional},
                                                {WM_NCACTIVATE, Sent | Optional},
                                                {WM_ACTIVATE, Sent | WParam, WA_ACTIVE},
                                                {WM_SETFOCUS, Sent | WParam, 0},
                                                {WM_WINDOWPOSCHANGED, Sent | Optional},
                                            }));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);  // keys aimed at the focus reach the window

    // Shown again: nothing changes, nothing is sent.
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {}));
    DestroyWindow(window);
}

TEST(FocusSequence, AWindowThatPassesTheFocusOnKeepsItOffItself) {
    // A frame hands the focus to its view from WM_SETFOCUS, as the class library's frame does.
    ClearInput();
    MessageSequence sequence;
    HWND view = nullptr;
    HWND frame = CreateTestWindow(
        [&view](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_SETFOCUS && view != nullptr) {
                SetFocus(view);
                return 0;
            }
            return std::nullopt;
        },
        WindowOptions{"Frame", WS_OVERLAPPEDWINDOW});
    view = CreateChild(frame, 59648);
    sequence.Watch(frame);
    sequence.Watch(view);

    ShowWindow(frame, SW_SHOWNORMAL);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {
                                                {WM_SHOWWINDOW, Sent | WParam, TRUE},
                                                {WM_ACTIVATE, Sent | WParam, WA_ACTIVE},
                                                {WM_SETFOCUS, Sent | WParam, 0},
                                                {WM_KILLFOCUS, Sent | WParam, W(view)},
                                                {WM_SETFOCUS, Sent | WParam, W(frame)},
                                            }));
    EXPECT_EQ(GetFocus(), view);
    DestroyWindow(frame);
}

TEST(FocusSequence, MinimisedOrHiddenShowsLeaveTheFocusAlone) {
    ClearInput();
    MessageSequence sequence;
    HWND window = CreateTestWindow({}, WindowOptions{"Quiet", WS_OVERLAPPEDWINDOW});
    sequence.Watch(window);

    for (const int command : {SW_SHOWMINNOACTIVE, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_HIDE}) {
        ShowWindow(window, command);
        for (const auto& seen : sequence.Take()) {
            EXPECT_NE(seen.message, WM_SETFOCUS) << "show command " << command;
            EXPECT_NE(seen.message, WM_ACTIVATE) << "show command " << command;
        }
        EXPECT_EQ(GetFocus(), nullptr) << "show command " << command;
    }
    DestroyWindow(window);
}

TEST(FocusSequence, SetFocusIntoAnotherTopLevelWindowActivatesItFirst) {
    ClearInput();
    MessageSequence sequence;
    HWND first = CreateTestWindow({}, WindowOptions{"First", WS_POPUP | WS_VISIBLE});
    HWND firstEdit = CreateChild(first, 1);
    HWND second = CreateTestWindow({}, WindowOptions{"Second", WS_POPUP | WS_VISIBLE});
    HWND secondEdit = CreateChild(second, 2);
    SetFocus(firstEdit);
    ASSERT_EQ(GetActiveWindow(), first);
    for (HWND each : {first, firstEdit, second, secondEdit}) {
        sequence.Watch(each);
    }

    EXPECT_EQ(SetFocus(secondEdit), firstEdit);  // the focus before the call
    // The old window is deactivated and the new one activated while the old focus still has
    // the keyboard; the new window's activation takes the focus (DefWindowProc), and SetFocus
    // moves it on to the control.
    EXPECT_TRUE(SequenceIs(sequence.Take(),
                           {
                               {WM_NCACTIVATE, Sent | WParam | Optional, FALSE},
                               {WM_ACTIVATE, Sent | WParam | LParam, WA_INACTIVE, L(second)},
                               {WM_ACTIVATEAPP, Sent | Optional},
                               {WM_NCACTIVATE, Sent | WParam | Optional, TRUE},
                               {WM_ACTIVATE, Sent | WParam | LParam, WA_ACTIVE, L(first)},
                               {WM_KILLFOCUS, Sent | WParam, W(second)},
                               {WM_SETFOCUS, Sent | WParam, W(firstEdit)},
                               {WM_KILLFOCUS, Sent | WParam, W(secondEdit)},
                               {WM_SETFOCUS, Sent | WParam, W(second)},
                           }));
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), secondEdit);

    // Within the active window only the focus moves.
    HWND other = CreateChild(second, 3);
    sequence.Watch(other);
    SetFocus(other);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {
                                                {WM_KILLFOCUS, Sent | WParam, W(other)},
                                                {WM_SETFOCUS, Sent | WParam, W(secondEdit)},
                                            }));
    DestroyWindow(second);
    DestroyWindow(first);
}

TEST(FocusSequence, AnActivationThatMovesTheFocusElsewhereWins) {
    // A window that sends the focus elsewhere on activation (a dialog giving it back to its
    // control) gets it there; SetFocus then moves it on to the window it was asked for.
    ClearInput();
    MessageSequence sequence;
    HWND first = CreateTestWindow({}, WindowOptions{"First", WS_POPUP | WS_VISIBLE});
    HWND saved = nullptr;
    HWND second = CreateTestWindow(
        [&saved](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
                SetFocus(saved);
                return 0;
            }
            return std::nullopt;
        },
        WindowOptions{"Second", WS_POPUP});
    saved = CreateChild(second, 1);
    HWND target = CreateChild(second, 2);
    SetFocus(first);
    sequence.Watch(saved);
    sequence.Watch(target);

    SetFocus(target);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {
                                                {WM_SETFOCUS, Sent | WParam, W(first)},
                                                {WM_KILLFOCUS, Sent | WParam, W(target)},
                                                {WM_SETFOCUS, Sent | WParam, W(saved)},
                                            }));
    EXPECT_EQ(GetFocus(), target);
    DestroyWindow(second);
    DestroyWindow(first);
}

TEST(MessageSequence, NamesTheFirstDifferenceAndSkipsOptionalEntries) {
    const std::vector<testing::SeenMessage> seen = {
        {nullptr, WM_SHOWWINDOW, Sent, TRUE, 0, 0},
        {nullptr, WM_APP, Posted, 7, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(
        seen,
        {{WM_SHOWWINDOW, Sent}, {WM_NCACTIVATE, Sent | Optional}, {WM_APP, Posted | WParam, 7}}));
    const ::testing::AssertionResult wrongWParam =
        SequenceIs(seen, {{WM_SHOWWINDOW, Sent}, {WM_APP, Posted | WParam, 8}});
    EXPECT_FALSE(wrongWParam);
    EXPECT_NE(std::string(wrongWParam.message()).find("entry 1"), std::string::npos);
    EXPECT_FALSE(SequenceIs(seen, {{WM_SHOWWINDOW, Posted}, {WM_APP, Posted}}));
    EXPECT_FALSE(SequenceIs(seen, {{WM_SHOWWINDOW, Sent}}));  // one left over
    EXPECT_FALSE(SequenceIs(seen, {{WM_SHOWWINDOW, Sent}, {WM_APP, Posted}, {WM_CLOSE, Sent}}));
    EXPECT_FALSE(SequenceIs(seen, {{WM_SHOWWINDOW, Sent | Parent}, {WM_APP, Posted}}));
}

TEST(MessageSequence, TellsPostedFromSentMessages) {
    MessageSequence sequence;
    HWND window =
        CreateTestWindow([](HWND self, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_APP) {
                SendMessageA(self, WM_APP + 1, 0, 0);  // sent while a posted one runs
            }
            return std::nullopt;
        });
    sequence.Watch(window);
    PostMessageA(window, WM_APP, 1, 2);
    SendMessageA(window, WM_APP, 3, 4);
    testing::DispatchPosted();
    EXPECT_TRUE(SequenceIs(sequence.Take(), {
                                                {WM_APP, Sent | WParam | LParam, 3, 4},
                                                {WM_APP + 1, Sent},
                                                {WM_APP, Posted | WParam | LParam, 1, 2},
                                                {WM_APP + 1, Sent},
                                            }));
    DestroyWindow(window);
}

}  // namespace
}  // namespace win32
