// Posting, sending and retrieving messages.
#include "win32/messages.h"

#include <algorithm>
#include <mutex>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/message_queue.h"
#include "win32/sync.h"
#include "win32/window_desktop.h"
#include "win32/window_table.h"
#include "win32/window_text.h"

using namespace std::chrono_literals;
using win32::DispatcherLock;
using win32::MessageQueue;
using win32::QueueFilter;

namespace win32 {

namespace {

// Appends to a queue; dispatcher lock held.
BOOL Enqueue(MessageQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
             DWORD deadQueueError) {
    // The caller chooses the error, since the same dead queue means a bad window handle to one and
    // a bad thread id to another.
    if (queue.dead) {
        SetLastError(deadQueueError);
        return FALSE;
    }
    // Tested before appending: the 10000th waiting message still fits, and the next is refused.
    if (queue.posted.size() >= kPostedMessageLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue.posted.push_back(
        MSG{window, message, wParam, lParam, static_cast<DWORD>(TickCountNow()), {}});
    queue.Signal();
    return TRUE;
}

// Returns a copy of the handles, so a broadcast can go through them while procedures create or
// destroy windows. Windows of other processes are left out.
std::vector<HWND> ProcessTopLevelWindows() {
    std::vector<HWND> windows;
    const DWORD self = GetCurrentProcessId();
    for (const DesktopWindow& window : CurrentDesktop().TopLevelWindows()) {
        if (window.processId == self) {
            windows.push_back(window.window);
        }
    }
    return windows;
}

BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) {
        // A null window means the calling thread itself, and this call also makes its queue if
        // there is none yet.
        return PostThreadMessageA(CurrentThreadId(), message, wParam, lParam);
    }
    if (window == HWND_BROADCAST) {
        // Results for single windows are dropped: a broadcast returns TRUE even when one of the
        // queues is full.
        for (HWND each : ProcessTopLevelWindows()) {
            Post(each, message, wParam, lParam);
        }
        return TRUE;
    }
    {
        // The window lock is held across the append, with the dispatcher lock taken inside it, so
        // that the raw record pointer stays usable until the message is queued.
        WindowLock windows = LockWindows();
        Window* record = FindWindowRecord(window);
        if (record != nullptr && record->state != WindowState::Gone) {
            DispatcherLock lock = LockDispatcher();
            return Enqueue(*record->queue, window, message, wParam, lParam,
                           ERROR_INVALID_WINDOW_HANDLE);
        }
        // A handle whose record is still there but marked Gone fails here and is not offered to
        // the desktop as another process's window.
        if (record != nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    // Not one of ours: another process's window, if the desktop knows it.
    return CurrentDesktop().PostToOtherProcess(window, message, wParam, lParam);
}

// Sends and waits (at most `timeout` of the clock) for the result. False when the window is
// not there, its thread went away, or the time ran out (last error set).
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode,
          std::chrono::nanoseconds timeout, LRESULT& result) {
    // Set before anything can fail, because SendMessage returns this value without looking at the
    // outcome.
    result = 0;
    if (window == HWND_BROADCAST) {
        for (HWND each : ProcessTopLevelWindows()) {
            LRESULT ignored;
            // Each window gets the full timeout, so three unresponsive windows at 100 ms can take
            // 300 ms. Their answers are discarded, and the broadcast itself yields TRUE.
            Send(each, message, wParam, lParam, unicode, timeout, ignored);
        }
        result = TRUE;
        return true;
    }
    const std::shared_ptr<Window> target = ReferenceWindow(window);
    if (!target) {
        // Not one of ours: another process's window, if the desktop knows it.
        return CurrentDesktop().SendToOtherProcess(window, message, wParam, lParam, timeout,
                                                   result);
    }
    // A window of the calling thread is called directly: the queue is bypassed, messages already
    // posted stay where they are, and the timeout does not apply.
    if (target->threadId == CurrentThreadId()) {
        result = CallWindowProcedure(target, message, wParam, lParam, unicode);
        return true;
    }
    // Shared with the receiver's queue, because a sender that times out returns while the receiver
    // may still hold the message and write its result later.
    auto sent = std::make_shared<SentMessage>(window, message, wParam, lParam, unicode);
    {
        DispatcherLock lock = LockDispatcher();
        // Test and append happen under one lock, since EndQueue releases waiting senders just
        // once, when it marks the queue dead.
        if (target->queue->dead) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        target->queue->incoming.push_back(sent);
        target->queue->Signal();
    }
    if (!WaitAnsweringSends(*sent, timeout)) {
        return false;
    }
    DispatcherLock lock = LockDispatcher();
    // The wait also ends when the receiving thread ends or the window is gone by the time the
    // message is run; no procedure gave an answer then.
    if (!sent->delivered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    result = sent->result;
    return true;
}

}  // namespace

bool WaitAnsweringSends(Waitable& done, std::chrono::nanoseconds timeout) {
    const std::shared_ptr<MessageQueue> self = CurrentQueue();
    // Fixed once as a point in time, so that interruptions do not extend the wait: with a timeout
    // of 100 ms and a wake-up after 40, 60 remain.
    const std::chrono::nanoseconds deadline =
        timeout == kNoTimeout ? kNoTimeout : ClockNow() + timeout;
    for (;;) {
        // While it waits, the thread answers what others send it: two threads sending to each
        // other both get their answers.
        RunIncomingSends(*self);
        std::chrono::nanoseconds remaining = kNoTimeout;
        {
            DispatcherLock lock = LockDispatcher();
            if (deadline != kNoTimeout) {
                remaining = std::max(deadline - ClockNow(), 0ns);
                if (remaining == 0ns) {
                    SetLastError(ERROR_TIMEOUT);
                    return false;
                }
            }
            // Only sends wake this wait. Posted messages, paint and timers stay in the queue until
            // the thread retrieves messages again. This overwrites the filter of an outer wait,
            // which is why the retrieval loops set theirs anew in each round.
            self->waitFilter = QueueFilter{nullptr, 0, 0, QS_SENDMESSAGE};
        }
        // `done` comes first, so WAIT_OBJECT_0 means the answer is in; any other result leads to
        // another round.
        Waitable* const objects[] = {&done, self.get()};
        if (WaitForObjects(objects, WaitType::Any, remaining) == WAIT_OBJECT_0) {
            return true;
        }
    }
}

namespace {

// The thread-messages marker is not a real window and must be accepted before the handle lookup.
bool ValidFilterWindow(HWND window) {
    if (window == nullptr || window == kThreadMessagesOnly) {
        return true;
    }
    return ReferenceWindow(window) != nullptr;
}

// Waits until a message passes the filter. Errors return -1, which counts as true, so a loop that
// tests only for nonzero does not stop on them.
BOOL Get(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!ValidFilterWindow(window)) {
        return -1;
    }
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    const QueueFilter filter{window, filterMin, filterMax, QS_ALLINPUT};
    for (;;) {
        // Sends from other threads are answered before the queue is looked at, and with no lock
        // held, as their procedures may use this same queue.
        RunIncomingSends(*queue);
        std::chrono::nanoseconds timeout = kNoTimeout;
        {
            DispatcherLock lock = LockDispatcher();
            if (const std::optional<MSG> next = queue->Retrieve(filter, true)) {
                *message = *next;
                queue->last = *next;
                return next->message == WM_QUIT ? FALSE : TRUE;
            }
            // No timer was due a moment ago, so this is the time until the next one. A timer
            // falling due signals nobody: the wait runs out, and the next round retrieves it.
            if (const auto due = queue->NextTimerDue(filter)) {
                timeout = std::max(*due - ClockNow(), 0ns);
            }
            // Stored under the same lock as the search that found nothing. A message posted right
            // after the lock is released is thus judged by this filter and ends the wait.
            queue->waitFilter = filter;
        }
        Waitable* const objects[] = {queue.get()};
        // The result does not matter, since the next round examines the queue afresh whether it
        // was signalled or the time ran out.
        WaitForObjects(objects, WaitType::Any, timeout);
    }
}

// Never waits for a message, and reports WM_QUIT with TRUE like any other, so the caller has to
// look for it in the message itself.
BOOL Peek(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ValidFilterWindow(window)) {
        return FALSE;
    }
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    RunIncomingSends(*queue);
    DispatcherLock lock = LockDispatcher();
    const std::optional<MSG> next = queue->Retrieve(
        QueueFilter{window, filterMin, filterMax, QS_ALLINPUT}, (remove & PM_REMOVE) != 0);
    if (!next) {
        return FALSE;
    }
    *message = *next;
    // Recorded even when the message stays in the queue, so GetMessageTime then refers to a
    // message that was only looked at.
    queue->last = *next;
    return TRUE;
}

LRESULT Dispatch(const MSG* message, bool unicode) {
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (message->message == WM_TIMER && message->lParam != 0) {
        // Only a procedure of a live timer of this thread is called, so a forged WM_TIMER
        // cannot make the thread jump to an arbitrary address.
        const auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        const std::shared_ptr<MessageQueue> queue = CurrentQueue();
        bool live = false;
        {
            DispatcherLock lock = LockDispatcher();
            // Window, id and procedure must all match, so a message left over from a timer that
            // has since been removed or given another procedure is dropped.
            live = std::any_of(queue->timers.begin(), queue->timers.end(), [&](auto& timer) {
                return timer.window == message->hwnd && timer.id == message->wParam &&
                       timer.procedure == procedure;
            });
        }
        // Called after the lock is released, so the procedure is free to set or remove timers.
        if (live) {
            procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        }
        return 0;
    }
    // Messages posted to a thread have no window procedure; the thread's own loop must handle them
    // before dispatching.
    if (message->hwnd == nullptr) {
        return 0;
    }
    const std::shared_ptr<Window> window = ReferenceWindow(message->hwnd);
    if (!window) {
        return 0;
    }
    if (window->threadId != CurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    const LRESULT result =
        CallWindowProcedure(window, message->message, message->wParam, message->lParam, unicode);
    // Takes the window off the invalid list even if the procedure painted nothing. Otherwise
    // Retrieve would return the same WM_PAINT again and again, and timers, which come after paint,
    // would never get their turn.
    if (message->message == WM_PAINT) {
        ValidateRect(message->hwnd, nullptr);
    }
    return result;
}

// The character a key types without modifiers, or 0.
WPARAM CharacterOfKey(WPARAM key) {
    // Letter keys carry upper-case codes, and no Shift state is considered: 'A' (0x41) gives 'a'
    // (0x61).
    if (key >= 'A' && key <= 'Z') {
        return key - 'A' + 'a';
    }
    if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_BACK ||
        key == VK_TAB || key == VK_ESCAPE) {
        return key;
    }
    return 0;
}

// Guards `beeps` alone, so recording a beep does not involve the dispatcher lock.
std::mutex beepMutex;
std::vector<UINT> beeps;

}  // namespace

