/*
 * Exercises the window calls against real windows of a test class: creation, destruction, text,
 * focus, geometry, painting, subclassing and lookup by title. Most tests give a window a handler
 * that records messages and returns nothing, so DefWindowProc still does the default work, then
 * compare the record with the exact expected order. Logs are cleared after setup so that creation
 * messages do not count. Windows live in state shared by the whole process, so each test destroys
 * what it creates, or a later title search or focus check could find it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/tests/window_test_helpers.h"
#include "win32/window.h"
#include "win32/window_desktop.h"

namespace win32 {
namespace {

using testing::CreateChild;
using testing::CreateTestWindow;
using ::testing::ElementsAre;
using testing::Handler;
using testing::Join;
using testing::MessageLog;
using testing::StartThread;
using testing::WindowOptions;

// An empty result marks a message the tests do not track; Logging relies on it to leave such
// messages out, so adding a case here changes the expected lists of the tests that use it.
std::string Name(UINT message) {
    switch (message) {
        case WM_NCCREATE:
            return "NCCREATE";
        case WM_CREATE:
            return "CREATE";
        case WM_SIZE:
            return "SIZE";
        case WM_MOVE:
            return "MOVE";
        case WM_SHOWWINDOW:
            return "SHOWWINDOW";
        case WM_DESTROY:
            return "DESTROY";
        case WM_NCDESTROY:
            return "NCDESTROY";
        case WM_ENABLE:
            return "ENABLE";
        case WM_SETFOCUS:
            return "SETFOCUS";
        case WM_KILLFOCUS:
            return "KILLFOCUS";
        case WM_ACTIVATE:
            return "ACTIVATE";
        case WM_PAINT:
            return "PAINT";
        case WM_SETTEXT:
            return "SETTEXT";
        default:
            return "";
    }
}

// Logs the named messages as "<tag> <message>" and leaves them to DefWindowProc.
Handler Logging(MessageLog& log, std::string tag) {
    // The log is held by reference and must outlive the window, since destruction still sends
    // messages to this handler. The tag is copied.
    return [&log, tag](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (const std::string name = Name(message); !name.empty()) {
            log.Add(tag + " " + name);
        }
        return std::nullopt;
    };
}

// Text longer than 63 bytes would be cut, as the buffer also holds the terminating null.
std::string TextOf(HWND window) {
    char text[64];
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The error is cleared first, so a code left by an earlier call cannot satisfy the check. The
// call's own result is dropped; a test that cares about it asserts inside the lambda.
DWORD ErrorAfter(auto call) {
    SetLastError(0);
    call();
    return GetLastError();
}

TEST(Window, CreationSendsItsMessagesInOrderAndTakesTheTitle) {
    MessageLog log;
    HWND window = CreateTestWindow(Logging(log, "w"),
                                   WindowOptions{"Halvo Ravlan", WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    ASSERT_NE(window, nullptr);
    // WM_SIZE and WM_MOVE come after WM_CREATE has been accepted, and showing the window then
    // brings activation before focus.
    EXPECT_THAT(log.Entries(), ElementsAre("w NCCREATE", "w CREATE", "w SIZE", "w MOVE",
                                           "w SHOWWINDOW", "w ACTIVATE", "w SETFOCUS"));
    EXPECT_EQ(TextOf(window), "Halvo Ravlan");
    EXPECT_EQ(GetWindowTextLengthA(window), 12);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    DestroyWindow(window);
}

TEST(Window, RefusedCreationFailsAndLeavesNoWindow) {
    // Both creation messages can refuse, but with different answers: FALSE for WM_NCCREATE and -1
    // for WM_CREATE.
    for (const UINT refusing : {WM_NCCREATE, WM_CREATE}) {
        MessageLog log;
        std::atomic<HWND> created{nullptr};
        HWND window = CreateTestWindow(
            [&, refusing](HWND self, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                // CreateWindowExA returns null here, so the procedure is the one place where the
                // short-lived handle can be picked up for the IsWindow check.
                created = self;
                log.Add(Name(message));
                if (message == refusing) {
                    return refusing == WM_CREATE ? -1 : FALSE;
                }
                return std::nullopt;
            });
        EXPECT_EQ(window, nullptr);
        EXPECT_FALSE(IsWindow(created));
        // Even a refused window gets WM_NCDESTROY as its last message, and the test procedure
        // depends on that to free its handler.
        EXPECT_EQ(log.Entries().back(), "NCDESTROY");
    }
}

TEST(Window, ClassesAreCheckedOnRegistrationAndUse) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "Window Test Class";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // Class names ignore case, so this spelling collides with the class just registered.
    windowClass.lpszClassName = "WINDOW TEST CLASS";
    EXPECT_EQ(ErrorAfter([&] { EXPECT_EQ(RegisterClassA(&windowClass), 0); }),
              static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    HWND window = CreateWindowExA(0, "window test class", "x", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    char name[32];
    // The name comes back as it was registered, not as CreateWindowExA was given it. The count of
    // 17 leaves out the terminating null.
    EXPECT_EQ(GetClassNameA(window, name, sizeof name), 17);
    EXPECT_STREQ(name, "Window Test Class");
    // A class stays registered while a window uses it; the same call succeeds once the window is
    // destroyed.
    EXPECT_EQ(ErrorAfter([] { UnregisterClassA("Window Test Class", nullptr); }),
              static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("Window Test Class", nullptr));

    EXPECT_EQ(ErrorAfter([] {
                  CreateWindowExA(0, "No Such Class", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr);
              }),
              static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // A child style without a parent is refused even though the class exists, and with an error of
    // its own.
    EXPECT_EQ(ErrorAfter([] {
                  CreateWindowExA(0, testing::TestWindowClass(), "", WS_CHILD, 0, 0, 0, 0, nullptr,
                                  nullptr, nullptr, nullptr);
              }),
              static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST(Window, DestroyGoesDownTheTreeAndLeavesOnlyDeadHandles) {
    MessageLog log;
    HWND child = nullptr;
    bool childAliveDuringParentDestroy = false;
    // The handler reads `child` by reference because the child can be created only after its
    // parent; the variable is filled in before WM_DESTROY arrives.
    HWND parent =
        CreateTestWindow([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_DESTROY) {
                childAliveDuringParentDestroy = IsWindow(child) != FALSE;
            }
            if (message == WM_DESTROY || message == WM_NCDESTROY) {
                log.Add("parent " + Name(message));
            }
            return std::nullopt;
        });
    child = CreateChild(parent, 10, Logging(log, "child"));
    HWND grandchild = CreateChild(child, 11, Logging(log, "grandchild"));
    // WS_POPUP with a parent makes that parent the owner, so this window is not among its children
    // but is still destroyed with it.
    HWND owned = CreateTestWindow(
        [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_DESTROY) {
                log.Add("owned DESTROY");
            }
            return std::nullopt;
        },
        WindowOptions{"", WS_POPUP, parent});
    ASSERT_EQ(GetWindow(owned, GW_OWNER), parent);
    log.Clear();

    ASSERT_TRUE(DestroyWindow(parent));
    // Owned windows go first. WM_DESTROY then travels from parent to grandchild while the whole
    // tree still exists, and WM_NCDESTROY comes back up, so a parent's last message follows those
    // of its descendants. The owned window's handler logs WM_DESTROY alone, hence its single
    // entry.
    EXPECT_THAT(log.Entries(), ElementsAre("owned DESTROY", "parent DESTROY", "child DESTROY",
                                           "grandchild DESTROY", "grandchild NCDESTROY",
                                           "child NCDESTROY", "parent NCDESTROY"));
    EXPECT_TRUE(childAliveDuringParentDestroy);
    // Besides the destroyed windows, the list holds two values that no creation call returned, one
    // small and one with all bits set. Each call must reject them with an error instead of using
    // them as pointers.
    for (HWND gone : {parent, child, grandchild, owned, reinterpret_cast<HWND>(0x1234),
                      reinterpret_cast<HWND>(~std::uintptr_t{0})}) {
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_EQ(ErrorAfter([&] { SetWindowTextA(gone, "x"); }),
                  static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_EQ(ErrorAfter([&] { DestroyWindow(gone); }),
                  static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_EQ(ErrorAfter([&] { ShowWindow(gone, SW_SHOW); }),
                  static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        RECT rect;
        EXPECT_FALSE(GetWindowRect(gone, &rect));
    }
}

TEST(Window, OnlyItsOwnThreadDestroysAWindowAndItsThreadsEndTakesItAway) {
    ManualClockScope clock;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> sawDestroy{false};
    HANDLE thread = StartThread([&] {
        window = CreateTestWindow(
            [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (message == WM_DESTROY) {
                    sawDestroy = true;
                }
                return std::nullopt;
            },
            WindowOptions{"Ended Thread's Window"});
    });
    // Join returns only after the thread has signalled its end, so the checks below see the
    // finished cleanup.
    Join(thread);
    // The thread ended without destroying it: the window went with the thread.
    EXPECT_TRUE(sawDestroy);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindWindowA(nullptr, "Ended Thread's Window"), nullptr);

    // The second thread blocks on this event to keep its window alive while the test thread tries
    // to destroy it.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = StartThread([&] {
        window = CreateTestWindow({});
        WaitForSingleObject(release, INFINITE);
    });
    // Runs the other thread up to its wait, so `window` holds the new handle before it is used
    // here.
    ASSERT_TRUE(clock->RunUntilIdle());
    // The refusal must leave the window intact, which the IsWindow check after it confirms.
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(DestroyWindow(window)); }),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(window));
    SetEvent(release);
    Join(thread);
    CloseHandle(release);
}

TEST(Window, TextGoesThroughTheProcedureAndConvertsBetweenAAndW) {
    HWND window = CreateTestWindow({});
    ASSERT_TRUE(SetWindowTextA(window, "Radio is ON    "));
    EXPECT_EQ(TextOf(window), "Radio is ON    ");  // spaces kept
    // Six bytes hold five characters and the null, so "Radio is ON" is cut to "Radio" and the
    // result is 5.
    char small[6];
    EXPECT_EQ(GetWindowTextA(window, small, sizeof small), 5);
    EXPECT_STREQ(small, "Radio");

    // The last letter is one UTF-16 unit but two UTF-8 bytes, so the same title has length 4 for
    // the W calls and 5 for the A calls.
    ASSERT_TRUE(SetWindowTextW(window, u"Caf\u00e9"));
    EXPECT_EQ(TextOf(window), "Caf\xc3\xa9");
    EXPECT_EQ(GetWindowTextLengthA(window), 5);  // UTF-8 bytes
    EXPECT_EQ(GetWindowTextLengthW(window), 4);
    WCHAR wide[8];
    EXPECT_EQ(GetWindowTextW(window, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"Caf\u00e9");

    // A procedure that answers WM_GETTEXT itself is asked.
    HWND answering = CreateTestWindow(
        [](HWND, UINT message, WPARAM size, LPARAM buffer) -> std::optional<LRESULT> {
            // The size in wParam includes the null, as snprintf expects, and the returned 3 is the
            // number of characters copied, as the message requires.
            if (message == WM_GETTEXT) {
                return std::snprintf(reinterpret_cast<char*>(buffer), size, "%s", "own");
            }
            return std::nullopt;
        });
    EXPECT_EQ(TextOf(answering), "own");
    DestroyWindow(answering);
    DestroyWindow(window);
}

TEST(Window, AWClassTakesWTextWhateverFormTheCallerUses) {
    // Static because a lambda used as a window procedure cannot capture anything.
    static std::u16string seenAtCreate;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE) {
            // The structure is read in its W form although the window is created with
            // CreateWindowExA: the class decides the form its procedure receives, and the caller's
            // strings are converted first.
            seenAtCreate = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpszName;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    windowClass.lpszClassName = u"Wide Test Window";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Wide Test Window", "Caf\xc3\xa9 1", WS_POPUP, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowUnicode(window));
    EXPECT_EQ(seenAtCreate, u"Caf\u00e9 1");
    // Seven UTF-8 bytes: three plain letters, two for the accented one, a space and a digit.
    EXPECT_EQ(GetWindowTextLengthA(window), 7);
    EXPECT_EQ(TextOf(window), "Caf\xc3\xa9 1");
    char cut[5];
    // Five bytes leave room for four plus the null, so the cut falls inside the two-byte letter
    // and only its first byte, C3, is kept.
    EXPECT_EQ(GetWindowTextA(window, cut, sizeof cut), 4);  // cut in the caller's units
    EXPECT_STREQ(cut, "Caf\xc3");
    ASSERT_TRUE(SetWindowTextA(window, "\xc3\xa9t\xc3\xa9"));
    WCHAR wide[8];
    // Five UTF-8 bytes went in through the A call and three UTF-16 units come out.
    EXPECT_EQ(GetWindowTextW(window, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"\u00e9t\u00e9");
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(u"wide test window", nullptr));
}

TEST(Window, DialogItemsAreFoundByIdAmongDirectChildren) {
    HWND dialog = CreateTestWindow({}, WindowOptions{"", WS_POPUP});
    HWND ssid = CreateChild(dialog, 1003);
    HWND apply = CreateChild(dialog, 1);
    HWND group = CreateChild(dialog, 1126);
    // This control sits one level further down, under `group`, to show that GetDlgItem does not
    // search below direct children.
    HWND nested = CreateChild(group, 1127);
    EXPECT_EQ(GetDlgItem(dialog, 1003), ssid);
    EXPECT_EQ(GetDlgItem(dialog, 1), apply);
    EXPECT_EQ(GetDlgCtrlID(nested), 1127);
    EXPECT_EQ(ErrorAfter([&] { EXPECT_EQ(GetDlgItem(dialog, 1127), nullptr); }),
              static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    ASSERT_TRUE(SetDlgItemTextA(dialog, 1003, "ANY"));
    char text[8];
    EXPECT_EQ(GetDlgItemTextA(dialog, 1003, text, sizeof text), 3u);
    EXPECT_STREQ(text, "ANY");
    // Creation order is the order GetWindow walks.
    EXPECT_EQ(GetWindow(dialog, GW_CHILD), ssid);
    EXPECT_EQ(GetWindow(ssid, GW_HWNDNEXT), apply);
    EXPECT_EQ(GetWindow(apply, GW_HWNDNEXT), group);
    EXPECT_EQ(GetWindow(group, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetParent(nested), group);
    // Unlike GetDlgItem, IsChild looks through every level, so the nested control counts as a
    // child of the dialog.
    EXPECT_TRUE(IsChild(dialog, nested));
    EXPECT_EQ(GetAncestor(nested, GA_ROOT), dialog);
    DestroyWindow(dialog);
}

TEST(Window, EnableAndShowReportThePreviousStateAndNotifyOnlyOnChange) {
    MessageLog log;
    HWND parent = CreateTestWindow({}, WindowOptions{"", WS_POPUP | WS_VISIBLE});
    HWND control = CreateChild(parent, 5, Logging(log, "c"));
    log.Clear();

    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // succeeded.
    EXPECT_FALSE(EnableWindow(control, FALSE));  // was enabled
    EXPECT_TRUE(EnableWindow(control, FALSE));   // was disabled; no second WM_ENABLE
    EXPECT_FALSE(IsWindowEnabled(control));
    EXPECT_TRUE(EnableWindow(control, TRUE));
    EXPECT_TRUE(IsWindowEnabled(control));
    // Three calls give two entries, because disabling a window that is already disabled sends
    // nothing.
    EXPECT_THAT(log.Entries(), ElementsAre("c ENABLE", "c ENABLE"));

    log.Clear();
    // ShowWindow returns the earlier visibility. Hide, hide, show therefore gives true, false,
    // false, and only the first and last calls change anything and send a message.
    EXPECT_TRUE(ShowWindow(control, SW_HIDE));  // was visible
    EXPECT_FALSE(ShowWindow(control, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(control));
    EXPECT_FALSE(ShowWindow(control, SW_SHOW));
    EXPECT_THAT(log.Entries(), ElementsAre("c SHOWWINDOW", "c SHOWWINDOW"));
    // A shown child of a hidden parent is not visible.
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(control));
    // Hiding the parent leaves the child's own WS_VISIBLE bit set; IsWindowVisible also takes the
    // ancestors into account.
    EXPECT_TRUE((GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0);
    DestroyWindow(parent);
}

TEST(Window, FocusMovesWithItsNotificationsAndNeverToADisabledWindow) {
    MessageLog log;
    HWND dialog = CreateTestWindow({}, WindowOptions{"", WS_POPUP | WS_VISIBLE});
    HWND first = CreateChild(dialog, 1, Logging(log, "first"));
    HWND second = CreateChild(dialog, 2, Logging(log, "second"));
    // Creating a visible window can give it the focus, so the focus is cleared to make null the
    // known previous value for the first SetFocus.
    SetFocus(nullptr);
    log.Clear();

    EXPECT_EQ(SetFocus(first), nullptr);
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(GetFocus(), second);
    // The window losing the focus hears of it before the new one gains it.
    EXPECT_THAT(log.Entries(), ElementsAre("first SETFOCUS", "first KILLFOCUS", "second SETFOCUS"));

    EnableWindow(second, FALSE);  // the focus leaves a window being disabled
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(second), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // Focus is given to a live window first, so that the null below comes from destroying it and
    // not from the earlier refusal.
    SetFocus(first);
    DestroyWindow(first);
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(dialog);
}

TEST(Window, RectanglesFollowTheFrameAndMovesNotifyTheNewSizes) {
    MessageLog log;
    std::vector<std::pair<UINT, LPARAM>> sizes;
    // The utility's frame: caption and system menu, 535 x 343.
    HWND frame = CreateTestWindow(
        [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_SIZE || message == WM_MOVE) {
                sizes.emplace_back(message, lParam);
            }
            return std::nullopt;
        },
        WindowOptions{"", WS_CAPTION | WS_SYSMENU, nullptr, 0, {10, 20, 545, 363}});
    // The outer size is 535 by 343. A border of 3 on each side and a caption of 19 leave a client
    // area of 529 by 318.
    RECT client;
    ASSERT_TRUE(GetClientRect(frame, &client));
    EXPECT_EQ(client.right, 535 - 2 * 3);
    EXPECT_EQ(client.bottom, 343 - 2 * 3 - 19);
    // The reverse calculation must agree with the one above: 529 + 6 = 535 and 318 + 25 = 343.
    RECT adjusted = client;
    AdjustWindowRect(&adjusted, WS_CAPTION | WS_SYSMENU, FALSE);
    EXPECT_EQ(adjusted.right - adjusted.left, 535);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 343);

    HWND list = CreateChild(frame, 1002);
    // A child's position counts from its parent's client area, so on screen it lands at 10 + 3 + 8
    // = 21 across and 20 + 3 + 19 + 20 = 62 down.
    ASSERT_TRUE(MoveWindow(list, 8, 20, 85, 100, TRUE));
    RECT onScreen;
    ASSERT_TRUE(GetWindowRect(list, &onScreen));
    EXPECT_EQ(onScreen.left, 10 + 3 + 8);
    EXPECT_EQ(onScreen.top, 20 + 3 + 19 + 20);
    POINT point{0, 0};
    // The list has no border, so its client origin is its own corner, (21, 62). Taking away the
    // frame's client origin, (13, 42), gives back (8, 20).
    ClientToScreen(list, &point);
    ScreenToClient(frame, &point);
    EXPECT_EQ(point.x, 8);
    EXPECT_EQ(point.y, 20);

    sizes.clear();
    // The position is unchanged, so WM_SIZE comes without WM_MOVE. It carries the client size, 594
    // by 375, not the outer one.
    ASSERT_TRUE(MoveWindow(frame, 10, 20, 600, 400, TRUE));
    EXPECT_THAT(sizes, ElementsAre(std::pair(WM_SIZE, MAKELPARAM(600 - 6, 400 - 25))));
    sizes.clear();
    // SWP_NOSIZE makes the two zero sizes ignored. WM_MOVE reports the client origin: 50 + 3 = 53
    // and 60 + 3 + 19 = 82.
    ASSERT_TRUE(SetWindowPos(frame, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_THAT(sizes, ElementsAre(std::pair(WM_MOVE, MAKELPARAM(53, 82))));
    DestroyWindow(frame);
}

TEST(Window, AnInvalidWindowIsPaintedOnceWhenNothingElseIsQueued) {
    MSG message;
    // Empties this thread's queue, since messages left by earlier tests would otherwise show up in
    // the recorded order.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    MessageLog log;
    HWND window = CreateTestWindow(Logging(log, "w"));
    // A new window may start out invalid; validating it means that the paints counted below come
    // from the explicit invalidations.
    ValidateRect(window, nullptr);
    log.Clear();

    InvalidateRect(window, nullptr, TRUE);
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    ASSERT_TRUE(UpdateWindow(window));  // paints at once
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    ASSERT_TRUE(UpdateWindow(window));  // nothing to paint
    EXPECT_THAT(log.Entries(), ElementsAre("w PAINT"));

    InvalidateRect(window, nullptr, TRUE);
    PostMessageA(window, WM_APP, 0, 0);
    std::vector<UINT> order;
    // WM_PAINT is produced only when no posted message is left, so WM_APP comes first although the
    // window was invalidated before it was posted. The loop ends because DefWindowProc validates
    // the window; a handler that swallowed WM_PAINT would keep it running.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(message.message);
        DispatchMessageA(&message);  // paint validates, so it comes once
    }
    EXPECT_THAT(order, ElementsAre(WM_APP, WM_PAINT));
    DestroyWindow(window);
}

TEST(Window, StoredValuesAndSubclassing) {
    HWND window = CreateTestWindow({});
    // The test class reserves 16 extra bytes, so an 8-byte value fits at offset 8. At offset 12 it
    // would end at 20, past the reserved space, and is refused. The set call returns the old
    // value, which starts at zero.
    EXPECT_EQ(SetWindowLongPtrA(window, 8, 42), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, 8), 42);
    EXPECT_EQ(ErrorAfter([&] { GetWindowLongPtrA(window, 12); }),
              static_cast<DWORD>(ERROR_INVALID_INDEX));

    // Static so that the replacement procedure, a lambda without captures, can reach the procedure
    // it passes messages on to.
    static WNDPROC original = nullptr;
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND self, UINT message, WPARAM wParam,
                                                         LPARAM lParam) -> LRESULT {
                              if (message == WM_APP) {
                                  return 99;
                              }
                              return CallWindowProcA(original, self, message, wParam, lParam);
                          })));
    EXPECT_EQ(original, testing::TestWindowProcedure);
    // The replacement answers WM_APP itself; the text calls after it go through CallWindowProcA to
    // the original.
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), 99);
    SetWindowTextA(window, "still reaches the original");
    EXPECT_EQ(TextOf(window), "still reaches the original");
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    DestroyWindow(window);
}

TEST(FindWindow, MatchesTheExactTitleAmongTopLevelWindowsHiddenOnesIncluded) {
    HWND tray = CreateTestWindow({}, WindowOptions{"Skylet", WS_POPUP});  // never shown
    HWND frame = CreateTestWindow({}, WindowOptions{"Halvo Ravlan"});
    HWND child = CreateChild(frame, 3);
    SetWindowTextA(child, "Child Title");

    EXPECT_EQ(FindWindowA(nullptr, "Skylet"), tray);
    EXPECT_EQ(FindWindowW(nullptr, u"Halvo Ravlan"), frame);
    EXPECT_EQ(FindWindowA("testwindow", "Skylet"), tray);  // class names fold case
    // The misses cover different case, a trailing space, a mere prefix, and the title of a child
    // window, which is not top-level.
    for (const char* title : {"skylet", "Skylet ", "Halvo", "Child Title"}) {
        EXPECT_EQ(FindWindowA(nullptr, title), nullptr) << title;
    }
    // When both class and title are given, both have to match.
    EXPECT_EQ(FindWindowA("Other", "Skylet"), nullptr);
    SetWindowTextA(frame, "Renamed");
    EXPECT_EQ(FindWindowA(nullptr, "Halvo Ravlan"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Renamed"), frame);

    EXPECT_TRUE(SetForegroundWindow(tray));
    EXPECT_EQ(GetForegroundWindow(), tray);
    // Destroying the foreground window leaves no foreground window at all; `frame` does not take
    // its place.
    DestroyWindow(tray);
    EXPECT_EQ(FindWindowA(nullptr, "Skylet"), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    DestroyWindow(frame);
}

}  // namespace
}  // namespace win32
