/*
 * Keeps the process's window records, window classes and per-thread focus in one set of tables,
 * and turns handles into records. Callers take the window mutex, look a handle up and work on the
 * record while holding it; a record needed for longer is held through a shared pointer.
 * CallWindowProcedure copies the procedure and its text form under the mutex, releases it, then
 * runs the procedure, converting text when the caller uses the other form. Teardown goes through
 * UnlinkWindowRecord, which marks the record Gone first and drops it from the table near the end.
 * An atomic counter, readable without the mutex, tells that the model changed.
 */
#include "win32/window_table.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "win32/errors.h"
#include "win32/generation_slots.h"
#include "win32/window_desktop.h"
#include "win32/window_text.h"

namespace win32 {

namespace {

// Everything here is guarded by the window mutex. Never destroyed: threads that end after
// static destruction began still release their windows.
struct Tables {
    // An HWND's bits: bit 0 clear, 16 bits slot number + 1, 14 bits generation.
    GenerationSlots<Window, 1, 14> windows;
    // Windows share ownership of their class, so a class taken off this list lives on until its
    // last holder lets go.
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextClassAtom = 0xC000;
    // A map, so a reference from InputOfThread stays valid while entries of other threads come and
    // go.
    std::map<DWORD, ThreadInput> input;
};

// Built on first use, so the tables are ready even for a call made during static initialisation.
Tables& TheTables() {
    static auto* const tables = new Tables;
    return *tables;
}

// Starts at 1, so a reader that begins with 0 sees a change at its first comparison.
std::atomic<ULONGLONG> modelVersion{1};

// Decides what CallConverted handles; other messages reach the procedure unconverted, even when
// they carry a pointer.
bool IsTextMessage(UINT message) {
    return message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH;
}

// Text messages between a caller and a procedure of the other text form.
LRESULT CallConverted(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                      bool callerUnicode) {
    const auto call = [&](WPARAM w, LPARAM l) { return procedure(handle, message, w, l); };
    switch (message) {
        case WM_SETTEXT: {
            // Null stays null: a converted string's c_str() is not null, so the procedure could no
            // longer tell "no text" from an empty one.
            if (lParam == 0) {
                return call(wParam, 0);
            }
            if (callerUnicode) {
                // The converted copy lives only until the procedure returns, so a procedure that
                // keeps the text has to copy it.
                const std::string text = WideToUtf8(reinterpret_cast<LPCWSTR>(lParam));
                return call(wParam, reinterpret_cast<LPARAM>(text.c_str()));
            }
            const std::u16string text = Utf8ToWide(reinterpret_cast<LPCSTR>(lParam));
            return call(wParam, reinterpret_cast<LPARAM>(text.c_str()));
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            // Fetch the whole text in the procedure's form, then convert and cut it.
            const auto length = static_cast<std::size_t>(
                std::max<LRESULT>(procedure(handle, WM_GETTEXTLENGTH, 0, 0), 0));
            std::string utf8;
            if (callerUnicode) {
                std::string buffer(length + 1, '\0');
                const LRESULT got = procedure(handle, WM_GETTEXT, buffer.size(),
                                              reinterpret_cast<LPARAM>(buffer.data()));
                utf8.assign(buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
                const std::u16string wide = Utf8ToWide(utf8);
                // The length has to come from converted text, as the two forms count differently:
                // "é€" is 5 bytes in UTF-8 but 2 UTF-16 units.
                if (message == WM_GETTEXTLENGTH) {
                    return static_cast<LRESULT>(wide.size());
                }
                // Cutting comes after conversion because wParam counts the caller's units, not the
                // procedure's.
                return CopyTextOut(wide, reinterpret_cast<LPWSTR>(lParam),
                                   static_cast<int>(wParam));
            }
            std::u16string buffer(length + 1, u'\0');
            const LRESULT got = procedure(handle, WM_GETTEXT, buffer.size(),
                                          reinterpret_cast<LPARAM>(buffer.data()));
            utf8 = WideToUtf8(std::u16string_view(
                buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(got, 0))));
            if (message == WM_GETTEXTLENGTH) {
                return static_cast<LRESULT>(utf8.size());
            }
            return CopyTextOut(utf8, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        }
        default:
            return call(wParam, lParam);
    }
}

}  // namespace

// Not recursive: ReferenceWindow, WindowTextOf, CallWindowProcedure and ReleaseThreadWindows lock
// it themselves, so they must not be called with it held.
std::mutex& WindowMutex() {
    static auto* const mutex = new std::mutex;
    return *mutex;
}

// The Gone test hides a record that UnlinkWindowRecord has begun to take apart but not yet
// removed. The raw pointer is good only while the mutex stays held.
Window* FindWindowRecord(HWND handle) {
    Window* window = TheTables().windows.Find(reinterpret_cast<std::uintptr_t>(handle));
    return window != nullptr && window->state != WindowState::Gone ? window : nullptr;
}

Window* FindWindowRecordOrFail(HWND handle) {
    Window* window = FindWindowRecord(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

// The shared pointer keeps the record's memory alive past its removal, but not its state: after
// the mutex is released the window may become Gone.
std::shared_ptr<Window> ShareWindowRecord(HWND handle) {
    std::shared_ptr<Window> window =
        TheTables().windows.Share(reinterpret_cast<std::uintptr_t>(handle));
    return window != nullptr && window->state != WindowState::Gone ? window : nullptr;
}

std::shared_ptr<Window> ReferenceWindow(HWND handle) {
    std::shared_ptr<Window> window;
    {
        WindowLock lock = LockWindows();
        window = ShareWindowRecord(handle);
    }
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

HWND InsertWindowRecord(std::shared_ptr<Window> window) {
    // Taken before the move empties `window`; after a successful insert the table's pointer keeps
    // the record alive.
    Window& record = *window;
    const auto handle = reinterpret_cast<HWND>(TheTables().windows.Insert(std::move(window)));
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    record.handle = handle;
    return handle;
}

void RemoveWindowRecord(HWND handle) {
    TheTables().windows.Remove(reinterpret_cast<std::uintptr_t>(handle));
}

std::shared_ptr<WindowClass> FindClassRecord(const std::string& name) {
    // Both sides go through FoldName, so names match in folded form; the first match in
    // registration order wins.
    const std::string folded = FoldName(name);
    for (const auto& windowClass : TheTables().classes) {
        if (FoldName(windowClass->name) == folded) {
            return windowClass;
        }
    }
    return nullptr;
}

std::shared_ptr<WindowClass> FindClassRecordByAtom(ATOM atom) {
    for (const auto& windowClass : TheTables().classes) {
        if (windowClass->atom == atom) {
            return windowClass;
        }
    }
    return nullptr;
}

void AddClassRecord(std::shared_ptr<WindowClass> windowClass) {
    Tables& tables = TheTables();
    windowClass->atom = tables.nextClassAtom++;
    // ATOM has 16 bits: after 0xFFFF is handed out the counter wraps to 0 and restarts at 0xC000,
    // which keeps atoms out of the lower range and off 0.
    if (tables.nextClassAtom == 0) {
        tables.nextClassAtom = 0xC000;
    }
    tables.classes.push_back(std::move(windowClass));
}

void RemoveClassRecord(const std::shared_ptr<WindowClass>& windowClass) {
    std::erase(TheTables().classes, windowClass);
}

// Returns copied handles, so the caller can remove records while walking the result.
std::vector<HWND> WindowsOfThread(DWORD threadId) {
    std::vector<HWND> windows;
    TheTables().windows.ForEach([&](const Window& window) {
        if (window.threadId == threadId && window.state != WindowState::Gone) {
            windows.push_back(window.handle);
        }
    });
    return windows;
}

ThreadInput& InputOfThread(DWORD threadId) {
    // Creates an empty entry on a thread's first use; the reference holds until
    // ReleaseThreadWindows erases it.
    return TheTables().input[threadId];
}

LRESULT CallWindowProcedure(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                            LPARAM lParam, bool callerUnicode) {
    // Procedure and text form are read under one lock because SetLong changes them together; a
    // mixed pair would convert text wrongly. The lock ends before the call, since the procedure
    // may itself use functions that take the mutex.
    WNDPROC procedure;
    bool unicode;
    {
        WindowLock lock = LockWindows();
        procedure = window->procedure;
        unicode = window->unicode;
    }
    if (procedure == nullptr) {
        return 0;
    }
    if (unicode == callerUnicode || !IsTextMessage(message)) {
        return procedure(window->handle, message, wParam, lParam);
    }
    return CallConverted(procedure, window->handle, message, wParam, lParam, callerUnicode);
}

std::string WindowTextOf(HWND handle) {
    WindowLock lock = LockWindows();
    const Window* window = FindWindowRecord(handle);
    return window != nullptr ? window->text : std::string();
}

ULONGLONG WindowModelVersion() {
    return modelVersion.load(std::memory_order_acquire);
}

void BumpWindowModelVersion() {
    modelVersion.fetch_add(1, std::memory_order_acq_rel);
}

// Example: WS_CAPTION with WS_THICKFRAME, WS_EX_CLIENTEDGE and a menu gives a border of 4 + 2 = 6
// on each side and a top of 6 + 19 + 19 = 44.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu) {
    LONG border = 0;
    if ((style & WS_THICKFRAME) != 0) {
        border = 4;
    } else if ((style & WS_DLGFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) {
        border = 3;
    } else if ((style & WS_BORDER) != 0) {
        border = 1;
    }
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
        border += 2;
    }
    if ((exStyle & WS_EX_STATICEDGE) != 0) {
        border += 1;
    }
    RECT insets{border, border, border, border};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain test for
    // non-zero would give a caption to any bordered window.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        insets.top += 19;
    }
    if (hasMenu && (style & WS_CHILD) == 0) {
        insets.top += 19;
    }
    return insets;
}

// The caller must hold a shared pointer to the record, because the table's own is dropped in here.
void UnlinkWindowRecord(Window& window) {
    const HWND handle = window.handle;
    // Set first, so lookups of this handle already fail during the steps below.
    window.state = WindowState::Gone;
    if (Window* parent = FindWindowRecord(window.parent)) {
        std::erase(parent->children, handle);
    }
    window.children.clear();
    // Checks the input of every thread, not just the owner's, so no stale focus or active handle
    // remains.
    for (auto& [thread, input] : TheTables().input) {
        if (input.focus == handle) {
            input.focus = nullptr;
        }
        if (input.active == handle) {
            input.active = nullptr;
        }
    }
    if (!window.IsChildStyle()) {
        CurrentDesktop().RemoveTopLevel(handle);
    }
    {
        // Taken inside the window mutex, as the lock order demands.
        DispatcherLock lock = LockDispatcher();
        window.queue->ForgetWindow(handle);
    }
    if (window.windowClass) {
        --window.windowClass->windows;
    }
    RemoveWindowRecord(handle);
    BumpWindowModelVersion();
}

void ReleaseThreadWindows(DWORD threadId) {
    WindowLock lock = LockWindows();
    for (HWND handle : WindowsOfThread(threadId)) {
        // Holds the record through UnlinkWindowRecord; a handle whose record has gone is skipped.
        if (const std::shared_ptr<Window> window = ShareWindowRecord(handle)) {
            UnlinkWindowRecord(*window);
        }
    }
    TheTables().input.erase(threadId);
}

}  // namespace win32
