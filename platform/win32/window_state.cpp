// Text, stored values, the tree, enabled and shown state, focus and activation.
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

// Carries the notifications of ChangeActive, EnableWindow, ShowWindow and SetFocus. None of them
// holds text, so the ANSI route serves windows of either kind. Those callers let go of the window
// lock first, because the receiving procedure may call back into the functions below.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

// The window or one of its ancestors is disabled. Mutex held.
bool DisabledInChain(const Window* window) {
    // Climbs from the window through its parents and stops after the first window that is not a
    // child, so a disabled owner does not count. For an enabled edit in a disabled dialog, the
    // first pass finds nothing and the second returns true. A null window gives false.
    for (; window != nullptr;
         window = window->IsChildStyle() ? win32::FindWindowRecord(window->parent) : nullptr) {
        if ((window->style & WS_DISABLED) != 0) {
            return true;
        }
    }
    return false;
}

// Shared by the A and W getters, since none of the values read here depends on the character set.
// A result of 0 can be a stored value as well as a failure, and the last error is not cleared on
// success.
LONG_PTR GetLong(HWND window, int index) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(record->procedure);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(record->instance);
        case GWLP_HWNDPARENT:
            // One index answers for two links: a child reports its parent, any other window its
            // owner.
            return reinterpret_cast<LONG_PTR>(record->IsChildStyle() ? record->parent
                                                                     : record->owner);
        case GWLP_ID:
            // The id and the menu share this index, as on Win32. The child style decides which of
            // the two is meant, and SetLong makes the same choice when it writes.
            return record->IsChildStyle() ? static_cast<LONG_PTR>(record->id)
                                          : reinterpret_cast<LONG_PTR>(record->menu);
        case GWL_STYLE:
            // The cast to LONG makes the value signed before it widens. A style of 0x80000000
            // (WS_POPUP) therefore comes back negative where LONG has 32 bits, so callers should
            // test bits rather than compare sizes.
            return static_cast<LONG>(record->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(record->exStyle);
        case GWLP_USERDATA:
            return record->userData;
        default:
            break;
    }
    // What remains is a byte offset into the extra bytes, and the whole value must fit. With 16
    // extra bytes and an 8-byte LONG_PTR, offsets 0 to 8 pass and 9 fails. The test for negative
    // values has to stay: -1 cast to size_t plus 8 wraps round to 7 and would pass the second
    // test.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > record->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value;
    // The offset need not be a multiple of the value's size, so the bytes are copied instead of
    // read through a cast pointer.
    std::memcpy(&value, record->extra.data() + index, sizeof value);
    return value;
}

// Swaps one stored value and returns the old one, with lookup and write under the same lock. The
// unicode flag matters for GWLP_WNDPROC alone. An old value of 0 looks like a failure, so a caller
// has to consult the last error to tell them apart.
LONG_PTR SetLong(HWND window, int index, LONG_PTR value, bool unicode) {
    WindowLock lock = win32::LockWindows();
    Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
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
            // Mirrors the choice in GetLong: a child stores a control id here, another window its
            // menu handle.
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
            // Stores the bits and nothing more. The messages, the release of focus and the repaint
            // that EnableWindow and ShowWindow add do not happen on this path.
            record->style = static_cast<DWORD>(value);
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
    // The same range rule as in GetLong. It must come before both copies below, which would
    // otherwise run past the end of the extra bytes.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > record->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, record->extra.data() + index, sizeof previous);
    std::memcpy(record->extra.data() + index, &value, sizeof value);
    return previous;
}

// Sibling order: a child's parent's list, or the process's top-level windows.
std::vector<HWND> SiblingsOf(const Window& window) {
    // GetWindow calls this with the mutex held, which the record lookup relies on. The caller gets
    // its own copy of the list, and a parent without a record yields an empty one.
    if (window.IsChildStyle()) {
        const Window* parent = win32::FindWindowRecord(window.parent);
        return parent != nullptr ? parent->children : std::vector<HWND>{};
    }
    std::vector<HWND> siblings;
    const DWORD self = static_cast<DWORD>(getpid());
    for (const win32::DesktopWindow& top : win32::CurrentDesktop().TopLevelWindows()) {
        // The desktop's list can also hold windows of other processes, so those are filtered out
        // while the order of the rest is kept.
        if (top.processId == self) {
            siblings.push_back(top.window);
        }
    }
    return siblings;
}

