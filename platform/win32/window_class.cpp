// Window classes: a name, a window procedure and the sizes of the extra bytes.
#include <string>

#include "win32/errors.h"
#include "win32/window.h"
#include "win32/window_table.h"
#include "win32/window_text.h"

namespace {

// A class name or an atom (MAKEINTATOM) as the record it names; null if none. Mutex held.
std::shared_ptr<win32::WindowClass> LookUp(const void* name, bool unicode) {
    // A null name gives null without setting an error; Unregister and GetClassInfoA turn that into
    // ERROR_CLASS_DOES_NOT_EXIST.
    if (name == nullptr) {
        return nullptr;
    }
    // This test must come before the string branch: an atom is a small number in pointer form, and
    // reading it as text would touch an invalid address.
    if (IS_INTRESOURCE(name)) {
        return win32::FindClassRecordByAtom(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
    }
    return win32::FindClassRecord(unicode ? win32::WideToUtf8(static_cast<LPCWSTR>(name))
                                          : std::string(static_cast<LPCSTR>(name)));
}

// One body serves both structures because their fields share names; the name conversion is the
// part that depends on the type.
template <class WndClass>
ATOM Register(const WndClass* windowClass, bool unicode) {
    // Extra window bytes from 0 to 40960 inclusive pass. Create later casts this count to
    // std::size_t, so a negative one has to stop here.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->cbWndExtra < 0 ||
        windowClass->cbClsExtra < 0 || windowClass->cbWndExtra > 40960) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto record = std::make_shared<win32::WindowClass>();
    if constexpr (std::is_same_v<WndClass, WNDCLASSW>) {
        record->name = win32::WideToUtf8(windowClass->lpszClassName);
    } else {
        record->name = windowClass->lpszClassName;
    }
    // Tested after conversion, so one check covers both text forms.
    if (record->name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    record->style = windowClass->style;
    record->procedure = windowClass->lpfnWndProc;
    record->classExtra = windowClass->cbClsExtra;
    record->windowExtra = windowClass->cbWndExtra;
    record->instance = windowClass->hInstance;
    record->icon = windowClass->hIcon;
    record->cursor = windowClass->hCursor;
    record->background = windowClass->hbrBackground;
    record->unicode = unicode;
    // The record is filled before the lock is taken. Lookup and insertion then share one lock, so
    // two threads registering the same name cannot both find it free.
    win32::WindowLock lock = win32::LockWindows();
    if (win32::FindClassRecord(record->name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    win32::AddClassRecord(record);
    // Nothing above sets the atom, so it is read after AddClassRecord, with the lock still held.
    return record->atom;
}

BOOL Unregister(const void* name, bool unicode) {
    win32::WindowLock lock = win32::LockWindows();
    const std::shared_ptr<win32::WindowClass> record = LookUp(name, unicode);
    if (!record) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Create raises this count under the same lock in which it looks up the class, so no window
    // can slip in between this test and the removal.
    if (record->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    win32::RemoveClassRecord(record);
    return TRUE;
}

}  // namespace

namespace win32 {

// Gives the window creation code access to the file-local lookup. The caller must already hold the
// window lock.
std::shared_ptr<WindowClass> LookUpClass(const void* name, bool unicode) {
    return LookUp(name, unicode);
}

}  // namespace win32

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    return Register(windowClass, false);
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    return Register(windowClass, true);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    return Unregister(className, false);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    return Unregister(className, true);
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
    if (windowClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The menu name comes back null and lpszClassName is the caller's own pointer, so it lives no
    // longer than the caller's string, and an atom comes back as an atom.
    win32::WindowLock lock = win32::LockWindows();
    const std::shared_ptr<win32::WindowClass> record = LookUp(className, false);
    if (!record) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass =
        WNDCLASSA{record->style,    record->procedure, record->classExtra, record->windowExtra,
                  record->instance, record->icon,      record->cursor,     record->background,
                  nullptr,          className};
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR name, int size) {
    const std::shared_ptr<win32::Window> record = win32::ReferenceWindow(window);
    if (!record) {
        return 0;
    }
    // The stored name is UTF-8 and is copied out as it stands; the W form below converts it first.
    return win32::CopyTextOut(record->windowClass->name, name, size);
}

int GetClassNameW(HWND window, LPWSTR name, int size) {
    const std::shared_ptr<win32::Window> record = win32::ReferenceWindow(window);
    if (!record) {
        return 0;
    }
    return win32::CopyTextOut(win32::Utf8ToWide(record->windowClass->name), name, size);
}
