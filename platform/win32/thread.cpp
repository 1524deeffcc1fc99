/*
 * Implements the thread calls on top of detached std::thread objects. A handle refers to a shared
 * ThreadObject that holds the start routine, suspend count and exit state, and the system thread
 * is created only when the suspend count is zero: at once in CreateThread, or later in
 * ResumeThread. The running thread keeps its own reference, so closing the handle does not end it.
 * State that changes is guarded by the dispatcher lock, which also orders a thread's joining and
 * leaving of the manual clock against the waking of its waiters.
 */
#include "win32/thread.h"

#include <atomic>
#include <thread>

#include "win32/clock.h"
#include "win32/errors.h"

namespace win32 {

namespace {

// Null means no hook. The release store pairs with the acquire load below, so a thread that sees
// the hook also sees what was set up before it was installed.
std::atomic<void (*)()> threadEndHook{nullptr};

void RunThreadEndHook() {
    if (void (*hook)() = threadEndHook.load(std::memory_order_acquire)) {
        hook();
    }
}

// Both a kernel object, reached through handles, and something to wait on, which becomes signalled
// when the thread ends.
class ThreadObject final : public KernelObject, public Waitable {
  public:
    // The identifier is allocated here, not on the new thread, so a creator can learn it even
    // while the thread is suspended. The manual clock is also fixed now and stays the same however
    // late the thread is resumed.
    ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD suspendCount)
        : id(AllocateThreadId()), start(start), parameter(parameter), suspendCount(suspendCount) {
        participant.clock = CurrentManualClock();
        participant.threadId = id;
    }

    // `exited` is never reset, so a wait made after the end succeeds at once, for any number of
    // waiters.
    bool IsSignalledFor(const Waiter&) override { return exited; }
    Waitable* AsWaitable() override { return this; }

    // Counts the thread as a participant and starts its system thread. Dispatcher lock held
    // through `lock`; released on return.
    bool Launch(const std::shared_ptr<ThreadObject>& self, DispatcherLock& lock) {
        // Set while the lock is still held, so a concurrent resume cannot launch twice and
        // SuspendThread refuses from here on.
        started = true;
        if (participant.clock) {
            // Counted as running from here, before the system thread exists, so the clock
            // cannot move between the resume and the thread's first instruction.
            participant.clock->Join(participant);
        }
        lock.unlock();
        try {
            // The lambda's copy of `self` keeps the object alive until Run returns, even if every
            // handle is closed by then.
            std::thread([self] { self->Run(); }).detach();
            return true;
        } catch (const std::system_error&) {
            // No thread will ever run, so the object is put into its ended state: waiters are
            // woken and the earlier Join on the clock is undone, since a participant that never
            // runs would hold the clock still.
            lock.lock();
            exited = true;
            exitCode = ERROR_NOT_ENOUGH_MEMORY;
            if (participant.clock) {
                participant.clock->Leave(participant);
            }
            Signal();
            lock.unlock();
            return false;
        }
    }

    const DWORD id;
    const LPTHREAD_START_ROUTINE start;
    const LPVOID parameter;
    Participant participant;  // followed by the manual clock when participant.clock is set
    // Guarded by the dispatcher lock.
    DWORD suspendCount;
    bool started = false;
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    // Only stored and reported back; the system thread is not changed.
    int priority = THREAD_PRIORITY_NORMAL;

  private:
    void Run() {
        // Adopted before the start routine runs, so the thread sees the same identifier its
        // creator was given.
        AdoptThreadId(id);
        SetCurrentParticipant(participant.clock ? &participant : nullptr);
        const DWORD code = start(parameter);
        // Runs on the ending thread, without the dispatcher lock and before the exit is signalled,
        // so the hook's work is complete when a waiter wakes.
        RunThreadEndHook();
        {
            DispatcherLock lock = LockDispatcher();
            exitCode = code;
            exited = true;
            // Waiters on the thread are counted running before the thread stops counting, so
            // the clock never sees everyone idle in between.
            Signal();
            if (participant.clock) {
                participant.clock->Leave(participant);
            }
        }
        // The participant is part of this object, so the thread's pointer to it is cleared before
        // the last reference can go.
        SetCurrentParticipant(nullptr);
    }
};

// Returns null both for an unknown handle and for one to another kind of object. The error is set
// here, so callers just return their own failure value.
std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE handle) {
    std::shared_ptr<ThreadObject> thread = ReferenceHandleAs<ThreadObject>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return thread;
}

}  // namespace