// Collects the tree below the parent level by level, without the parent itself. If P holds A and
// B, and A holds C, the result is A, B, C. It ends because the tree has no cycles, a rule
// SetParent upholds.
void Descendants(HWND parent, std::vector<HWND>& out) {
    WindowLock lock = win32::LockWindows();
    std::vector<HWND> pending{parent};
    // The list grows while it is walked. An index stays valid when push_back moves the storage; an
    // iterator or a range loop would not.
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
HWND ChangeActive(HWND window) {
    const DWORD thread = win32::CurrentThreadId();
    HWND previous;
    {
        WindowLock lock = win32::LockWindows();
        win32::ThreadInput& input = win32::InputOfThread(thread);
        previous = input.active;
        // Activating the window that is already active sends no messages, so repeated calls from
        // SetFocus or ShowWindow stay silent.
        if (previous == window) {
            return previous;
        }
        // Stored before any message goes out, so a WM_ACTIVATE handler that calls GetActiveWindow
        // already sees the new window. The lock ends with this block, ahead of the sends.
        input.active = window;
    }
    // The stored handle may outlive its window, hence the IsWindow test. The old window hears of
    // its loss before the new one hears of its gain, and each message names the other window in
    // lParam.
    if (previous != nullptr && IsWindow(previous)) {
        Send(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
    }
    if (window != nullptr) {
        Send(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    }
    win32::BumpWindowModelVersion();
    return previous;
}

}  // namespace

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    return GetLong(window, index);
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    return GetLong(window, index);
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    return SetLong(window, index, value, false);
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return SetLong(window, index, value, true);
}

// Offsets from 0 up are handled here because the size that must fit is that of a LONG, not a
// LONG_PTR. With 4-byte LONGs and 4 extra bytes, offset 0 works here, while GetLong refuses it if
// LONG_PTR has 8 bytes. Negative indexes go to GetLong and are cut to LONG.
LONG GetWindowLongA(HWND window, int index) {
    if (index >= 0) {
        WindowLock lock = win32::LockWindows();
        const Window* record = win32::FindWindowRecord(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (static_cast<std::size_t>(index) + sizeof(LONG) > record->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG value;
        std::memcpy(&value, record->extra.data() + index, sizeof value);
        return value;
    }
    return static_cast<LONG>(GetLong(window, index));
}

// Replaces sizeof(LONG) bytes at a non-negative offset and leaves the bytes after them alone;
// going through SetLong would overwrite a full LONG_PTR. Negative indexes do go through SetLong,
// marked as ANSI.
LONG SetWindowLongA(HWND window, int index, LONG value) {
    if (index >= 0) {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecord(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (static_cast<std::size_t>(index) + sizeof(LONG) > record->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG previous;
        // The old bytes have to be read before the next copy replaces them.
        std::memcpy(&previous, record->extra.data() + index, sizeof previous);
        std::memcpy(record->extra.data() + index, &value, sizeof value);
        return previous;
    }
    return static_cast<LONG>(SetLong(window, index, value, false));
}

// The text is set by the window procedure in answer to WM_SETTEXT, so a subclass or a control can
// take part or refuse. A zero answer becomes FALSE.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// Same path as SetWindowTextA, but sent with SendMessageW, so the message is marked as carrying
// wide text.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
    // Ends the buffer before any check, so a caller that ignores the return value reads an empty
    // string after a bad handle rather than old contents.
    if (text != nullptr && size > 0) {
        text[0] = '\0';
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (text == nullptr || size <= 0) {
        return 0;
    }
    // WM_GETTEXT takes the size in characters with the terminator included: a size of 5 leaves
    // room for 4 characters. The answer is the number copied, without the terminator.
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
    // The size counts wide characters here, not bytes, so passing sizeof of the buffer would claim
    // more room than there is.
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(text)));
}

// Asks the window procedure, as GetWindowTextA does. A length of 0 can mean no text or a bad
// handle, and the last error is set just for the latter.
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

// A null result is not always an error: an overlapped window gives nullptr without setting one,
// even if it has an owner. GetWindow with GW_OWNER does report that owner.
HWND GetParent(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
    // Both ends must exist and the moved window must already be a child. A stale handle on either
    // side reports an invalid handle, while a null new parent for an existing window reports an
    // invalid parameter.
    if (record == nullptr || parent == nullptr || !record->IsChildStyle()) {
        // Moving windows between the desktop and a parent is not needed by the suite.
        SetLastError(record == nullptr || (newParent != nullptr && parent == nullptr)
                         ? ERROR_INVALID_WINDOW_HANDLE
                         : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The walk starts at the new parent itself, so making a window its own parent is refused too.
    // If A holds B and B holds C, moving A under C visits C, B, then A and stops. The loops that
    // climb or descend the tree rely on this to end.
    for (const Window* up = parent; up != nullptr; up = win32::FindWindowRecord(up->parent)) {
        if (up == record) {
            SetLastError(ERROR_INVALID_PARAMETER);  // would make a cycle
            return nullptr;
        }
    }
    const HWND previous = record->parent;
    // The child leaves the old list before it joins the new one, so it is listed once even if both
    // parents are the same. In that case it moves to the end: x in {x, y, z} gives {y, z, x}.
    if (Window* old = win32::FindWindowRecord(previous)) {
        std::erase(old->children, child);
    }
    parent->children.push_back(child);
    // The parent link and the parent's list of children describe the same relation and must change
    // together under the lock; IsChild reads the first, GetDlgItem and GetWindow the second.
    record->parent = newParent;
    win32::BumpWindowModelVersion();
    return previous;
}

HWND GetAncestor(HWND window, UINT relation) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    switch (relation) {
        case GA_PARENT:
            // Differs from GetParent for a window that is not a child: the answer is the desktop
            // value, never the owner.
            return record->IsChildStyle() ? record->parent : GetDesktopWindow();
        case GA_ROOT:
        case GA_ROOTOWNER:
            while (record->IsChildStyle()) {
                record = win32::FindWindowRecord(record->parent);
            }
            if (relation == GA_ROOTOWNER) {
                // Continues from the root through its owners until one has no record. For a button
                // in a dialog owned by a main window, GA_ROOT stops at the dialog and GA_ROOTOWNER
                // goes on to the main window.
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
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // GW_CHILD and GW_OWNER are answered from the record alone, before the list of siblings is
    // built.
    if (relation == GW_CHILD) {
        return record->children.empty() ? nullptr : record->children.front();
    }
    if (relation == GW_OWNER) {
        return record->IsChildStyle() ? nullptr : record->owner;
    }
    const std::vector<HWND> siblings = SiblingsOf(*record);
    // The window may be absent from the list, for instance when the desktop does not list it.
    // First and last still work then, while next and previous give nullptr.
    const auto at = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.empty() ? nullptr : siblings.front();
        case GW_HWNDLAST:
            return siblings.empty() ? nullptr : siblings.back();
        case GW_HWNDNEXT:
            // The test against end() must come first, because at + 1 may not be formed from the
            // end iterator. In {a, b}, the next of a is b and the next of b is nullptr.
            return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return at == siblings.end() || at == siblings.begin() ? nullptr : *(at - 1);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

// With a null window the answer is the head of the desktop's list, which may belong to another
// process; the sibling walk in GetWindow stays within this one.
HWND GetTopWindow(HWND window) {
    if (window == nullptr) {
        const std::vector<win32::DesktopWindow> tops = win32::CurrentDesktop().TopLevelWindows();
        return tops.empty() ? nullptr : tops.front().window;
    }
    return GetWindow(window, GW_CHILD);
}

// Climbs from the window towards its root and compares each parent on the way, so grandchildren
// count as well. A window is not its own child, and the climb ends at a window without the child
// style, so ownership does not count.
BOOL IsChild(HWND parent, HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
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
    // The handles are gathered first and the lock is released when Descendants returns. The
    // callback can thus destroy or move windows without disturbing the walk, and does not run
    // under that lock.
    Descendants(parent, windows);
    for (HWND window : windows) {
        // An earlier callback may have destroyed this window, so it is tested again just before
        // its turn. A callback that returns FALSE ends the walk, yet the function still returns
        // TRUE.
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
    // There is no filter by process here, unlike in SiblingsOf, so the callback can receive
    // handles that IsWindow does not know in this process.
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

// Returns 0 for an unknown handle and leaves the caller's processId untouched, so the return value
// has to be checked before that variable is used.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
    // The shared pointer keeps the record alive while its thread id is read, without holding the
    // window lock here.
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
    const Window* record = win32::FindWindowRecord(dialog);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children only, in sibling order, so the first of several controls with the
    // same id wins. Comparing as int lets an id of -1 match whether it was stored as 0xFFFFFFFF or
    // with all 64 bits set.
    for (HWND child : record->children) {
        const Window* control = win32::FindWindowRecord(child);
        if (control != nullptr && static_cast<int>(control->id) == id) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window that is not a child has no control id, since GWLP_ID holds its menu instead; it
    // answers 0 without setting an error.
    return record->IsChildStyle() ? static_cast<int>(record->id) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    // When the control is missing, the last error is the one GetDlgItem set.
    return control != nullptr ? SetWindowTextA(control, text) : FALSE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    // GetWindowTextA clears the buffer as well, but it is not reached when the control is missing,
    // so the buffer has to be ended here too.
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

// Returns whether the window was disabled before the call, not whether the call worked: enabling a
// disabled window gives TRUE, disabling an enabled one FALSE.
BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled;
    bool lostFocus = false;
    {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecord(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (record->style & WS_DISABLED) != 0;
        // Nothing to do if the state already matches. With a disabled window and enable FALSE,
        // both sides are true and it returns TRUE without a message or a version bump.
        if (wasDisabled == !enable) {
            return wasDisabled ? TRUE : FALSE;
        }
        record->style = enable ? record->style & ~WS_DISABLED : record->style | WS_DISABLED;
        if (!enable) {
            // A disabled window cannot keep the keyboard focus.
            win32::ThreadInput& input = win32::InputOfThread(record->threadId);
            if (input.focus == window) {
                input.focus = nullptr;
                // Only noted here, since WM_KILLFOCUS has to wait until the lock is released
                // below.
                lostFocus = true;
            }
        }
        win32::BumpWindowModelVersion();
    }
    // The focus is already cleared when this is sent, and wParam is 0 because no other window
    // gains it. WM_ENABLE follows after the style has changed, so handlers see the new state.
    if (lostFocus) {
        Send(window, WM_KILLFOCUS, 0, 0);
    }
    Send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    // Looks at the window's own bit. SetFocus is stricter and also refuses a window with a
    // disabled parent.
    return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    bool wasVisible;
    // Any command but SW_HIDE makes the window visible, the minimizing ones included.
    bool show = command != SW_HIDE;
    bool topLevel;
    {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecord(window);
        if (record == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = (record->style & WS_VISIBLE) != 0;
        topLevel = !record->IsChildStyle();
        DWORD& style = record->style;
        // Minimized and maximized exclude each other, so setting one bit clears the other.
        // Commands outside these cases, such as SW_SHOW and SW_HIDE, keep both bits as they are.
        switch (command) {
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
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
            default:
                break;
        }
        win32::BumpWindowModelVersion();
    }
    // The message goes out just when visibility changes; showing a visible window again can still
    // alter its size state above.
    if (show != wasVisible) {
        // WM_SHOWWINDOW comes before the change, as on Win32.
        Send(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        // The handler ran without the lock and may have destroyed the window, so the record is
        // looked up again rather than kept from the first block.
        WindowLock lock = win32::LockWindows();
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
    // The messages above may have ended the window, hence the new check. The thread must match
    // because ChangeActive works on the calling thread's input state. Child windows and commands
    // that minimize or hide do not activate.
    if (topLevel && activates && IsWindow(window) &&
        GetWindowThreadProcessId(window, nullptr) == win32::CurrentThreadId()) {
        ChangeActive(window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    // The window and each parent up to the first non-child must carry WS_VISIBLE. A shown button
    // in a hidden dialog passes the first round and fails the second.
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

// Returns the window that had the focus before. Null can mean a refusal or that nothing had it.
// Passing null drops the focus and leaves the active window alone, since root stays null.
HWND SetFocus(HWND window) {
    const DWORD thread = win32::CurrentThreadId();
    HWND previous;
    HWND root = nullptr;
    {
        WindowLock lock = win32::LockWindows();
        win32::ThreadInput& input = win32::InputOfThread(thread);
        previous = input.focus;
        if (window != nullptr) {
            const Window* record = win32::FindWindowRecord(window);
            if (record == nullptr) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (record->threadId != thread) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            // A disabled window or parent refuses the focus without setting the last error.
            if (DisabledInChain(record)) {
                return nullptr;
            }
            // Finds the top-level window around the target, which is activated further down.
            while (record->IsChildStyle()) {
                record = win32::FindWindowRecord(record->parent);
            }
            root = record->handle;
        }
        if (previous == window) {
            return previous;
        }
    }
    // Sent before the new focus is stored, so GetFocus in this handler still gives the old window.
    if (previous != nullptr && IsWindow(previous)) {
        Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    {
        WindowLock lock = win32::LockWindows();
        win32::InputOfThread(thread).focus = window;
        win32::BumpWindowModelVersion();
    }
    // Activation comes between storing the focus and WM_SETFOCUS, so the target learns of its
    // focus once its top-level window is active.
    if (root != nullptr) {
        ChangeActive(root);
    }
    if (window != nullptr) {
        Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    WindowLock lock = win32::LockWindows();
    const HWND focus = win32::InputOfThread(win32::CurrentThreadId()).focus;
    // The stored handle may belong to a window that is gone; it is then reported as no focus.
    return win32::FindWindowRecord(focus) != nullptr ? focus : nullptr;
}

HWND SetActiveWindow(HWND window) {
    if (window != nullptr) {
        const std::shared_ptr<Window> record = win32::ReferenceWindow(window);
        if (!record) {
            return nullptr;
        }
        // Activation is kept per thread and for top-level windows, so a child or another thread's
        // window is refused. Null skips these checks and clears the active window.
        if (record->threadId != win32::CurrentThreadId() || record->IsChildStyle()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    return ChangeActive(window);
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
    // The desktop has already accepted the change. A window of another thread in this process
    // comes forward too, but this thread's active window stays as it was.
    if (GetWindowThreadProcessId(window, nullptr) == win32::CurrentThreadId()) {
        ChangeActive(window);
    }
    win32::BumpWindowModelVersion();
    return TRUE;
}

HWND GetForegroundWindow() {
    return win32::CurrentDesktop().Foreground();
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::optional<std::string> classFilter;
    if (className != nullptr) {
        // A class atom is a small number in place of a pointer and must not be read as text. It is
        // turned into the class name first, because the desktop search takes names. A null
        // className leaves the filter unset and matches any class.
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
    // An atom is passed on unchanged, as converting it would read memory at that small address.
    if (className != nullptr && IS_INTRESOURCE(className)) {
        const std::string title = win32::WideToUtf8(windowName);
        return FindWindowA(reinterpret_cast<LPCSTR>(className),
                           windowName == nullptr ? nullptr : title.c_str());
    }
    const std::string classUtf8 = win32::WideToUtf8(className);
    const std::string titleUtf8 = win32::WideToUtf8(windowName);
    // Null stays null rather than becoming the converted string, so a missing filter keeps
    // matching everything. Both strings are locals that live until the call returns.
    return FindWindowA(className == nullptr ? nullptr : classUtf8.c_str(),
                       windowName == nullptr ? nullptr : titleUtf8.c_str());
}
