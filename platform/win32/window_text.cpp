// Window text: the A and W calls (through WM_SETTEXT and WM_GETTEXT, so a control answers them
// itself) and copying text out to their buffers.
#include "win32/window_text.h"

#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace win32 {

// "Hello" with size 4 stores "Hel" and a NUL and returns 3; size 1 stores just the NUL and returns
// 0. A null buffer or a size of 0 or less writes nothing.
int CopyTextOut(std::string_view text, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Here `size` and the result count UTF-16 units, not bytes.
int CopyTextOut(std::u16string_view text, LPWSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<int>(count);
}

}  // namespace win32

// The handle is checked before sending, so a bad one fails with its own error, while a FALSE for a
// live window is the answer of its procedure to WM_SETTEXT.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// Ends the buffer first, so a caller that ignores the result reads an empty string after a failure
// rather than old contents.
int GetWindowTextA(HWND window, LPSTR text, int size) {
    if (text != nullptr && size > 0) {
        text[0] = '\0';
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Comes after the handle check, so a bad handle is reported even when there is no buffer to
    // fill.
    if (text == nullptr || size <= 0) {
        return 0;
    }
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextW(HWND window, LPWSTR text, int size) {
    if (text != nullptr && size > 0) {
        text[0] = u'\0';
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (text == nullptr || size <= 0) {
        return 0;
    }
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(text)));
}

// Excludes the NUL, so a buffer for the whole text needs one more unit. A result of 0 can mean an
// empty text or a bad handle; only the latter sets the last error here.
int GetWindowTextLengthA(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowTextLengthW(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    // GetDlgItem has set the last error when it returns null, so nothing is added here.
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextA(control, text) : FALSE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    // Cleared here as well, because GetWindowTextA is not reached when the control is missing.
    if (text != nullptr && size > 0) {
        text[0] = '\0';
    }
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? static_cast<UINT>(GetWindowTextA(control, text, size)) : 0;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    if (text != nullptr && size > 0) {
        text[0] = u'\0';
    }
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? static_cast<UINT>(GetWindowTextW(control, text, size)) : 0;
}
