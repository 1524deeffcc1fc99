// Threads and Sleep. A thread made while a manual clock is current is one of its participants:
// the clock waits for it to be idle before it moves.
#pragma once

#include "win32/sync.h"
#include "win32/types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;

// The stack size is left to the system. With CREATE_SUSPENDED the thread does not exist as a
// system thread until ResumeThread brings its suspend count to 0.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
// Returns the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
// Only a thread that was created suspended and has not started yet can be suspended (its count
// rises); a running thread cannot be stopped at an arbitrary point, so that fails with
// ERROR_NOT_SUPPORTED.
DWORD SuspendThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Priorities are accepted and remembered, not applied: the simulated computer's threads need
// no scheduling order to behave.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD GetCurrentThreadId();
// Sleep(0) gives up the rest of the time slice and never blocks; any other value is a platform
// wait on the current clock.
void Sleep(DWORD milliseconds);

namespace win32 {

// Runs on each CreateThread thread after its start routine returned and before the thread
// counts as ended, so what the thread owned (its windows and message queue) is gone by the time
// a wait on the thread returns. One hook for the process; the message queues install it.
void SetThreadEndHook(void (*hook)());

}  // namespace win32
