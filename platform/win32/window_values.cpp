// Stored values: the window's fields and extra bytes behind Get/SetWindowLong(Ptr).
#include <cstring>

#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/window_desktop.h"
#include "win32/window_table.h"

using win32::Window;
using win32::WindowLock;

namespace {

// Whether a value of `size` bytes at `index` lies within the window's extra bytes; when not, the
// last error says so.
bool InExtraBytes(const Window& record, int index, std::size_t size) {
    // The sign is tested first, because a negative index would turn into a huge size in the cast.
    // With 16 extra bytes and an 8-byte value, index 8 fits (8 + 8 = 16) while index 12 does not
    // (12 + 8 = 20).
    if (index < 0 || static_cast<std::size_t>(index) + size > record.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

// The value of type T in the window's extra bytes at `index`, or 0 outside them.
template <class T>
T ReadExtra(const Window& record, int index) {
    T value = 0;
    if (InExtraBytes(record, index, sizeof value)) {
        // Copied bytewise because `index` need not be aligned for T.
        std::memcpy(&value, record.extra.data() + index, sizeof value);
    }
    return value;
}

// Stores `value` at `index` of the window's extra bytes; what was there, or 0 outside them.
template <class T>
T ExchangeExtra(Window& record, int index, T value) {
    T previous = 0;
    if (InExtraBytes(record, index, sizeof value)) {
        // The old value must be read before the next line overwrites it. A return of 0 may be a
        // stored 0 or a failure; only the failure sets the last error.
        std::memcpy(&previous, record.extra.data() + index, sizeof previous);
        std::memcpy(record.extra.data() + index, &value, sizeof value);
    }
    return previous;
}

LONG_PTR GetLong(HWND window, int index) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(record->procedure);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(record->instance);
        // One index serves two fields: the parent for a child, the owner for a top-level window.
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(record->IsChildStyle() ? record->parent
                                                                     : record->owner);
        case GWLP_ID:
            return record->IsChildStyle() ? static_cast<LONG_PTR>(record->id)
                                          : reinterpret_cast<LONG_PTR>(record->menu);
        case GWL_STYLE:
            // Going through LONG sign-extends the 32 bits, so a style with WS_POPUP (0x80000000)
            // comes back as a negative LONG_PTR.
            return static_cast<LONG>(record->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(record->exStyle);
        case GWLP_USERDATA:
            return record->userData;
        default:
            break;
    }
    // The named indexes are negative, so those from 0 up land here as offsets into the extra
    // bytes; an unknown negative one fails with ERROR_INVALID_INDEX.
    return ReadExtra<LONG_PTR>(*record, index);
}

// Returns the earlier value, which may itself be 0, so 0 alone does not prove a failure.
LONG_PTR SetLong(HWND window, int index, LONG_PTR value, bool unicode) {
    WindowLock lock = win32::LockWindows();
    Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
        // Both fields change under one lock, so CallWindowProcedure cannot pair the new procedure
        // with the old text form.
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(record->procedure);
            record->procedure = reinterpret_cast<WNDPROC>(value);
            record->unicode = unicode;  // a subclass procedure takes the text of its own calls
            return previous;
        case GWLP_HINSTANCE:
            previous = reinterpret_cast<LONG_PTR>(record->instance);
            record->instance = reinterpret_cast<HINSTANCE>(value);
            return previous;
        case GWLP_HWNDPARENT:
            previous = reinterpret_cast<LONG_PTR>(record->owner);
            if (!record->IsChildStyle()) {
                record->owner = reinterpret_cast<HWND>(value);
            }
            return previous;
        case GWLP_ID:
            // The WS_CHILD bit at the time of the call picks the field: control id for a child,
            // menu for a top-level window.
            if (record->IsChildStyle()) {
                previous = static_cast<LONG_PTR>(record->id);
                record->id = static_cast<UINT_PTR>(value);
            } else {
                previous = reinterpret_cast<LONG_PTR>(record->menu);
                record->menu = reinterpret_cast<HMENU>(value);
            }
            return previous;
        case GWL_STYLE:
            previous = static_cast<LONG>(record->style);
            record->style = static_cast<DWORD>(value);
            // The frame size follows from the style, so renderers must be told to look again.
            win32::BumpWindowModelVersion();
            return previous;
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(record->exStyle);
            record->exStyle = static_cast<DWORD>(value);
            win32::BumpWindowModelVersion();
            return previous;
        case GWLP_USERDATA:
            previous = record->userData;
            record->userData = value;
            return previous;
        default:
            break;
    }
    return ExchangeExtra<LONG_PTR>(*record, index, value);
}

// Sibling order: a child's parent's list, or the process's top-level windows.

}  // namespace

// The A and W reads are the same, as no text is involved.
LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    return GetLong(window, index);
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    return GetLong(window, index);
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    // The last argument matters only for GWLP_WNDPROC, where it records which text form the new
    // procedure expects.
    return SetLong(window, index, value, false);
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return SetLong(window, index, value, true);
}

LONG GetWindowLongA(HWND window, int index) {
    // Extra bytes are read here as a 4-byte LONG. Going through GetLong would ask for a whole
    // LONG_PTR, so on a 64-bit build index 0 of a 4-byte area would be refused.
    if (index >= 0) {
        WindowLock lock = win32::LockWindows();
        const Window* record = win32::FindWindowRecordOrFail(window);
        if (record == nullptr) {
            return 0;
        }
        return ReadExtra<LONG>(*record, index);
    }
    // Reached without the lock, which GetLong takes itself. The result is cut to 32 bits, so
    // pointer-sized fields need the Ptr calls.
    return static_cast<LONG>(GetLong(window, index));
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    if (index >= 0) {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecordOrFail(window);
        if (record == nullptr) {
            return 0;
        }
        // Writes just four bytes, so a neighbouring value in the extra bytes is left intact.
        return ExchangeExtra<LONG>(*record, index, value);
    }
    return static_cast<LONG>(SetLong(window, index, value, false));
}
