/*
 * Holds what each user-interface thread has to work on: posted messages, messages sent by other
 * threads, a quit request, invalid windows and timers. A thread's queue is made by its first
 * CurrentQueue call and entered in a map, where other threads find it by thread id. Status tells a
 * waiting owner whether something passes its filter, Retrieve turns that state into the next
 * message, and RunIncomingSends answers senders separately. When the thread ends, its windows are
 * destroyed first, then the queue is marked dead and its remaining senders are released.
 */
#include "win32/message_queue.h"

#include <algorithm>
#include <map>

#include "win32/clock.h"
#include "win32/thread.h"
#include "win32/window_table.h"

namespace win32 {

namespace {

// Queues by thread, for PostThreadMessage. Guarded by the dispatcher lock; never destroyed,
// since threads may end after static destruction began.
std::map<DWORD, std::shared_ptr<MessageQueue>>& Queues() {
    static auto* const queues = new std::map<DWORD, std::shared_ptr<MessageQueue>>;
    return *queues;
}

// A depth and not a flag, because a window procedure run for one send may itself send, wait, and
// run further incoming sends.
thread_local int incomingSendDepth = 0;

// Ends the calling thread's queue: its windows go, and threads still waiting for it to answer a
// sent message get 0 instead of waiting forever.
void EndQueue(const std::shared_ptr<MessageQueue>& queue) {
    // No dispatcher lock is held here. Post takes the window lock first and the dispatcher lock
    // inside it, and that order must not be reversed.
    ReleaseThreadWindows(queue->threadId);
    DispatcherLock lock = LockDispatcher();
    // Set under the lock that Enqueue and Send hold when they test it. Nothing can therefore join
    // the queue after the clearing below, where a sender would wait for an answer that never
    // comes.
    queue->dead = true;
    for (const std::shared_ptr<SentMessage>& sent : queue->incoming) {
        // `delivered` stays false, which is how Send tells this release from a real answer of 0.
        sent->done = true;
        sent->Signal();
    }
    queue->incoming.clear();
    queue->posted.clear();
    queue->timers.clear();
    queue->invalid.clear();
    Queues().erase(queue->threadId);
}

// The thread's queue, ended when the thread ends: by CreateThread's end hook before the thread
// counts as ended, or at the latest when the thread's storage goes.
struct QueueOwner {
    std::shared_ptr<MessageQueue> queue;

