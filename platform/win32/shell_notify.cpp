/*
 * Turns the ANSI and wide tray icon calls into one NotifyIconEntry and hands it to the current
 * desktop. Each entry point extracts the tip as a narrow string, then the shared Notify template
 * checks the record, fills the entry and passes it on. Once the desktop has accepted the message,
 * the registered observer gets the same entry. The observer is process-wide state behind its own
 * mutex.
 */
#include "win32/shell_notify.h"

#include <mutex>
#include <string_view>

#include "win32/errors.h"
#include "win32/resource.h"
#include "win32/window.h"
#include "win32/window_desktop.h"
#include "win32/window_text.h"

namespace {

// The tip's characters up to its NUL, never past the part of the record the caller gave.
template <class Record, class Char>
std::basic_string_view<Char> TipOf(const Record& data) {
    // Older, shorter records end inside szTip, so the limit follows from cbSize. Callers must have
    // checked cbSize against the first form's size, or the unsigned subtraction could wrap.
    const std::size_t units = data.cbSize >= offsetof(Record, dwState)
                                  ? 128
                                  : (data.cbSize - offsetof(Record, szTip)) / sizeof(Char);
    std::size_t length = 0;
    while (length < units && data.szTip[length] != 0) {
        ++length;
    }
    return {data.szTip, length};
}

std::mutex& ObserverMutex() {
    static std::mutex mutex;
    return mutex;
}
win32::NotifyIconObserver& Observer() {
    static win32::NotifyIconObserver observer;
    return observer;
}

template <class Record>
BOOL Notify(DWORD message, const Record* data, DWORD firstFormSize, std::string tip) {
    if (data == nullptr || data->cbSize < firstFormSize || data->hWnd == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    win32::NotifyIconEntry icon;
    icon.owner = data->hWnd;
    icon.id = data->uID;
    icon.flags = data->uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    icon.callbackMessage = data->uCallbackMessage;
    icon.icon = data->hIcon;
    UINT picture = 0;
    if ((icon.flags & NIF_ICON) != 0 &&
        win32::DescribeImage(icon.icon, nullptr, nullptr, &picture)) {
        icon.picture = picture;
    }
    icon.tip = std::move(tip);
    icon.processId = GetCurrentProcessId();
    if (win32::CurrentDesktop().NotifyIcon(message, icon) == FALSE) {
        return FALSE;
    }
    // Copied under the lock but called outside it, so an observer may itself call
    // SetNotifyIconObserver without deadlocking.
    win32::NotifyIconObserver observer;
    {
        std::lock_guard lock(ObserverMutex());
        observer = Observer();
    }
    if (observer) {
        observer(message, icon);
    }
    return TRUE;
}

}  // namespace

namespace win32 {
void SetNotifyIconObserver(NotifyIconObserver observer) {
    std::lock_guard lock(ObserverMutex());
    Observer() = std::move(observer);
}
}  // namespace win32

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    std::string tip;
    // Notify checks the record only later, so null and size are tested here too before the tip is
    // read.
    if (data != nullptr && data->cbSize >= NOTIFYICONDATAA_V1_SIZE && (data->uFlags & NIF_TIP)) {
        tip = std::string(TipOf<NOTIFYICONDATAA, CHAR>(*data));
    }
    return Notify(message, data, NOTIFYICONDATAA_V1_SIZE, std::move(tip));
}

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    std::string tip;
    if (data != nullptr && data->cbSize >= NOTIFYICONDATAW_V1_SIZE && (data->uFlags & NIF_TIP)) {
        tip = win32::WideToUtf8(TipOf<NOTIFYICONDATAW, WCHAR>(*data));
    }
    return Notify(message, data, NOTIFYICONDATAW_V1_SIZE, std::move(tip));
}
