// The tree: parents, owners, siblings in z-order, dialog items by id, and finding top-level
// windows by title.
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/window_desktop.h"
#include "win32/window_table.h"
#include "win32/window_text.h"

using win32::Window;
using win32::WindowLock;

namespace {

// Sibling order: a child's parent's list, or the process's top-level windows.
std::vector<HWND> SiblingsOf(const Window& window) {
    // Needs the window mutex held. The result is a copy, and it is empty for a child whose parent
    // is no longer in the table.
    if (window.IsChildStyle()) {
        const Window* parent = win32::FindWindowRecord(window.parent);
        return parent != nullptr ? parent->children : std::vector<HWND>{};
    }
    std::vector<HWND> siblings;
    const DWORD self = static_cast<DWORD>(getpid());
    for (const win32::DesktopWindow& top : win32::CurrentDesktop().TopLevelWindows()) {
        // The desktop also lists windows of other processes, which have no record in this table.
        if (top.processId == self) {
            siblings.push_back(top.window);
        }
    }
    return siblings;
}

// Collects breadth first and leaves out `parent` itself: if A holds B and C, and B holds D, the
// result is B, C, D. Locks the window mutex itself, so the caller must not hold it.
void Descendants(HWND parent, std::vector<HWND>& out) {
    WindowLock lock = win32::LockWindows();
    std::vector<HWND> pending{parent};
    // Goes by index because the loop body appends to `pending`, which would invalidate iterators.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (const Window* record = win32::FindWindowRecord(pending[i])) {
            for (HWND child : record->children) {
                pending.push_back(child);
                out.push_back(child);
            }
        }
    }
}

// A key of the thread's focus or activation, changed with the notifications Win32 sends.

}  // namespace