    ~QueueOwner() { End(); }
    void End() {
        // Runs at most once for a queue: after the thread-end hook has called End, the destructor
        // finds the pointer empty.
        if (queue) {
            EndQueue(queue);
            queue.reset();
        }
    }
};
thread_local QueueOwner queueOwner;

// The thread-end hook: the thread still runs, so its windows are destroyed the usual way (with
// WM_DESTROY and WM_NCDESTROY, roots first) before its queue ends.
void EndCurrentQueue() {
    if (!queueOwner.queue) {
        return;
    }
    // The handles are copied under the lock and the windows destroyed without it, since
    // DestroyWindow runs window procedures. Those may destroy further windows, so the loops check
    // each handle again with IsWindow.
    std::vector<HWND> windows;
    {
        WindowLock lock = LockWindows();
        windows = WindowsOfThread(queueOwner.queue->threadId);
    }
    for (HWND window : windows) {
        if (IsWindow(window) && GetAncestor(window, GA_ROOT) == window) {
            DestroyWindow(window);
        }
    }
    // Takes what the first pass left, such as a child whose root window is not in this thread's
    // list.
    for (HWND window : windows) {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    queueOwner.End();
}

// Each posted message counts as both posted kinds, plus one for keyboard or mouse: WM_KEYDOWN
// gives 0x0008 | 0x0100 | 0x0001 = 0x0109.
UINT KindOfPosted(UINT message) {
    UINT kinds = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        kinds |= QS_KEY;
    } else if (message == WM_MOUSEMOVE) {
        kinds |= QS_MOUSEMOVE;
    } else if (message > WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        kinds |= QS_MOUSEBUTTON;
    }
    return kinds;
}

// A null filter window lets everything through, the marker lets through messages without a window,
// and a real window must match exactly, so messages of its children do not pass.
bool PassesWindowFilter(const QueueFilter& filter, HWND window) {
    if (filter.window == nullptr) {
        return true;
    }
    if (filter.window == kThreadMessagesOnly) {
        return window == nullptr;
    }
    return window == filter.window;
}

}  // namespace

std::chrono::nanoseconds ClockNow() {
    return CurrentClock().Now();
}

bool PassesFilter(const QueueFilter& filter, HWND window, UINT message) {
    if (!PassesWindowFilter(filter, window)) {
        return false;
    }
    return (filter.min == 0 && filter.max == 0) || (message >= filter.min && message <= filter.max);
}

// Uses the filter the owner stored last, so the owner must set waitFilter under the dispatcher
// lock before each wait.
bool MessageQueue::IsSignalledFor(const Waiter& waiter) {
    return waiter.threadId == threadId && Status(waitFilter) != 0;
}

UINT MessageQueue::Status(const QueueFilter& filter) const {
    UINT kinds = 0;
    // Sent messages count whatever window or number range the filter names; only `filter.kinds`
    // can mask them out.
    if (!incoming.empty()) {
        kinds |= QS_SENDMESSAGE;
    }
    for (const MSG& message : posted) {
        if (PassesFilter(filter, message.hwnd, message.message)) {
            kinds |= KindOfPosted(message.message);
        }
    }
    // The quit request passes any number range, as on Win32.
    if (quit && PassesWindowFilter(filter, nullptr)) {
        kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (std::any_of(invalid.begin(), invalid.end(),
                    [&](HWND window) { return PassesFilter(filter, window, WM_PAINT); })) {
        kinds |= QS_PAINT;
    }
    if (const auto due = NextTimerDue(filter); due && *due <= ClockNow()) {
        kinds |= QS_TIMER;
    }
    return kinds & filter.kinds;
}

// Ignores `filter.kinds`; a caller that may not want timers has to test QS_TIMER itself, as
// MsgWaitForMultipleObjects does.
std::optional<std::chrono::nanoseconds> MessageQueue::NextTimerDue(
    const QueueFilter& filter) const {
    std::optional<std::chrono::nanoseconds> first;
    for (const QueueTimer& timer : timers) {
        if (PassesFilter(filter, timer.window, WM_TIMER) && (!first || timer.due < *first)) {
            first = timer.due;
        }
    }
    return first;
}

// Looks at posted messages first, then the quit request, paint, and due timers, so a steady flow
// of posted messages holds back the rest. Incoming sends are not considered here.
std::optional<MSG> MessageQueue::Retrieve(const QueueFilter& filter, bool remove) {
    const auto found = std::find_if(posted.begin(), posted.end(), [&](const MSG& message) {
        return PassesFilter(filter, message.hwnd, message.message);
    });
    if (found != posted.end()) {
        const MSG message = *found;
        if (remove) {
            posted.erase(found);
        }
        return message;
    }
    const DWORD now = static_cast<DWORD>(TickCountNow());
    if (quit && PassesWindowFilter(filter, nullptr)) {
        // Reached only with `quit` set: removing clears it, and a mere look leaves it set.
        quit = !remove;
        return MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, now, {}};
    }
    for (HWND window : invalid) {
        if (PassesFilter(filter, window, WM_PAINT)) {
            // Stays due until the window is validated (DispatchMessage does that).
            return MSG{window, WM_PAINT, 0, 0, now, {}};
        }
    }
    const std::chrono::nanoseconds clockNow = ClockNow();
    QueueTimer* due = nullptr;
    for (QueueTimer& timer : timers) {
        if (timer.due <= clockNow && PassesFilter(filter, timer.window, WM_TIMER) &&
            (due == nullptr ||
             std::pair(timer.due, timer.order) < std::pair(due->due, due->order))) {
            due = &timer;
        }
    }
    if (due != nullptr) {
        const MSG message{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure),
                          now,         {}};
        if (remove) {
            // The next period counts from now, not from the missed due time, so late retrieval
            // does not pile up messages. A 50 ms timer due at 100 and taken at 230 falls due next
            // at 280.
            due->due = clockNow + std::chrono::milliseconds(due->elapse);
            // A fresh number puts the timer behind others with the same due time, so they take
            // turns.
            due->order = nextTimerOrder++;
        }
        return message;
    }
    return std::nullopt;
}

// Incoming sends stay: RunIncomingSends finds no window for them and reports them as undelivered.
void MessageQueue::ForgetWindow(HWND window) {
    std::erase_if(posted, [&](const MSG& message) { return message.hwnd == window; });
    std::erase(invalid, window);
    std::erase_if(timers, [&](const QueueTimer& timer) { return timer.window == window; });
}

// `queueOwner` belongs to the thread and needs no lock; the shared map does.
std::shared_ptr<MessageQueue> CurrentQueue() {
    if (!queueOwner.queue) {
        SetThreadEndHook(EndCurrentQueue);
        auto queue = std::make_shared<MessageQueue>(CurrentThreadId());
        DispatcherLock lock = LockDispatcher();
        Queues()[queue->threadId] = queue;
        queueOwner.queue = std::move(queue);
    }
    return queueOwner.queue;
}

std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId) {
    const auto found = Queues().find(threadId);
    return found == Queues().end() ? nullptr : found->second;
}

bool RunIncomingSends(MessageQueue& queue) {
    bool ran = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            DispatcherLock lock = LockDispatcher();
            if (queue.incoming.empty()) {
                return ran;
            }
            // One send is taken per round and run with no lock held, so the procedure may post,
            // send or wait, and a nested call can go on with the rest.
            sent = std::move(queue.incoming.front());
            queue.incoming.pop_front();
        }
        LRESULT result = 0;
        std::shared_ptr<Window> window;
        {
            WindowLock lock = LockWindows();
            window = ShareWindowRecord(sent->window);
        }
        if (window) {
            ++incomingSendDepth;
            result = CallWindowProcedure(window, sent->message, sent->wParam, sent->lParam,
                                         sent->callerUnicode);
            --incomingSendDepth;
        }
        DispatcherLock lock = LockDispatcher();
        sent->result = result;
        sent->delivered = window != nullptr;
        sent->done = true;
        sent->Signal();
        ran = true;
    }
}

bool InIncomingSend() {
    return incomingSendDepth > 0;
}

}  // namespace win32
