// Shell_NotifyIcon: the program's icons in the notification area, which the desktop keeps (the
// shared one in simhost, so `simhost ui tray` lists and clicks them). A click reaches the
// owner window as the icon's callback message, the icon's id in wParam and the mouse message
// (WM_LBUTTONDOWN, WM_RBUTTONUP, ...) in lParam.
//
// The record keeps the field order of the system's; with 64-bit handles it is longer than the
// 32-bit record (488 bytes), so cbSize is read as "how much of the record is there": at least
// the first form (through a 64-character tip), and a 128-character tip from the second form on.
// The balloon fields are accepted and not shown.
#pragma once

#include <cstddef>
#include <functional>

#include "win32/notify_area.h"
#include "win32/types.h"
#include "win32/window_types.h"

struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

// The first form of the record: a tip of 64 characters and nothing after it.
inline constexpr DWORD NOTIFYICONDATAA_V1_SIZE = offsetof(NOTIFYICONDATAA, szTip) + 64;
inline constexpr DWORD NOTIFYICONDATAW_V1_SIZE = offsetof(NOTIFYICONDATAW, szTip) + 64 * 2;

// FALSE with ERROR_INVALID_PARAMETER for a missing or too short record, a missing owner, an
// unknown operation, an add of an icon that exists or a change or delete of one that does not.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

namespace win32 {
// Told of each change the desktop took from Shell_NotifyIcon, on the caller's thread: the bridge
// that shows the program's icon in a real panel too (platform/sni). One at a time; null removes it.
using NotifyIconObserver = std::function<void(DWORD operation, const NotifyIconEntry& icon)>;
void SetNotifyIconObserver(NotifyIconObserver observer);
}  // namespace win32

#if defined(UNICODE)
using NOTIFYICONDATA = NOTIFYICONDATAW;
using PNOTIFYICONDATA = PNOTIFYICONDATAW;
inline BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAW data) {
    return Shell_NotifyIconW(message, data);
}
#else
using NOTIFYICONDATA = NOTIFYICONDATAA;
using PNOTIFYICONDATA = PNOTIFYICONDATAA;
inline BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
    return Shell_NotifyIconA(message, data);
}
#endif