std::vector<UINT> TakeMessageBeeps() {
    std::lock_guard lock(beepMutex);
    // Hands over and empties the list in one locked step, so that each beep is reported once.
    return std::exchange(beeps, {});
}

}  // namespace win32

using namespace win32;

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    return Get(message, window, filterMin, filterMax);
}

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    return Get(message, window, filterMin, filterMax);
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    return Peek(message, window, filterMin, filterMax, remove);
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    return Peek(message, window, filterMin, filterMax, remove);
}

BOOL WaitMessage() {
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    // Decides when the call returns, and leaves out sent messages, whereas the wait filter set
    // below includes them. A send thus wakes the thread to answer it, after which it goes back to
    // waiting.
    const QueueFilter filter{nullptr, 0, 0, QS_ALLEVENTS};
    for (;;) {
        RunIncomingSends(*queue);
        std::chrono::nanoseconds timeout = kNoTimeout;
        {
            DispatcherLock lock = LockDispatcher();
            if (queue->Status(filter) != 0) {
                return TRUE;
            }
            if (const auto due = queue->NextTimerDue(filter)) {
                timeout = std::max(*due - ClockNow(), 0ns);
            }
            queue->waitFilter = QueueFilter{nullptr, 0, 0, QS_ALLINPUT};
        }
        Waitable* const objects[] = {queue.get()};
        WaitForObjects(objects, WaitType::Any, timeout);
    }
}

BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr ||
        (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    // The character message joins the end of the posted messages, behind what is already waiting.
    // A key without a character, such as an arrow, posts nothing, but the call still returns TRUE.
    if (const WPARAM character = CharacterOfKey(message->wParam)) {
        PostMessageA(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     character, message->lParam);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    return Dispatch(message, false);
}

LRESULT DispatchMessageW(const MSG* message) {
    return Dispatch(message, true);
}

// Leaves a flag and not a queue entry, so the posting limit cannot refuse it and messages already
// posted are retrieved first. A second call before retrieval replaces the exit code.
void PostQuitMessage(int exitCode) {
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    DispatcherLock lock = LockDispatcher();
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->Signal();
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Post(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Post(window, message, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // Makes the caller's own queue, so a thread can post to itself before it has retrieved
    // anything. Another thread without a queue is refused as an invalid thread id.
    if (threadId == CurrentThreadId()) {
        CurrentQueue();
    }
    DispatcherLock lock = LockDispatcher();
    const std::shared_ptr<MessageQueue> queue = QueueOfThread(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return Enqueue(*queue, nullptr, message, wParam, lParam, ERROR_INVALID_THREAD_ID);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessageA(threadId, message, wParam, lParam);
}

// A failed send returns 0, which a procedure may also answer; the two differ only in the last
// error.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result;
    Send(window, message, wParam, lParam, false, kNoTimeout, result);
    return result;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result;
    Send(window, message, wParam, lParam, true, kNoTimeout, result);
    return result;
}

namespace {

LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode,
                        UINT timeout, DWORD_PTR* result) {
    LRESULT answer;
    const bool done =
        Send(window, message, wParam, lParam, unicode, TimeoutFromMilliseconds(timeout), answer);
    // Written on failure too, with the 0 that Send stores at its start. The return value tells
    // whether the answer is real.
    if (result != nullptr) {
        *result = static_cast<DWORD_PTR>(answer);
    }
    return done ? TRUE : FALSE;
}

}  // namespace

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                            UINT timeout, DWORD_PTR* result) {
    return SendWithTimeout(window, message, wParam, lParam, false, timeout, result);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                            UINT timeout, DWORD_PTR* result) {
    return SendWithTimeout(window, message, wParam, lParam, true, timeout, result);
}

BOOL InSendMessage() {
    return InIncomingSend() ? TRUE : FALSE;
}

DWORD GetMessageTime() {
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    DispatcherLock lock = LockDispatcher();
    return queue->last.time;
}

DWORD GetMessagePos() {
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    DispatcherLock lock = LockDispatcher();
    // Each coordinate is cut to 16 bits, so -5 is stored as 0xFFFB; unpack with GET_X_LPARAM and
    // GET_Y_LPARAM to get the sign back.
    return MAKELONG(static_cast<WORD>(queue->last.pt.x), static_cast<WORD>(queue->last.pt.y));
}

DWORD GetQueueStatus(UINT flags) {
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    DispatcherLock lock = LockDispatcher();
    const UINT kinds = queue->Status(QueueFilter{nullptr, 0, 0, flags});
    // Both halves carry the same kinds: a due timer alone gives 0x00100010.
    return MAKELONG(static_cast<WORD>(kinds), static_cast<WORD>(kinds));
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout,
                                DWORD wakeMask) {
    // One place stays reserved for the thread's queue, which is why a count equal to the maximum
    // is already refused.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Keeps the objects alive while the wait uses the raw pointers in `objects`, even if another
    // thread closes a handle meanwhile.
    std::vector<std::shared_ptr<KernelObject>> held;
    std::vector<Waitable*> objects;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<KernelObject> object = ReferenceHandle(handles[i]);
        Waitable* waitable = object ? object->AsWaitable() : nullptr;
        if (waitable == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        held.push_back(std::move(object));
        objects.push_back(waitable);
    }
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    // The queue goes last, so a result of WAIT_OBJECT_0 + count means that input has arrived. With
    // `waitAll`, the handles and the input are needed together.
    objects.push_back(queue.get());
    const QueueFilter filter{nullptr, 0, 0, wakeMask};
    const std::chrono::nanoseconds deadline =
        timeout == INFINITE ? kNoTimeout : ClockNow() + std::chrono::milliseconds(timeout);
    for (;;) {
        std::chrono::nanoseconds wait = kNoTimeout;
        bool timerFirst = false;
        {
            DispatcherLock lock = LockDispatcher();
            queue->waitFilter = filter;
            const std::chrono::nanoseconds now = ClockNow();
            if (deadline != kNoTimeout) {
                wait = std::max(deadline - now, 0ns);
            }
            // The wait is cut short for a timer only if the caller asked for timers. With 500 ms
            // left and a timer due in 200, it waits 200 and notes that the timer set the limit.
            if (const auto due = queue->NextTimerDue(filter);
                due && (wakeMask & QS_TIMER) != 0 && std::max(*due - now, 0ns) < wait) {
                wait = std::max(*due - now, 0ns);
                timerFirst = true;
            }
        }
        const DWORD result = WaitForObjects(objects, waitAll ? WaitType::All : WaitType::Any, wait);
        // Running out of time because of a timer is not the caller's timeout. The next round waits
        // again, with the timer now due and the queue therefore signalled.
        if (result != WAIT_TIMEOUT || !timerFirst) {
            return result;
        }
    }
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (name == nullptr || *name == '\0' || std::char_traits<char>::length(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT number = CurrentDesktop().RegisterMessageName(name);
    // 0 is no valid message number, so it can stand for failure.
    if (number == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return number;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (name == nullptr || *name == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length limit is then applied to the UTF-8 form, so the A and W calls register the same
    // name under the same bytes.
    const std::string utf8 = WideToUtf8(name);
    return RegisterWindowMessageA(utf8.c_str());
}

BOOL MessageBeep(UINT type) {
    std::lock_guard lock(beepMutex);
    // Only notes the requested sound; TakeMessageBeeps collects the list.
    beeps.push_back(type);
    return TRUE;
}
