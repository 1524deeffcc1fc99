// The window and message calls under their generic names, which pick the A or the W form as
// the program is built: W with UNICODE defined (the CE edition), A otherwise. Plain inline
// functions rather than macros, so a class may have a member of the same name.
#pragma once

#include "win32/messages.h"
#include "win32/window.h"

#if defined(UNICODE)
// Pastes the suffix onto the name, so WIN32_GENERIC(GetMessage) becomes GetMessageW. The aliases
// below must switch together with it, or the wrappers would pass the wrong character type. It is
// undefined at the end of the header so that it does not leak into the files including it.
#define WIN32_GENERIC(name) name##W
using WNDCLASS = WNDCLASSW;
using CREATESTRUCT = CREATESTRUCTW;
using WindowTextPointer = LPCWSTR;
using WindowTextBuffer = LPWSTR;
#else
// The same with narrow text: WIN32_GENERIC(GetMessage) becomes GetMessageA, and the text aliases
// point to char.
#define WIN32_GENERIC(name) name##A
using WNDCLASS = WNDCLASSA;
using CREATESTRUCT = CREATESTRUCTA;
using WindowTextPointer = LPCSTR;
using WindowTextBuffer = LPSTR;
#endif

inline ATOM RegisterClass(const WNDCLASS* windowClass) {
    return WIN32_GENERIC(RegisterClass)(windowClass);
}
inline BOOL UnregisterClass(WindowTextPointer className, HINSTANCE instance) {
    return WIN32_GENERIC(UnregisterClass)(className, instance);
}
// The size counts characters of the chosen form, not bytes, so in a W build a buffer's sizeof
// would be too large.
inline int GetClassName(HWND window, WindowTextBuffer name, int size) {
    return WIN32_GENERIC(GetClassName)(window, name, size);
}
inline HWND CreateWindowEx(DWORD exStyle, WindowTextPointer className, WindowTextPointer windowName,
                           DWORD style, int x, int y, int width, int height, HWND parent,
                           HMENU menu, HINSTANCE instance, LPVOID param) {
    return WIN32_GENERIC(CreateWindowEx)(exStyle, className, windowName, style, x, y, width, height,
                                         parent, menu, instance, param);
}
// There is no separate function behind this name: it is CreateWindowEx with an extended style of
// 0.
inline HWND CreateWindow(WindowTextPointer className, WindowTextPointer windowName, DWORD style,
                         int x, int y, int width, int height, HWND parent, HMENU menu,
                         HINSTANCE instance, LPVOID param) {
    return WIN32_GENERIC(CreateWindowEx)(0, className, windowName, style, x, y, width, height,
                                         parent, menu, instance, param);
}
// The form tells how text behind lParam is encoded, as in WM_SETTEXT, so a window procedure should
// pass on messages with the form its class was registered with.
inline LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return WIN32_GENERIC(DefWindowProc)(window, message, wParam, lParam);
}
inline LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
    return WIN32_GENERIC(CallWindowProc)(procedure, window, message, wParam, lParam);
}
inline LONG_PTR GetWindowLongPtr(HWND window, int index) {
    return WIN32_GENERIC(GetWindowLongPtr)(window, index);
}
inline LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    return WIN32_GENERIC(SetWindowLongPtr)(window, index, value);
}
// Calls the A form in both builds, unlike its neighbours, as no text is involved. LONG has 32
// bits, so pointer-sized values need GetWindowLongPtr.
inline LONG GetWindowLong(HWND window, int index) {
    return GetWindowLongA(window, index);
}
// Also the A form in both builds; a pointer stored through it would lose its upper half in a
// 64-bit program.
inline LONG SetWindowLong(HWND window, int index, LONG value) {
    return SetWindowLongA(window, index, value);
}
inline BOOL SetWindowText(HWND window, WindowTextPointer text) {
    return WIN32_GENERIC(SetWindowText)(window, text);
}
// The size includes the terminating null, so a text of 5 characters needs a size of 6.
inline int GetWindowText(HWND window, WindowTextBuffer text, int size) {
    return WIN32_GENERIC(GetWindowText)(window, text, size);
}
// The length leaves out the terminating null; add 1 before using it as the size for GetWindowText.
inline int GetWindowTextLength(HWND window) {
    return WIN32_GENERIC(GetWindowTextLength)(window);
}
inline BOOL SetDlgItemText(HWND dialog, int id, WindowTextPointer text) {
    return WIN32_GENERIC(SetDlgItemText)(dialog, id, text);
}
inline UINT GetDlgItemText(HWND dialog, int id, WindowTextBuffer text, int size) {
    return WIN32_GENERIC(GetDlgItemText)(dialog, id, text, size);
}
// A null class name or title matches any window, so at least one should be given for a useful
// answer.
inline HWND FindWindow(WindowTextPointer className, WindowTextPointer windowName) {
    return WIN32_GENERIC(FindWindow)(className, windowName);
}
inline BOOL GetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    return WIN32_GENERIC(GetMessage)(message, window, filterMin, filterMax);
}
inline BOOL PeekMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    return WIN32_GENERIC(PeekMessage)(message, window, filterMin, filterMax, remove);
}
inline LRESULT DispatchMessage(const MSG* message) {
    return WIN32_GENERIC(DispatchMessage)(message);
}
// Returns without waiting for the handler, so anything lParam points to must outlive this call.
inline BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return WIN32_GENERIC(PostMessage)(window, message, wParam, lParam);
}
inline BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return WIN32_GENERIC(PostThreadMessage)(threadId, message, wParam, lParam);
}
// Returns the handler's own result after it has run, so pointers to the caller's locals are fine
// in lParam.
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return WIN32_GENERIC(SendMessage)(window, message, wParam, lParam);
}
// The return value tells whether the message was answered in time; the handler's answer comes
// through result.
inline LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT flags, UINT timeout, DWORD_PTR* result) {
    return WIN32_GENERIC(SendMessageTimeout)(window, message, wParam, lParam, flags, timeout,
                                             result);
}
// Check for 0 before using the number: it means that none could be registered, and as a message it
// would be WM_NULL.
inline UINT RegisterWindowMessage(WindowTextPointer name) {
    return WIN32_GENERIC(RegisterWindowMessage)(name);
}

#undef WIN32_GENERIC
