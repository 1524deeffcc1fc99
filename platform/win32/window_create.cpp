// Creating and destroying windows, and the default window procedure.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/window_desktop.h"
#include "win32/window_table.h"
#include "win32/window_text.h"

using win32::Window;
using win32::WindowLock;
using win32::WindowState;

namespace {

// Used when a top-level window asks for CW_USEDEFAULT; a child gets 0 instead.
constexpr int kDefaultX = 100;
constexpr int kDefaultY = 100;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The creation call's arguments, with the strings in both forms so the procedure gets the
// form of its class.
struct CreateArguments {
    DWORD exStyle;
    // Untyped because it may be an A string, a W string or an atom; LookUpClass sorts them out
    // with the help of `unicode`.
    const void* className;
    const void* windowName;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
    // The text form of the call, which may differ from the form of the class.
    bool unicode;
};

// The creation parameters as WM_NCCREATE and WM_CREATE carry them, in either text form.
template <class CreateStruct, class Text>
CreateStruct CreateStructFor(const CreateArguments& args, int x, int y, int width, int height,
                             const Text* name, const Text* className) {
    // The initialisers are positional and must follow the structure's order, with height before
    // width and y before x. The style is the caller's own, so the procedure still sees WS_VISIBLE
    // although the window does not have it yet.
    return CreateStruct{args.param,
                        args.instance,
                        args.menu,
                        args.parent,
                        height,
                        width,
                        y,
                        x,
                        static_cast<LONG>(args.style),
                        name,
                        className,
                        args.exStyle};
}

// The window's children as they are now, kept alive while the caller sends them messages.
std::vector<std::shared_ptr<Window>> ChildrenOf(const Window& window) {
    // The handles are resolved under the lock, which is released on return. The caller can then
    // send messages that change the child list without disturbing its walk, and handles without a
    // record are skipped.
    std::vector<std::shared_ptr<Window>> children;
    WindowLock lock = win32::LockWindows();
    for (HWND child : window.children) {
        if (std::shared_ptr<Window> record = win32::ShareWindowRecord(child)) {
            children.push_back(std::move(record));
        }
    }
    return children;
}

// Climbs from a child to the first window without the child style, so a dialog opened from a
// button is owned by the button's frame. Gives null if the chain ends before such a window is
// found.
HWND RootOf(HWND window) {
    WindowLock lock = win32::LockWindows();
    for (Window* record = win32::FindWindowRecord(window); record != nullptr;
         record = win32::FindWindowRecord(record->parent)) {
        if (!record->IsChildStyle()) {
            return record->handle;
        }
    }
    return nullptr;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

void SendNcDestroy(const std::shared_ptr<Window>& window);

// Works in stages: check the arguments, fill a record, publish it in the table under one lock,
// then send the creation messages with no lock held. From WM_NCCREATE on, the procedure may
// destroy the window, so later steps check again whether it still exists.
HWND Create(const CreateArguments& args) {
    const bool child = (args.style & WS_CHILD) != 0;
    if (child && args.parent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (args.parent != nullptr && !win32::ReferenceWindow(args.parent)) {
        return nullptr;
    }
    auto window = std::make_shared<Window>();
    // Binds the window to the calling thread; DestroyWindow compares this thread number with its
    // caller's.
    window->queue = win32::CurrentQueue();
    window->threadId = win32::CurrentThreadId();
    window->style = args.style & ~WS_VISIBLE;  // shown after creation
    if (!child && (args.style & WS_POPUP) == 0) {
        window->style |= WS_CLIPSIBLINGS | WS_CAPTION;  // an overlapped window always has both
    }
    window->exStyle = args.exStyle;
    window->instance = args.instance;
    if (child) {
        window->id = reinterpret_cast<UINT_PTR>(args.menu);
        window->parent = args.parent;
    } else {
        window->menu = args.menu;
        // For a window that is not a child, `parent` means the owner, raised to its top-level
        // window. DestroyWindow finds owned windows by comparing this field.
        window->owner = args.parent != nullptr ? RootOf(args.parent) : nullptr;
    }
    // x decides for both coordinates and width for both sizes: with x at CW_USEDEFAULT a given y
    // is ignored. A top-level window with both defaults gets the rectangle 100, 100, 740, 580. An
    // explicit negative width or height becomes 0.
    const bool defaultPosition = args.x == CW_USEDEFAULT;
    const bool defaultSize = args.width == CW_USEDEFAULT;
    const int x = defaultPosition ? (child ? 0 : kDefaultX) : args.x;
    const int y = defaultPosition ? (child ? 0 : kDefaultY) : args.y;
    const int width = defaultSize ? (child ? 0 : kDefaultWidth) : std::max(args.width, 0);
    const int height = defaultSize ? (child ? 0 : kDefaultHeight) : std::max(args.height, 0);
    window->rect = RECT{x, y, x + width, y + height};

    std::string className;
    bool unicode = false;  // the class's text form, for CREATESTRUCT
    {
        // Held from the class lookup until the window is counted, so the class cannot be
        // unregistered in between and no other holder of the lock sees a half-linked window.
        WindowLock lock = win32::LockWindows();
        window->windowClass = win32::LookUpClass(args.className, args.unicode);
        if (!window->windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        window->procedure = window->windowClass->procedure;
        window->unicode = window->windowClass->unicode;
        unicode = window->unicode;
        window->extra.assign(static_cast<std::size_t>(window->windowClass->windowExtra), 0);
        className = window->windowClass->name;
        if (child) {
            // Looked up again because the lock was not held since the first check, and the parent
            // may have gone meanwhile.
            Window* parent = win32::FindWindowRecord(args.parent);
            if (parent == nullptr) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            // Children are added at the bottom of the z-order, so the order of creation is the
            // order GetWindow walks (and the tab order of a dialog).
            parent->children.push_back(nullptr);
        }
        // The handle is not known until the insertion, so a child first gets a null placeholder in
        // its parent's list. A failed insertion takes it out again; otherwise the handle replaces
        // it, all under the same lock.
        if (win32::InsertWindowRecord(window) == nullptr) {
            if (child) {
                win32::FindWindowRecord(args.parent)->children.pop_back();
            }
            return nullptr;
        }
        if (child) {
            win32::FindWindowRecord(args.parent)->children.back() = window->handle;
        }
        // Counted after the insertion succeeded, so the failure paths above have nothing to undo.
        // Unregister refuses a class while this is above 0.
        ++window->windowClass->windows;
        if (!child) {
            // The title starts empty; the default WM_NCCREATE handling fills it in through
            // SetTitle. DestroyWindow searches this list for owned windows.
            win32::CurrentDesktop().AddTopLevel(win32::DesktopWindow{
                window->handle, "", className, static_cast<DWORD>(getpid()), window->threadId});
        }
    }
    win32::BumpWindowModelVersion();
    const HWND handle = window->handle;

    // CREATESTRUCT in the class's text form.
    const std::string nameA = args.windowName == nullptr ? std::string()
                              : args.unicode
                                  ? win32::WideToUtf8(static_cast<LPCWSTR>(args.windowName))
                                  : std::string(static_cast<LPCSTR>(args.windowName));
    // These strings and both structures are locals of this call, so a procedure that needs them
    // after WM_CREATE must copy them. A null window name stays null in the structures, which makes
    // the default procedure leave the text alone.
    const std::u16string nameW = win32::Utf8ToWide(nameA);
    const std::u16string classW = win32::Utf8ToWide(className);
    const auto createA = CreateStructFor<CREATESTRUCTA>(
        args, x, y, width, height, args.windowName == nullptr ? nullptr : nameA.c_str(),
        className.c_str());
    const auto createW = CreateStructFor<CREATESTRUCTW>(
        args, x, y, width, height, args.windowName == nullptr ? nullptr : nameW.c_str(),
        classW.c_str());
    // The class decides the form, not the call: CreateWindowExW on a class from RegisterClassA
    // passes createA.
    const LPARAM create =
        unicode ? reinterpret_cast<LPARAM>(&createW) : reinterpret_cast<LPARAM>(&createA);
    if (win32::CallWindowProcedure(window, WM_NCCREATE, 0, create, unicode) == 0) {
        // Refused before it was created: only WM_NCDESTROY follows, as on Win32.
        {
            WindowLock lock = win32::LockWindows();
            // Set before the message goes out, so a DestroyWindow call from within WM_NCDESTROY
            // returns at once instead of starting a second teardown.
            window->state = WindowState::Destroying;
        }
        SendNcDestroy(window);
        return nullptr;
    }
    {
        WindowLock lock = win32::LockWindows();
        // The procedure may have destroyed the window during WM_NCCREATE; its later state must not
        // be turned back to Alive.
        if (window->state == WindowState::Creating) {
            window->state = WindowState::Alive;
        }
    }
    // Here the window counts as created, so it goes through the full DestroyWindow sequence,
    // WM_DESTROY included.
    if (win32::CallWindowProcedure(window, WM_CREATE, 0, create, unicode) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    RECT client;
    // Fails if WM_CREATE destroyed the window, and WM_SIZE is then skipped. Width goes in the low
    // word and height in the high word: 300 by 200 gives 200 * 65536 + 300 = 13107500.
    if (GetClientRect(handle, &client)) {
        Send(handle, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    }
    // Finds where the client area starts on the screen, then for a child converts that to the
    // parent's client coordinates. A negative coordinate keeps its low 16 bits, -8 becoming
    // 0xFFF8, so the receiver must read each word as signed.
    POINT origin{0, 0};
    ClientToScreen(handle, &origin);
    if (child) {
        ScreenToClient(args.parent, &origin);
    }
    Send(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    // Reads the caller's style because the window's own copy had WS_VISIBLE removed.
    if ((args.style & WS_VISIBLE) != 0 && IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
    }
    // Any of the messages above may have led to the window's destruction, and the caller must not
    // get a dead handle.
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return handle;
}

// The window and its descendants, parents before children.
std::vector<std::shared_ptr<Window>> TreeOf(const std::shared_ptr<Window>& root) {
    // The list is its own work queue: it grows while the loop runs, hence the index, since
    // appending may move the elements. A root A with children B and C, and D under B, gives A, B,
    // C, D. The caller must hold the window lock.
    std::vector<std::shared_ptr<Window>> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (HWND child : tree[i]->children) {
            if (std::shared_ptr<Window> record = win32::ShareWindowRecord(child)) {
                tree.push_back(std::move(record));
            }
        }
    }
    return tree;
}

void SendDestroy(const std::shared_ptr<Window>& window) {
    win32::CallWindowProcedure(window, WM_DESTROY, 0, 0, false);
    // Fetched after the window's own WM_DESTROY, so children its procedure removed by then are no
    // longer visited.
    const std::vector<std::shared_ptr<Window>> children = ChildrenOf(*window);
    for (const auto& child : children) {
        SendDestroy(child);
    }
}

void SendNcDestroy(const std::shared_ptr<Window>& window) {
    const std::vector<std::shared_ptr<Window>> children = ChildrenOf(*window);
    for (const auto& child : children) {
        SendNcDestroy(child);
    }
    // Sent after the children are done and before the record is unlinked, so the handle still
    // resolves while the procedure runs.
    win32::CallWindowProcedure(window, WM_NCDESTROY, 0, 0, false);
    WindowLock lock = win32::LockWindows();
    // The procedure may have caused the unlinking already; this keeps it from happening twice.
    if (window->state != WindowState::Gone) {
        win32::UnlinkWindowRecord(*window);
    }
}

template <class Char>
LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr bool kWide = std::is_same_v<Char, WCHAR>;
    using CreateStruct = std::conditional_t<kWide, CREATESTRUCTW, CREATESTRUCTA>;
    // Stores text for both WM_NCCREATE and WM_SETTEXT. The conversion runs before the lock is
    // taken, and SetTitle must come before the move, which gives the string away. FALSE means that
    // the window has no record any more.
    const auto setText = [&](const Char* text) {
        std::string utf8;
        if constexpr (kWide) {
            utf8 = win32::WideToUtf8(text);
        } else {
            utf8 = text == nullptr ? "" : text;
        }
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecord(window);
        if (record == nullptr) {
            return FALSE;
        }
        if (!record->IsChildStyle()) {
            win32::CurrentDesktop().SetTitle(window, utf8);
        }
        record->text = std::move(utf8);
        win32::BumpWindowModelVersion();
        return TRUE;
    };
    switch (message) {
        case WM_NCCREATE: {
            // lParam is read in the form of the DefWindowProc called, so a procedure must use the
            // one that matches its class; the wrong one would misread the name.
            const auto* create = reinterpret_cast<const CreateStruct*>(lParam);
            if (create != nullptr && create->lpszName != nullptr) {
                setText(create->lpszName);
            }
            // Create takes 0 as a refusal, so this has to be nonzero even when there was no name
            // to store.
            return TRUE;
        }
        case WM_SETTEXT:
            return setText(reinterpret_cast<const Char*>(lParam));
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            // Lengths count units of the requested form, without a terminator: "é" is 2 in the A
            // form (UTF-8 bytes) and 1 in the W form.
            const std::string text = win32::WindowTextOf(window);
            if constexpr (kWide) {
                const std::u16string wide = win32::Utf8ToWide(text);
                return message == WM_GETTEXTLENGTH
                           ? static_cast<LRESULT>(wide.size())
                           : win32::CopyTextOut(wide, reinterpret_cast<LPWSTR>(lParam),
                                                static_cast<int>(wParam));
            } else {
                return message == WM_GETTEXTLENGTH
                           ? static_cast<LRESULT>(text.size())
                           : win32::CopyTextOut(text, reinterpret_cast<LPSTR>(lParam),
                                                static_cast<int>(wParam));
            }
        }
        case WM_ACTIVATE:
            // An activated window takes the keyboard focus unless it is minimised, as on Win32;
            // a window that keeps it elsewhere (a dialog, a frame's view) answers WM_ACTIVATE or
            // passes WM_SETFOCUS on.
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
                SetFocus(window);
            }
            return 0;
        case WM_CLOSE:
            // A procedure that wants to keep its window, or to ask the user first, must answer
            // WM_CLOSE itself.
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The mask drops the low four bits, so 0xF063 also counts as 0xF060. Going through
            // WM_CLOSE rather than DestroyWindow leaves the procedure its chance to refuse.
            if ((wParam & 0xFFF0) == 0xF060) {  // SC_CLOSE
                Send(window, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_PAINT:
            ValidateRect(window, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_QUERYENDSESSION:
            // Agrees to the end of the session; the 0 of the default branch would mean a refusal.
            return TRUE;
        case WM_POWERBROADCAST:
            return TRUE;
        default:
            // Also the answer to WM_CREATE, where Create treats -1 as failure and lets 0 pass.
            return 0;
    }
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // The final flag tells Create which form the two strings have; the class found may still be a
    // W one.
    return Create(CreateArguments{exStyle, className, windowName, style, x, y, width, height,
                                  parent, menu, instance, param, false});
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return Create(CreateArguments{exStyle, className, windowName, style, x, y, width, height,
                                  parent, menu, instance, param, true});
}

// Destroys owned windows first, then marks the whole tree, and sends messages once the lock is
// released. The shared record keeps the window's data alive until the last message has returned,
// even after its handle is unlinked.
BOOL DestroyWindow(HWND window) {
    const std::shared_ptr<Window> record = win32::ReferenceWindow(window);
    if (!record) {
        return FALSE;
    }
    if (record->threadId != win32::CurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::vector<HWND> owned;
    {
        WindowLock lock = win32::LockWindows();
        if (record->state == WindowState::Destroying) {
            return TRUE;  // already on its way (DestroyWindow from its own WM_DESTROY)
        }
        // Owned handles are collected first and destroyed later, because destroying sends messages
        // and changes the list being walked here. Entries without a record in the table are passed
        // over.
        for (const win32::DesktopWindow& top : win32::CurrentDesktop().TopLevelWindows()) {
            const Window* other = win32::FindWindowRecord(top.window);
            if (other != nullptr && other->owner == window) {
                owned.push_back(top.window);
            }
        }
    }
    // Owned windows (a dialog of this frame) go first, as on Win32.
    for (HWND each : owned) {
        DestroyWindow(each);
    }
    std::vector<std::shared_ptr<Window>> tree;
    {
        WindowLock lock = win32::LockWindows();
        // The whole tree is marked before the first message, so a handler that calls DestroyWindow
        // on a child gets TRUE at once and the child is not torn down twice.
        tree = TreeOf(record);
        for (const auto& each : tree) {
            each->state = WindowState::Destroying;
            each->style &= ~WS_VISIBLE;
        }
        // Focus and activation are cleared directly, with no message sent, so neither keeps
        // pointing at a window that is about to go.
        win32::ThreadInput& input = win32::InputOfThread(record->threadId);
        for (const auto& each : tree) {
            if (input.focus == each->handle) {
                input.focus = nullptr;
            }
            if (input.active == each->handle) {
                input.active = nullptr;
            }
        }
    }
    SendDestroy(record);
    SendNcDestroy(record);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    // On the window's own thread the answer holds until that thread acts again, since
    // DestroyWindow turns other threads away. Elsewhere it may be out of date as soon as the lock
    // is released.
    WindowLock lock = win32::LockWindows();
    return win32::FindWindowRecord(window) != nullptr ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcedure<char>(window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcedure<WCHAR>(window, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    // Passes the message on unchanged: neither this nor the W form converts text, so the procedure
    // must expect the form it is given.
    return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

BOOL IsWindowUnicode(HWND window) {
    const std::shared_ptr<Window> record = win32::ReferenceWindow(window);
    // Reports the form copied from the class at creation; a handle without a window gives FALSE.
    return record && record->unicode ? TRUE : FALSE;
}
