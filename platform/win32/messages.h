// Message queues: one per user-interface thread, made on the thread's first queue or window call.
// Posted messages keep their order; a message sent from another thread runs on the window's
// thread when that thread next looks at its queue (GetMessage, PeekMessage, or while it waits in
// SendMessage itself), so two threads that send to each other do not deadlock. A queue is a
// Waitable of the platform's one waiting mechanism: a thread blocked in GetMessage is idle for
// the manual clock and wakes when a message is posted or sent, or when a timer falls due.
#pragma once

#include <string>
#include <vector>

#include "win32/message_ids.h"
#include "win32/types.h"
#include "win32/window_types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Order of retrieval, as on Win32: messages sent from other threads (run, never returned),
// posted messages in order, the quit request, WM_PAINT for an invalid window, WM_TIMER of a
// timer that fell due. A null window filter takes every message of the thread, the value -1
// only those posted to the thread itself; a range of 0 to 0 takes every number.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Blocks until the queue holds something to retrieve.
BOOL WaitMessage();
// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
void PostQuitMessage(int exitCode);

// A full queue (10000 posted messages) refuses more with ERROR_NOT_ENOUGH_QUOTA, as on Win32,
// so a runaway poster cannot take all memory.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessage, but gives up after `timeout` ms of the clock (ERROR_TIMEOUT) or at once when
// the window's thread has gone. The message may still run later; its result is then dropped.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result);
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result);
// Whether the calling thread is running a message sent from another thread.
BOOL InSendMessage();

DWORD GetMessageTime();
DWORD GetMessagePos();
// QS_* bits of what the calling thread's queue holds (high word) and of what it holds (low
// word); we keep no "new since last look" state, so both words are the same.
DWORD GetQueueStatus(UINT flags);

// Waits for the handles or for queue content of the kinds in `wakeMask`; returns
// WAIT_OBJECT_0 + count for the latter. Content already in the queue counts, so a message that
// arrived before the call is never slept through.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout,
                                DWORD wakeMask);

// Timers run on the one clock. WM_TIMER is made when the queue holds nothing else and the timer
// is due; the next one falls due `elapse` ms after it was retrieved, so a slow thread sees one
// WM_TIMER, not a burst. With a procedure, DispatchMessage calls it instead of the window's
// procedure. Without a window, SetTimer returns a fresh id (or reuses `id` if it names a timer
// of the thread). Only the window's own thread may set its timers.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// The same number for the same name, compared with ASCII letters folded, from 0xC000 to 0xFFFF;
// 0 with ERROR_INVALID_PARAMETER for a missing or empty name.
UINT RegisterWindowMessageA(LPCSTR name);
UINT RegisterWindowMessageW(LPCWSTR name);

// Records the sound for tests; nothing is played.
BOOL MessageBeep(UINT type);

namespace win32 {

// The sounds MessageBeep recorded since the last call, oldest first.
std::vector<UINT> TakeMessageBeeps();

}  // namespace win32
