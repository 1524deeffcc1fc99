// Focus and activation, kept per thread: SetFocus, the active window and the foreground.
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/window_desktop.h"
#include "win32/window_table.h"

using win32::Window;
using win32::WindowLock;

namespace {

// The window or one of its ancestors is disabled. Mutex held.
bool DisabledInChain(const Window* window) {
    for (; window != nullptr;
         window = window->IsChildStyle() ? win32::FindWindowRecord(window->parent) : nullptr) {
        if ((window->style & WS_DISABLED) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace win32 {

HWND ChangeActiveWindow(HWND window) {
    const DWORD thread = win32::CurrentThreadId();
    HWND previous;
    {
        WindowLock lock = win32::LockWindows();
        win32::ThreadInput& input = win32::InputOfThread(thread);
        previous = input.active;
        if (previous == window) {
            return previous;
        }
        input.active = window;
    }
    if (previous != nullptr && IsWindow(previous)) {
        SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous)),
                     reinterpret_cast<LPARAM>(window));
    }
    if (window != nullptr) {
        SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(window)),
                     reinterpret_cast<LPARAM>(previous));
    }
    win32::BumpWindowModelVersion();
    return previous;
}

}  // namespace win32

namespace {

// Moves the thread's focus to `window` (or nowhere) with WM_KILLFOCUS and WM_SETFOCUS.
void MoveFocus(HWND window) {
    const DWORD thread = win32::CurrentThreadId();
    HWND previous;
    {
        WindowLock lock = win32::LockWindows();
        previous = win32::InputOfThread(thread).focus;
        if (previous == window) {
            return;
        }
    }
    if (previous != nullptr && IsWindow(previous)) {
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    {
        WindowLock lock = win32::LockWindows();
        win32::InputOfThread(thread).focus = window;
        win32::BumpWindowModelVersion();
    }
    if (window != nullptr) {
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
}

}  // namespace

HWND SetFocus(HWND window) {
    const DWORD thread = win32::CurrentThreadId();
    HWND root = nullptr;
    HWND previous;
    {
        WindowLock lock = win32::LockWindows();
        previous = win32::InputOfThread(thread).focus;
        if (window != nullptr) {
            const Window* record = win32::FindWindowRecordOrFail(window);
            if (record == nullptr) {
                return nullptr;
            }
            if (record->threadId != thread) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            if (DisabledInChain(record)) {
                return nullptr;
            }
            while (record->IsChildStyle()) {
                record = win32::FindWindowRecord(record->parent);
            }
            root = record->handle;
        }
        if (previous == window) {
            return previous;
        }
    }
    // As on Win32, the window's top-level window is activated first. Its WM_ACTIVATE moves the
    // focus already (DefWindowProc to the top-level window, a dialog to its saved control), so
    // the old focus loses it there; the focus then goes on from wherever that left it.
    if (root != nullptr && GetActiveWindow() != root) {
        win32::ChangeActiveWindow(root);
        if (!IsWindow(window) || GetActiveWindow() != root) {
            return nullptr;  // the activation destroyed the window or went elsewhere
        }
    }
    MoveFocus(window);
    // The focus the caller saw, not the one the activation left on the way.
    return IsWindow(previous) ? previous : nullptr;
}

HWND GetFocus() {
    WindowLock lock = win32::LockWindows();
    const HWND focus = win32::InputOfThread(win32::CurrentThreadId()).focus;
    return win32::FindWindowRecord(focus) != nullptr ? focus : nullptr;
}

HWND SetActiveWindow(HWND window) {
    if (window != nullptr) {
        const std::shared_ptr<Window> record = win32::ReferenceWindow(window);
        if (!record) {
            return nullptr;
        }
        if (record->threadId != win32::CurrentThreadId() || record->IsChildStyle()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    return win32::ChangeActiveWindow(window);
}

HWND GetActiveWindow() {
    WindowLock lock = win32::LockWindows();
    const HWND active = win32::InputOfThread(win32::CurrentThreadId()).active;
    return win32::FindWindowRecord(active) != nullptr ? active : nullptr;
}

BOOL SetForegroundWindow(HWND window) {
    if (!IsWindow(window)) {
        // Another process's window comes forward through the shared desktop, if it knows it.
        if (window != nullptr && win32::CurrentDesktop().SetForeground(window)) {
            win32::BumpWindowModelVersion();
            return TRUE;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!win32::CurrentDesktop().SetForeground(window)) {
        return FALSE;
    }
    if (GetWindowThreadProcessId(window, nullptr) == win32::CurrentThreadId()) {
        win32::ChangeActiveWindow(window);
    }
    win32::BumpWindowModelVersion();
    return TRUE;
}

HWND GetForegroundWindow() {
    return win32::CurrentDesktop().Foreground();
}
