// The pointer's position and a person's moves.
#include "afx/pointer.h"

#include <mutex>

#include "afx/controls/control_look.h"

namespace {

std::mutex pointerMutex;
POINT pointer{0, 0};

}  // namespace

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) {
        return FALSE;
    }
    std::lock_guard lock(pointerMutex);
    *point = pointer;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    std::lock_guard lock(pointerMutex);
    pointer = POINT{x, y};
    return TRUE;
}

namespace afx {

bool MovePointer(HWND window, POINT point) {
    if (!IsWindow(window)) {
        return false;
    }
    POINT screen = point;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // Win32's default handling asks the parent first; headless there is no default cursor to
    // set, so the window gets its chance and an unanswered message goes up to the parent.
    LRESULT answered = SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), hit);
    if (answered == 0) {
        if (const HWND parent = GetParent(window);
            parent != nullptr && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0) {
            answered = SendMessageA(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), hit);
        }
    }
    // The control remembers the cursor it shows, for the renderers and the automation; a
    // control nobody answered for shows the class's arrow.
    KeepControlCursor(window, answered != 0 ? GetCursor() : nullptr);
    return PostMessageA(window, WM_MOUSEMOVE, 0,
                        MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))) !=
           FALSE;
}

}  // namespace afx