HWND GetParent(HWND window) {
    WindowLock lock = win32::LockWindows();
    // Only a bad handle sets the last error; a live window without a parent or owner returns null
    // and leaves it alone.
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return nullptr;
    }
    // As on Win32: a child's parent, a popup's owner, nothing for an overlapped window.
    if (record->IsChildStyle()) {
        return record->parent;
    }
    return (record->style & WS_POPUP) != 0 ? record->owner : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    WindowLock lock = win32::LockWindows();
    Window* record = win32::FindWindowRecord(child);
    Window* parent = win32::FindWindowRecord(newParent);
    // A dead handle on either side gives the handle error. A null `newParent`, or a `child`
    // without WS_CHILD, gives ERROR_INVALID_PARAMETER.
    if (record == nullptr || parent == nullptr || !record->IsChildStyle()) {
        // Moving windows between the desktop and a parent is not needed by the suite.
        SetLastError(record == nullptr || (newParent != nullptr && parent == nullptr)
                         ? ERROR_INVALID_WINDOW_HANDLE
                         : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Climbs from the new parent, itself included, so a window cannot become its own parent. If B
    // is a child of A, SetParent(A, B) looks at B, then reaches A and is refused; accepting it
    // would leave the upward walks in this file without an end.
    for (const Window* up = parent; up != nullptr; up = win32::FindWindowRecord(up->parent)) {
        if (up == record) {
            SetLastError(ERROR_INVALID_PARAMETER);  // would make a cycle
            return nullptr;
        }
    }
    const HWND previous = record->parent;
    // Removal comes before the append, so naming the current parent again moves the child to the
    // end of the list instead of listing it twice.
    if (Window* old = win32::FindWindowRecord(previous)) {
        std::erase(old->children, child);
    }
    // The list runs top first, so the child becomes the lowest sibling. Its `rect` is not adjusted
    // and now counts from the new parent's client area.
    parent->children.push_back(child);
    record->parent = newParent;
    win32::BumpWindowModelVersion();
    return previous;
}

HWND GetAncestor(HWND window, UINT relation) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return nullptr;
    }
    switch (relation) {
        case GA_PARENT:
            // Safe to call with the mutex held, since GetDesktopWindow takes no lock.
            return record->IsChildStyle() ? record->parent : GetDesktopWindow();
        case GA_ROOT:
        case GA_ROOTOWNER:
            while (record->IsChildStyle()) {
                record = win32::FindWindowRecord(record->parent);
            }
            if (relation == GA_ROOTOWNER) {
                // Climbs owners until a handle has no live record. For a button in dialog D owned
                // by main window M, GA_ROOT gives D and GA_ROOTOWNER gives M.
                while (const Window* owner = win32::FindWindowRecord(record->owner)) {
                    record = owner;
                }
            }
            return record->handle;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HWND GetWindow(HWND window, UINT relation) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return nullptr;
    }
    // Child and owner come straight from the record, so the sibling list is built only for the
    // relations that need it.
    if (relation == GW_CHILD) {
        return record->children.empty() ? nullptr : record->children.front();
    }
    if (relation == GW_OWNER) {
        return record->IsChildStyle() ? nullptr : record->owner;
    }
    const std::vector<HWND> siblings = SiblingsOf(*record);
    // Can be the end iterator, when the window is missing from its own sibling list; next and
    // previous test for that before stepping. With siblings A, B, C, next of B is C and previous
    // of A is null.
    const auto at = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.empty() ? nullptr : siblings.front();
        case GW_HWNDLAST:
            return siblings.empty() ? nullptr : siblings.back();
        case GW_HWNDNEXT:
            return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return at == siblings.end() || at == siblings.begin() ? nullptr : *(at - 1);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HWND GetTopWindow(HWND window) {
    if (window == nullptr) {
        // Not filtered by process, unlike SiblingsOf, so the window returned may belong to another
        // process.
        const std::vector<win32::DesktopWindow> tops = win32::CurrentDesktop().TopLevelWindows();
        return tops.empty() ? nullptr : tops.front().window;
    }
    return GetWindow(window, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    // Follows parent links only as long as the window has WS_CHILD, so a popup does not count as a
    // child of its owner. A window is not its own child either, as the first comparison is with
    // its parent.
    while (record != nullptr && record->IsChildStyle()) {
        if (record->parent == parent) {
            return TRUE;
        }
        record = win32::FindWindowRecord(record->parent);
    }
    return FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
    if (callback == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> windows;
    // The handles are gathered first and the mutex released, so the callback may send messages, or
    // create and destroy windows.
    Descendants(parent, windows);
    for (HWND window : windows) {
        // An earlier callback may have destroyed this window, so it is tested again. A callback
        // that returns FALSE ends the walk, yet the result is still TRUE.
        if (IsWindow(window) && !callback(window, lParam)) {
            break;
        }
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
    if (callback == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Runs the callbacks without the window mutex and covers other processes' windows too.
    for (const win32::DesktopWindow& top : win32::CurrentDesktop().TopLevelWindows()) {
        if (!callback(top.window, lParam)) {
            break;
        }
    }
    return TRUE;
}

HWND GetDesktopWindow() {
    // A fixed value no window of the table can have (those are at least 0x20000).
    return reinterpret_cast<HWND>(0x10010);
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
    // The shared pointer lets `threadId` be read after the mutex is released. On failure
    // `processId` is left unwritten.
    const std::shared_ptr<Window> record = win32::ReferenceWindow(window);
    if (!record) {
        return 0;
    }
    if (processId != nullptr) {
        *processId = GetCurrentProcessId();
    }
    return record->threadId;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(dialog);
    if (record == nullptr) {
        return nullptr;
    }
    // Looks at direct children only, top of the z-order first, so with duplicate ids the topmost
    // control wins.
    for (HWND child : record->children) {
        const Window* control = win32::FindWindowRecord(child);
        // The cast lets negative ids match: -1 stored as an unsigned value compares equal to an
        // `id` of -1.
        if (control != nullptr && static_cast<int>(control->id) == id) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return 0;
    }
    // A top-level window returns 0 without an error, which tells it apart from a bad handle.
    return record->IsChildStyle() ? static_cast<int>(record->id) : 0;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    // An unset filter means the caller passed null, which differs from passing an empty string.
    std::optional<std::string> classFilter;
    if (className != nullptr) {
        // An atom is a number from this process's class list, so it is turned into the class name
        // for the desktop search. A name given as a string is not checked against that list, so a
        // class registered only elsewhere can still be searched for.
        if (IS_INTRESOURCE(className)) {
            WindowLock lock = win32::LockWindows();
            const auto record = win32::LookUpClass(className, false);
            if (!record) {
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            classFilter = record->name;
        } else {
            classFilter = std::string(className);
        }
    }
    std::optional<std::string> title;
    if (windowName != nullptr) {
        title = std::string(windowName);
    }
    const HWND found = win32::CurrentDesktop().FindTopLevel(classFilter, title);
    if (found == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return found;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    // An atom must go through unconverted, since treating the number as a string pointer would
    // read from a bad address. Null also satisfies IS_INTRESOURCE, hence the separate test.
    if (className != nullptr && IS_INTRESOURCE(className)) {
        const std::string title = win32::WideToUtf8(windowName);
        return FindWindowA(reinterpret_cast<LPCSTR>(className),
                           windowName == nullptr ? nullptr : title.c_str());
    }
    const std::string classUtf8 = win32::WideToUtf8(className);
    const std::string titleUtf8 = win32::WideToUtf8(windowName);
    // Null is passed on as null, so FindWindowA still sees a missing filter rather than an empty
    // name.
    return FindWindowA(className == nullptr ? nullptr : classUtf8.c_str(),
                       windowName == nullptr ? nullptr : titleUtf8.c_str());
}
