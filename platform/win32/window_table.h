// The process's windows and classes. Internal to the window and message calls.
//
// One mutex guards every window record and the class list; it is never held while a window
// procedure runs or a thread waits. Lock order: window mutex, then the dispatcher lock, then
// the desktop's own lock; never the other way.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/message_queue.h"
#include "win32/window.h"

namespace win32 {

struct WindowClass {
    std::string name;  // UTF-8
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool unicode = false;  // registered with RegisterClassW: its windows take W text
    std::size_t windows = 0;
};

enum class WindowState { Creating, Alive, Destroying, Gone };

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    std::shared_ptr<MessageQueue> queue;  // of the owning thread
    DWORD threadId = 0;
    WNDPROC procedure = nullptr;
    bool unicode = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;       // a child's control id
    HMENU menu = nullptr;  // a top-level window's menu
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first
    std::string text;            // UTF-8
    RECT rect{};                 // in the parent's client coordinates; screen for top-level
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    bool invalid = false;
    WindowState state = WindowState::Creating;

    bool IsChildStyle() const { return (style & WS_CHILD) != 0; }
};

std::mutex& WindowMutex();
using WindowLock = std::unique_lock<std::mutex>;
inline WindowLock LockWindows() {
    return WindowLock(WindowMutex());
}

// With the window mutex held: the live window behind `handle` (creating, alive or being
// destroyed), or null.
Window* FindWindowRecord(HWND handle);
// The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none (the calls that fail then).
Window* FindWindowRecordOrFail(HWND handle);
std::shared_ptr<Window> ShareWindowRecord(HWND handle);
// Takes the window mutex: the record, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> ReferenceWindow(HWND handle);

// With the window mutex held.
HWND InsertWindowRecord(std::shared_ptr<Window> window);
void RemoveWindowRecord(HWND handle);
std::shared_ptr<WindowClass> FindClassRecord(const std::string& name);
std::shared_ptr<WindowClass> FindClassRecordByAtom(ATOM atom);
void AddClassRecord(std::shared_ptr<WindowClass> windowClass);
void RemoveClassRecord(const std::shared_ptr<WindowClass>& windowClass);
// A class by name (A or W, by `unicode`) or atom. Window mutex held.
std::shared_ptr<WindowClass> LookUpClass(const void* name, bool unicode);
// Windows of a thread (for its exit), every window record.
std::vector<HWND> WindowsOfThread(DWORD threadId);

// Runs the window's procedure with the message, on the calling thread. `callerUnicode` is the
// text form of the caller (A or W call); text messages are converted when it differs from the
// window's.
LRESULT CallWindowProcedure(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                            LPARAM lParam, bool callerUnicode);

// The model's text of a window, read without a message (for renderers and automation).
std::string WindowTextOf(HWND window);
// Changes on every change of any window's model, so a renderer can tell when to redraw.
ULONGLONG WindowModelVersion();
void BumpWindowModelVersion();

// The whole window's frame size around its client area, from its style.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu);

// The keyboard focus and active window of a user-interface thread. Window mutex held.
struct ThreadInput {
    HWND focus = nullptr;
    HWND active = nullptr;
};
ThreadInput& InputOfThread(DWORD threadId);
// Makes `window` (or nothing) the calling thread's active window, with the WM_ACTIVATE pair;
// returns the previous one. Window mutex not held.
HWND ChangeActiveWindow(HWND window);

// Takes a window that finished WM_NCDESTROY (or whose thread ended) out of the model: the table,
// its parent's children, the desktop, the focus, its queue's messages and timers. Window mutex
// held.
void UnlinkWindowRecord(Window& window);

// Thread end: the thread's windows go without messages and its queue stops taking work.
void ReleaseThreadWindows(DWORD threadId);

}  // namespace win32
