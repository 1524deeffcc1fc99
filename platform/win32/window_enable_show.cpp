// Enabled and shown state: EnableWindow, ShowWindow and the questions about them.
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/window_desktop.h"
#include "win32/window_table.h"

using win32::Window;
using win32::WindowLock;

// Returns whether the window was disabled before, not whether the call worked: enabling a disabled
// window gives TRUE, disabling an enabled one FALSE. The messages go out after the lock is
// released, since their handlers may call back into the window functions.
BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled;
    bool lostFocus = false;
    {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecordOrFail(window);
        if (record == nullptr) {
            return FALSE;
        }
        wasDisabled = (record->style & WS_DISABLED) != 0;
        // Already in the requested state, so no message is sent. For example, enable = TRUE on an
        // enabled window compares false with false and returns FALSE.
        if (wasDisabled == !enable) {
            return wasDisabled ? TRUE : FALSE;
        }
        record->style = enable ? record->style & ~WS_DISABLED : record->style | WS_DISABLED;
        if (!enable) {
            // A disabled window cannot keep the keyboard focus.
            win32::ThreadInput& input = win32::InputOfThread(record->threadId);
            if (input.focus == window) {
                input.focus = nullptr;
                lostFocus = true;
            }
        }
        win32::BumpWindowModelVersion();
    }
    // The focus is already cleared here, so a handler asking GetFocus no longer gets this window.
    if (lostFocus) {
        SendMessageA(window, WM_KILLFOCUS, 0, 0);
    }
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    // Looks at the window's own flag only; a disabled parent does not count.
    return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Works in two steps: the minimized and maximized bits change first, the visible bit only after
// WM_SHOWWINDOW has been handled. Returns the earlier visibility.
BOOL ShowWindow(HWND window, int command) {
    bool wasVisible;
    bool show = command != SW_HIDE;
    bool topLevel;
    {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecordOrFail(window);
        if (record == nullptr) {
            return FALSE;
        }
        wasVisible = (record->style & WS_VISIBLE) != 0;
        topLevel = !record->IsChildStyle();
        DWORD& style = record->style;
        switch (command) {
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
                // Minimized and maximized exclude each other, so setting one bit clears the other.
                style = (style | WS_MINIMIZE) & ~WS_MAXIMIZE;
                break;
            case SW_SHOWMAXIMIZED:
                style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
            case SW_SHOWDEFAULT:
                style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                break;
            // SW_HIDE and SW_SHOW land here and keep both bits, so a maximized window that is
            // hidden and shown again is still maximized.
            default:
                break;
        }
        win32::BumpWindowModelVersion();
    }
    if (show != wasVisible) {
        // WM_SHOWWINDOW comes before the change, as on Win32.
        SendMessageA(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        WindowLock lock = win32::LockWindows();
        // Looked up afresh, because the WM_SHOWWINDOW handler may have destroyed the window and
        // the earlier record pointer is no longer valid.
        if (Window* record = win32::FindWindowRecord(window)) {
            record->style = show ? record->style | WS_VISIBLE : record->style & ~WS_VISIBLE;
        }
        win32::BumpWindowModelVersion();
    }
    if (show && !wasVisible) {
        InvalidateRect(window, nullptr, TRUE);
    }
    const bool activates = command == SW_SHOW || command == SW_SHOWNORMAL ||
                           command == SW_SHOWDEFAULT || command == SW_RESTORE ||
                           command == SW_SHOWMAXIMIZED;
    // The handlers above may have destroyed the window. The thread must match because
    // ChangeActiveWindow changes the calling thread's active window.
    if (topLevel && activates && IsWindow(window) &&
        GetWindowThreadProcessId(window, nullptr) == win32::CurrentThreadId()) {
        win32::ChangeActiveWindow(window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    // Climbs from child to parent and stops at the first top-level window. A visible button in a
    // hidden dialog therefore gives FALSE.
    for (; record != nullptr;
         record = record->IsChildStyle() ? win32::FindWindowRecord(record->parent) : nullptr) {
        if ((record->style & WS_VISIBLE) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsIconic(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    return record != nullptr && (record->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    return record != nullptr && (record->style & WS_MAXIMIZE) != 0 ? TRUE : FALSE;
}