void SetThreadEndHook(void (*hook)()) {
    threadEndHook.store(hook, std::memory_order_release);
}

}  // namespace win32

using win32::DispatcherLock;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    auto thread = std::make_shared<win32::ThreadObject>(start, parameter, suspended ? 1 : 0);
    // The handle comes before the launch, so running out of handles leaves no thread running.
    HANDLE handle = win32::InsertHandle(thread);
    if (handle == nullptr) {
        return nullptr;
    }
    if (!suspended) {
        DispatcherLock lock = win32::LockDispatcher();
        if (!thread->Launch(thread, lock)) {
            CloseHandle(handle);
            // Set after CloseHandle so that closing cannot replace the error the caller reads.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if (threadId != nullptr) {
        *threadId = thread->id;
    }
    return handle;
}

DWORD ResumeThread(HANDLE handle) {
    std::shared_ptr<win32::ThreadObject> thread = win32::ThreadFromHandle(handle);
    if (!thread) {
        return static_cast<DWORD>(-1);
    }
    DispatcherLock lock = win32::LockDispatcher();
    const DWORD previous = thread->suspendCount;
    // A count of 2 drops to 1 and starts nothing; a count of 0 is left alone, so it cannot wrap
    // around. The value returned is the one before the decrement.
    if (previous > 0 && --thread->suspendCount == 0 && !thread->started) {
        if (!thread->Launch(thread, lock)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return static_cast<DWORD>(-1);
        }
    }
    return previous;
}

DWORD SuspendThread(HANDLE handle) {
    std::shared_ptr<win32::ThreadObject> thread = win32::ThreadFromHandle(handle);
    if (!thread) {
        return static_cast<DWORD>(-1);
    }
    DispatcherLock lock = win32::LockDispatcher();
    // Only a thread that has not started can be suspended, because then holding it back is just a
    // matter of counting. This also covers threads that have ended.
    if (thread->started) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return static_cast<DWORD>(-1);
    }
    return thread->suspendCount++;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    std::shared_ptr<win32::ThreadObject> thread = win32::ThreadFromHandle(handle);
    if (!thread) {
        return FALSE;
    }
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A thread that is still suspended reports STILL_ACTIVE, just like a running one.
    DispatcherLock lock = win32::LockDispatcher();
    *exitCode = thread->exited ? thread->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    std::shared_ptr<win32::ThreadObject> thread = win32::ThreadFromHandle(handle);
    if (!thread) {
        return FALSE;
    }
    DispatcherLock lock = win32::LockDispatcher();
    thread->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    // Returned for a bad handle, because zero is a valid priority and could not signal failure.
    constexpr int kThreadPriorityErrorReturn = 0x7FFFFFFF;
    std::shared_ptr<win32::ThreadObject> thread = win32::ThreadFromHandle(handle);
    if (!thread) {
        return kThreadPriorityErrorReturn;
    }
    DispatcherLock lock = win32::LockDispatcher();
    return thread->priority;
}

DWORD GetCurrentThreadId() {
    return win32::CurrentThreadId();
}

// Zero only gives up the processor and passes no clock time. Other values wait on an empty list of
// objects, so nothing but the timeout can end the wait, and under a manual clock it ends when that
// clock gets there.
void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    win32::WaitForObjects({}, win32::WaitType::Any, win32::TimeoutFromMilliseconds(milliseconds));
}
