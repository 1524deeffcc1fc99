/*
 * Exercises message queues, cross-thread sends, timers and their neighbours, mostly with windows
 * that live on threads of their own. A typical test starts a thread, lets the manual clock run
 * until it is idle so that the window and queue exist, then posts, sends or advances time and
 * checks the outcome. Handles shared between threads are atomic, while plain results are read
 * after the thread that writes them has been joined. Tests that use the calling thread's queue
 * drain it first, since that queue outlives a single test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/sync.h"
#include "win32/tests/window_test_helpers.h"
#include "win32/window.h"

namespace win32 {
namespace {

using namespace std::chrono_literals;
using testing::CreateTestWindow;
using ::testing::ElementsAre;
using testing::Join;
using ::testing::Pair;
using testing::StartThread;
using testing::StartUiThread;
using testing::Timeline;

// A window that ends its thread's loop when destroyed; other messages go to `handler`.
HWND CreateMainWindow(testing::Handler handler) {
    // The handler sees WM_DESTROY too, after the quit request has been made. An empty handler is
    // allowed and counts as giving no answer.
    return CreateTestWindow(
        [handler = std::move(handler)](HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_DESTROY) {
                PostQuitMessage(0);
            }
            return handler ? handler(window, message, wParam, lParam) : std::nullopt;
        });
}

// Posting WM_CLOSE starts a chain: default handling destroys the window, WM_DESTROY posts the quit
// request, the loop ends and the join returns. A handler that answered WM_CLOSE itself would break
// the chain and leave the join waiting.
void CloseAndJoin(HWND window, HANDLE thread) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    Join(thread);
}

// Drains what the calling thread's queue holds, so tests on the test's own thread start clean.
void DrainOwnQueue() {
    // Messages are removed without being dispatched, so no window procedure acts on them. A
    // pending quit request is taken out as well.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(MessageQueue, PostedMessagesKeepTheirOrderPerPoster) {
    ManualClockScope clock;
    constexpr WPARAM kCount = 1000;
    std::vector<std::pair<UINT, WPARAM>> seen;
    DWORD uiThread = 0;
    HANDLE ui = StartThread(
        [&] {
            MSG message;
            // Comparing with > 0 ends the loop both on WM_QUIT, which gives 0, and on an error,
            // which gives -1.
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                seen.emplace_back(message.message, message.wParam);
            }
        },
        0, &uiThread);
    // Posting to a thread fails until that thread has a message queue, and uiThread must be filled
    // in too. Waiting for idle settles both before the first post.
    ASSERT_TRUE(clock->RunUntilIdle());
    // A second poster races with this thread; each poster's messages must stay in its order.
    HANDLE poster = StartThread([&] {
        for (WPARAM i = 0; i < kCount; ++i) {
            PostThreadMessageA(uiThread, WM_APP + 2, i, 0);
        }
    });
    for (WPARAM i = 0; i < kCount; ++i) {
        ASSERT_TRUE(PostThreadMessageA(uiThread, WM_APP + 1, i, 0));
    }
    // The poster has to finish before WM_QUIT is posted, so that all its messages are in the queue
    // by then. Joining the reader next makes it sound to read `seen` here without a lock.
    Join(poster);
    PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
    Join(ui);

    ASSERT_EQ(seen.size(), 2 * kCount);
    WPARAM next[2] = {0, 0};
    for (const auto& [message, value] : seen) {
        // WM_APP + 1 selects slot 0 and WM_APP + 2 slot 1, so each poster has its own counter.
        // Taking value + 1 as the next expectation, instead of counting up, reports a single gap
        // once and not for every later message.
        WPARAM& expected = next[message - (WM_APP + 1)];
        EXPECT_EQ(value, expected) << "poster " << message - WM_APP;
        expected = value + 1;
    }
}

TEST(MessageQueue, QuitComesAfterThePostedMessagesAndEndsGetMessage) {
    DrainOwnQueue();
    const DWORD self = GetCurrentThreadId();
    PostThreadMessageA(self, WM_APP, 1, 0);
    // Quit is a request kept apart from the posted messages, so it does not hold its place in
    // line: the message posted after it still arrives first, giving 1, 2 and then quit with exit
    // code 3.
    PostQuitMessage(3);
    PostThreadMessageA(self, WM_APP, 2, 0);
    MSG message;
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.wParam, 1u);
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.wParam, 2u);
    // Peeking without removing leaves the quit request in place.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, PeekMessageFiltersByWindowAndRangeAndRemovesOnlyWhenAsked) {
    DrainOwnQueue();
    HWND first = CreateTestWindow({});
    HWND second = CreateTestWindow({});
    DrainOwnQueue();  // creation may have left paint requests
    // A pending paint request would appear as an extra message in the unfiltered peeks below and
    // upset the final check for an empty queue.
    ValidateRect(first, nullptr);
    ValidateRect(second, nullptr);
    PostMessageA(first, WM_USER + 1, 0, 0);
    PostMessageA(second, WM_USER + 2, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);

    struct Case {
        HWND window;
        UINT min, max;
        UINT expected;  // 0: nothing
    };
    // Each case peeks without removing, so all see the same three messages and their order does
    // not matter. A range of 0 to 0 means no range filter. The last case finds nothing because
    // WM_APP was posted to the thread and belongs to no window.
    const Case cases[] = {
        {nullptr, 0, 0, WM_USER + 1},
        {second, 0, 0, WM_USER + 2},
        {kThreadMessagesOnly, 0, 0, WM_APP},
        {nullptr, WM_APP, WM_APP, WM_APP},
        {nullptr, WM_USER + 2, WM_USER + 5, WM_USER + 2},
        {first, WM_APP, WM_APP, 0},
    };
    for (const Case& c : cases) {
        MSG message{};
        const BOOL found = PeekMessageA(&message, c.window, c.min, c.max, PM_NOREMOVE);
        EXPECT_EQ(found, c.expected != 0 ? TRUE : FALSE) << std::hex << c.expected;
        if (found) {
            EXPECT_EQ(message.message, c.expected);
        }
    }
    MSG message;
    // Takes a message from the middle of the queue. The two left over must keep their order,
    // WM_USER + 1 before WM_APP.
    ASSERT_TRUE(PeekMessageA(&message, second, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&message, second, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    DestroyWindow(first);
    SetLastError(0);
    EXPECT_FALSE(PeekMessageA(&message, first, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // The error value -1 is nonzero, so a loop that tests just for nonzero would go on with a
    // message that was not filled in.
    EXPECT_EQ(GetMessageA(&message, first, 0, 0), -1);
    DestroyWindow(second);
}

TEST(MessageQueue, PostingToAMissingWindowOrThreadFails) {
    HWND window = CreateTestWindow({});
    // The handle is kept after destruction on purpose, as a stale value that once named a window.
    DestroyWindow(window);
    struct Case {
        BOOL result;
        LONG error;
    };
    const Case cases[] = {
        {PostMessageA(window, WM_APP, 0, 0), ERROR_INVALID_WINDOW_HANDLE},
        {PostMessageA(reinterpret_cast<HWND>(0x1234), WM_APP, 0, 0), ERROR_INVALID_WINDOW_HANDLE},
        {PostThreadMessageA(0x7FFFFFF0, WM_APP, 0, 0), ERROR_INVALID_THREAD_ID},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, FALSE);
    }
    SetLastError(0);
    PostThreadMessageA(0x7FFFFFF0, WM_APP, 0, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    // A result of 0 from SendMessageA is also a valid answer from a window, so the last error is
    // what tells failure apart, and it has to be cleared beforehand.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(MessageQueue, AFullQueueRefusesMorePosts) {
    DrainOwnQueue();
    const DWORD self = GetCurrentThreadId();
    // The limit is exact: 10000 posts are accepted and the next one is refused. Draining then
    // makes room again, which shows that the limit counts waiting messages and not posts made.
    for (std::size_t i = 0; i < 10000; ++i) {
        ASSERT_TRUE(PostThreadMessageA(self, WM_APP, i, 0));
    }
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(self, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    DrainOwnQueue();
    EXPECT_TRUE(PostThreadMessageA(self, WM_APP, 0, 0));
    DrainOwnQueue();
}

TEST(SendMessage, FromAnotherThreadRunsOnTheWindowsThreadAndReturnsItsResult) {
    ManualClockScope clock;
    std::atomic<HWND> window{nullptr};
    DWORD uiThread = 0;
    HANDLE ui = StartUiThread(
        [&] {
            window = CreateMainWindow(
                [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                    if (message == WM_APP) {
                        // The sum proves two things at once: which thread ran the handler, and
                        // that wParam arrived. Sending 5 must give uiThread + 5.
                        return GetCurrentThreadId() + wParam;
                    }
                    if (message == WM_APP + 1) {
                        // InSendMessage is true while a procedure handles a message sent from
                        // another thread, which is the case when the test's thread sends this.
                        return InSendMessage();
                    }
                    return std::nullopt;
                });
        },
        &uiThread);
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(SendMessageA(window, WM_APP, 5, 0), static_cast<LRESULT>(uiThread + 5));
    EXPECT_EQ(SendMessageA(window, WM_APP + 1, 0, 0), TRUE);
    // A participant thread sends as well.
    LRESULT fromWorker = 0;
    Join(StartThread([&] { fromWorker = SendMessageA(window, WM_APP, 1, 0); }));
    EXPECT_EQ(fromWorker, static_cast<LRESULT>(uiThread + 1));
    CloseAndJoin(window, ui);
}

TEST(SendMessage, TwoThreadsSendingToEachOtherBothGetTheirAnswers) {
    ManualClockScope clock;
    // Manual reset, so one SetEvent releases both handlers. An auto-reset event would let one
    // through and leave the other waiting.
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> windows[2] = {nullptr, nullptr};
    std::atomic<LRESULT> answers[2] = {0, 0};
    HANDLE threads[2];
    for (int side = 0; side < 2; ++side) {
        // `side` is captured by value because the loop variable changes, and is then gone, while
        // the threads still run.
        threads[side] = StartUiThread([&, side] {
            windows[side] = CreateMainWindow(
                [&, side](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                    HWND other = windows[1 - side];
                    switch (message) {
                        case WM_APP:  // go: both sides are inside this handler when they send
                            WaitForSingleObject(start, INFINITE);
                            // Both threads can be blocked here at the same moment. Each must serve
                            // the other's incoming send while it waits for its own answer, or the
                            // two would deadlock.
                            answers[side] = SendMessageA(other, WM_APP + 1, 0, 0);
                            return 0;
                        case WM_APP + 1:
                            // Side 0 answers 10 and side 1 answers 20, so a stored answer tells
                            // which window gave it: answers[0] must be 20.
                            return 10 * (side + 1);
                        case WM_APP + 2:  // nested: the other side calls back while we wait
                            return SendMessageA(other, WM_APP + 3, 0, 0) + 1;
                        case WM_APP + 3:
                            return SendMessageA(other, WM_APP + 1, 0, 0) + 100;
                        default:
                            return std::nullopt;
                    }
                });
        });
    }
    ASSERT_TRUE(clock->RunUntilIdle());
    PostMessageA(windows[0], WM_APP, 0, 0);
    PostMessageA(windows[1], WM_APP, 0, 0);
    // Both handlers must be waiting on the event before it is set. Otherwise one side could answer
    // from its ordinary loop, and the crossed sends would go untested.
    ASSERT_TRUE(clock->RunUntilIdle());
    SetEvent(start);
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(answers[0], 20);
    EXPECT_EQ(answers[1], 10);
    // 0 asks 1, which asks 0 while 0 still waits for 1: 10 + 100 + 1.
    EXPECT_EQ(SendMessageA(windows[0], WM_APP + 2, 0, 0), 111);
    CloseAndJoin(windows[0], threads[0]);
    CloseAndJoin(windows[1], threads[1]);
    CloseHandle(start);
}

TEST(SendMessage, GivesUpOnTheClockOrWhenTheWindowsThreadEnds) {
    ManualClockScope clock;
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window{nullptr};
    // The window's thread stops answering: it waits without looking at its queue.
    HANDLE ui = StartThread([&] {
        window = CreateTestWindow({});
        WaitForSingleObject(release, INFINITE);
    });
    ASSERT_TRUE(clock->RunUntilIdle());
    // The results start with values that differ from the expected ones, so a thread that did not
    // store its outcome makes the test fail.
    BOOL timedOut = TRUE;
    DWORD timeoutError = 0;
    long long gaveUpAt = -1;
    HANDLE patient = StartThread([&] {
        DWORD_PTR result = 7;
        timedOut =
            static_cast<BOOL>(SendMessageTimeoutA(window, WM_APP, 0, 0, SMTO_NORMAL, 100, &result));
        timeoutError = GetLastError();
        gaveUpAt = testing::NowMs();
    });
    LRESULT sent = -1;
    DWORD sendError = 0;
    HANDLE waiting = StartThread([&] {
        sent = SendMessageA(window, WM_APP, 0, 0);
        sendError = GetLastError();
    });
    // One sender has a limit of 100 ms and gives up when the clock gets there. The other has no
    // limit and stays blocked until the window's thread ends.
    ASSERT_TRUE(clock->Advance(100ms));
    Join(patient);
    EXPECT_EQ(timedOut, FALSE);
    EXPECT_EQ(timeoutError, static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(gaveUpAt, 100);

    // Ending the thread destroys its window, which completes the send still waiting with result 0
    // and an invalid-handle error. The event must be set before either join, as both threads
    // depend on it.
    SetEvent(release);
    Join(ui);
    Join(waiting);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(sendError, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(window));
    CloseHandle(release);
}

// A timer procedure is a plain function with no argument for context, so the timeline reaches it
// through this pointer. It must be set before the timer can fire and cleared after the loop's
// thread has ended, since the timeline is local to the test.
Timeline* callbackTimeline = nullptr;

void RecordCallback(HWND, UINT message, UINT_PTR, DWORD) {
    if (message == WM_TIMER) {
        callbackTimeline->Add("callback");
    }
}

TEST(Timer, TimersFireOnTheManualClockInOrder) {
    ManualClockScope clock;
    Timeline timeline;
    callbackTimeline = &timeline;
    std::atomic<HWND> window{nullptr};
    HANDLE ui = StartUiThread([&] {
        window = CreateMainWindow(
            [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                if (message == WM_TIMER) {
                    timeline.Add("timer " + std::to_string(wParam));
                    return 0;
                }
                return std::nullopt;
            });
        SetTimer(window, 1, 100, nullptr);
        SetTimer(window, 2, 250, nullptr);
        // With no window, the id passed in is ignored and a new nonzero id is returned.
        // Dispatching the resulting WM_TIMER calls the procedure directly.
        EXPECT_NE(SetTimer(nullptr, 0, 150, RecordCallback), 0u);
    });
    // Two ties show the order. At 300 the callback, re-armed at 150, precedes timer 1, re-armed at
    // 200. At 500 timer 2, re-armed at 250, precedes timer 1, re-armed at 400.
    ASSERT_TRUE(clock->Advance(500ms));
    // Timers due at the same time come in the order they were (re-)armed.
    EXPECT_THAT(timeline.Entries(),
                ElementsAre(Pair("timer 1", 100), Pair("callback", 150), Pair("timer 1", 200),
                            Pair("timer 2", 250), Pair("callback", 300), Pair("timer 1", 300),
                            Pair("timer 1", 400), Pair("callback", 450), Pair("timer 2", 500),
                            Pair("timer 1", 500)));
    CloseAndJoin(window, ui);
    callbackTimeline = nullptr;
}

TEST(Timer, WmTimerComesOnlyWhenTheQueueIsEmptyAndOnceForMissedPeriods) {
    ManualClockScope clock;
    Timeline timeline;
    std::atomic<HWND> window{nullptr};
    HANDLE ui = StartUiThread([&] {
        window = CreateMainWindow([&](HWND, UINT message, WPARAM wParam,
                                      LPARAM) -> std::optional<LRESULT> {
            if (message == WM_TIMER || message == WM_APP) {
                timeline.Add((message == WM_TIMER ? "timer " : "app ") + std::to_string(wParam));
                return 0;
            }
            return std::nullopt;
        });
        SetTimer(window, 7, 10, nullptr);
        for (WPARAM i = 0; i < 3; ++i) {
            PostMessageA(window, WM_APP, i, 0);
        }
        Sleep(35);  // three periods pass while the thread is busy
    });
    // The periods ending at 10, 20 and 30 pass during the sleep, yet one WM_TIMER results,
    // delivered at 35 behind the three posted messages. The next period counts from that delivery,
    // so the timer fires at 45 and not at 40, where just the extra posted message arrives.
    ASSERT_TRUE(clock->Advance(40ms));
    PostMessageA(window, WM_APP, 3, 0);  // wakes the loop that waits for the timer
    ASSERT_TRUE(clock->Advance(5ms));
    EXPECT_THAT(timeline.Entries(),
                ElementsAre(Pair("app 0", 35), Pair("app 1", 35), Pair("app 2", 35),
                            Pair("timer 7", 35), Pair("app 3", 40), Pair("timer 7", 45)));
    CloseAndJoin(window, ui);
}

TEST(Timer, KillTimerStopsItAndOnlyTheOwningThreadMaySetOne) {
    ManualClockScope clock;
    std::atomic<int> ticks{0};
    std::atomic<HWND> window{nullptr};
    HANDLE ui = StartUiThread([&] {
        window =
            CreateMainWindow([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (message == WM_TIMER) {
                    ++ticks;
                }
                // KillTimer is reached by sending this message, so that it runs on the thread that
                // owns the timer. Its result travels back as the answer to the send.
                if (message == WM_APP) {
                    return KillTimer(window, 1);
                }
                return std::nullopt;
            });
        SetTimer(window, 1, 100, nullptr);
    });
    // The ticks at 100 and 200 fall inside the 250 ms. The 500 ms advanced after the kill would
    // add five more if the timer were still alive.
    ASSERT_TRUE(clock->Advance(250ms));
    EXPECT_EQ(ticks, 2);
    SetLastError(0);
    EXPECT_EQ(SetTimer(window, 2, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), TRUE);
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), FALSE);  // already gone
    ASSERT_TRUE(clock->Advance(500ms));
    EXPECT_EQ(ticks, 2);
    CloseAndJoin(window, ui);
}

bool forgedCallbackRan = false;
void ForgedCallback(HWND, UINT, UINT_PTR, DWORD) {
    forgedCallbackRan = true;
}

TEST(Timer, DispatchCallsOnlyTheProcedureOfALiveTimer) {
    // WM_TIMER carries the address of its procedure in lParam. No timer was set with this one, so
    // dispatching must not call the address merely because the message holds it.
    MSG forged{nullptr, WM_TIMER, 1, reinterpret_cast<LPARAM>(ForgedCallback), 0, {}};
    DispatchMessageA(&forged);
    EXPECT_FALSE(forgedCallbackRan);
}

TEST(MsgWait, ReturnsForAPostedMessageOrASignalledHandle) {
    ManualClockScope clock;
    // Auto-reset, so the second wait uses up the signal and the third has nothing left to return
    // for but its timeout.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::vector<DWORD> results;
    DWORD waiter = 0;
    HANDLE thread = StartThread(
        [&] {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the Win32 way to get a queue
            for (int i = 0; i < 3; ++i) {
                // With one handle, WAIT_OBJECT_0 means the event and WAIT_OBJECT_0 + 1 means that
                // a message arrived. The three rounds therefore give message, event and timeout,
                // in that order.
                const DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, 50, QS_ALLINPUT);
                results.push_back(result);
                // Empties the queue so that a message already reported cannot end the next wait.
                while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                }
            }
        },
        0, &waiter);
    ASSERT_TRUE(clock->RunUntilIdle());
    PostThreadMessageA(waiter, WM_APP, 0, 0);
    ASSERT_TRUE(clock->RunUntilIdle());
    SetEvent(event);
    // No time has passed before this, so the third wait begins at 0 and its 50 ms run out exactly
    // at the end of this step.
    ASSERT_TRUE(clock->Advance(50ms));
    Join(thread);
    EXPECT_THAT(results, ElementsAre(WAIT_OBJECT_0 + 1, WAIT_OBJECT_0, WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(RegisterWindowMessage, GivesOneNumberPerNameWhateverTheCase) {
    const UINT first = RegisterWindowMessageA("CheckRavlanIsRunning");
    // Registered messages take numbers from 0xC000 to 0xFFFF, clear of the WM_USER and WM_APP
    // ranges. A result of 0 lies outside them and so can signal failure, as for the empty and null
    // names below.
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("checkravlanisrunning"), first);
    EXPECT_EQ(RegisterWindowMessageW(u"CHECKRAVLANISRUNNING"), first);
    EXPECT_NE(RegisterWindowMessageA("CloseExitRavlan"), first);
    SetLastError(0);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST(MessageBeep, IsRecordedForTests) {
    // Taking the list also empties it, so this first call discards beeps recorded by earlier
    // tests.
    TakeMessageBeeps();
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBeep(MB_OK);
    EXPECT_THAT(TakeMessageBeeps(), ElementsAre(MB_ICONEXCLAMATION, MB_OK));
    EXPECT_TRUE(TakeMessageBeeps().empty());
}

TEST(TranslateMessage, PostsTheCharacterOfATypingKey) {
    DrainOwnQueue();
    HWND window = CreateTestWindow({});
    DrainOwnQueue();
    ValidateRect(window, nullptr);
    // Letter keys have the code of their capital letter, while the expected character is the
    // lower-case one. The arrow key yields no character, yet TranslateMessage still returns true
    // for it, so the return value does not tell whether a character was posted.
    const MSG keys[] = {{window, WM_KEYDOWN, 'A', 0, 0, {}},
                        {window, WM_KEYDOWN, VK_LEFT, 0, 0, {}},
                        {window, WM_KEYDOWN, VK_RETURN, 0, 0, {}}};
    for (const MSG& key : keys) {
        EXPECT_TRUE(TranslateMessage(&key));
    }
    MSG message;
    std::vector<WPARAM> characters;
    // Setting both ends of the range to WM_CHAR leaves other kinds of message out of the result.
    while (PeekMessageA(&message, window, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        characters.push_back(message.wParam);
    }
    EXPECT_THAT(characters, ElementsAre('a', '\r'));
    DestroyWindow(window);
}

}  // namespace
}  // namespace win32
