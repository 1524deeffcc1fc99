// Windows as a headless model: classes with their window procedure, the window tree, text,
// enabled and shown state, focus, rectangles and invalidation. Nothing is drawn; a renderer
// mirrors the model. Include "win32/messages.h" for the queue calls.
//
// An HWND is a slot number with a generation, never a pointer: a destroyed or made-up handle
// fails with ERROR_INVALID_WINDOW_HANDLE instead of reaching freed memory. A window belongs to
// the thread that created it; messages for it run on that thread.
#pragma once

#include "win32/message_ids.h"
#include "win32/types.h"
#include "win32/window_styles.h"
#include "win32/window_types.h"

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;  // bytes reached by GetWindowLongPtr with an index of 0 and up
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// What WM_NCCREATE and WM_CREATE carry in lParam: the A form for a class registered with
// RegisterClassA, the W form for RegisterClassW.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// Classes are kept per process, names compared with ASCII letters folded. The instance handle is
// remembered, not used to tell classes apart.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
int GetClassNameA(HWND window, LPSTR name, int size);
int GetClassNameW(HWND window, LPWSTR name, int size);

// Sends WM_NCCREATE, WM_CREATE, then WM_SIZE and WM_MOVE; a WS_VISIBLE window is then shown
// (WM_SHOWWINDOW). A child (WS_CHILD) needs a parent; for a child `menu` is its control id.
// WM_NCCREATE returning FALSE or WM_CREATE returning -1 destroys the window and fails the call.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Only the window's own thread may destroy it. Owned windows and children go with it: WM_DESTROY
// reaches the window first and then its children (so they still exist while it runs);
// WM_NCDESTROY reaches the children first and the window last. The handles then stop working.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindowUnicode(HWND window);

// The window's stored values (GWL_* and GWLP_* indexes, or offsets into the extra bytes).
// Set returns the previous value; a failure returns 0 with the last error set, so a caller
// that must tell "was 0" from "failed" clears the last error first, as on Win32.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);

// Text. Setting and reading go through WM_SETTEXT and WM_GETTEXT, so a window procedure can
// answer them itself; DefWindowProc keeps the text in the model.
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextA(HWND window, LPSTR text, int size);
int GetWindowTextW(HWND window, LPWSTR text, int size);
int GetWindowTextLengthA(HWND window);
int GetWindowTextLengthW(HWND window);

// The tree.
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND window, UINT relation);
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);
HWND GetDesktopWindow();
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
DWORD GetCurrentProcessId();

// Controls of a dialog, by their ids (direct children only, the first in z-order).
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);

// State. EnableWindow returns whether the window was disabled before; ShowWindow whether it
// was visible before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);

// Focus is kept per thread, as each user-interface thread has its own input state. SetFocus
// works on windows of the calling thread and returns the window that had the focus.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// The desktop's foreground window (for now the process's).
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// Geometry. A child's position is in its parent's client coordinates, a top-level window's in
// screen coordinates. The frame around the client area follows the style (caption, borders,
// menu bar) with fixed metrics.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
int GetSystemMetrics(int index);
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);

// Invalidation: an invalid window gets WM_PAINT when its thread's queue is otherwise empty, or
// at once from UpdateWindow. With nothing to draw, a WM_PAINT that was dispatched validates the
// window even when the procedure did not.
BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND window, LPCRECT rect);
BOOL UpdateWindow(HWND window);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
BOOL RedrawWindow(HWND window, LPCRECT rect, void* region, UINT flags);

// Exact title (and class, when given) among the top-level windows, hidden ones included.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(LPCRECT rect);
BOOL PtInRect(LPCRECT rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
