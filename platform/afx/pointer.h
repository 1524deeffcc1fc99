// The pointer as a model: its position on the screen, and a person's moves over a window
// delivered as Win32 delivers them (WM_SETCURSOR, then WM_MOUSEMOVE), so the programs' hover
// code (a hyperlink's hand cursor, a tab highlighted under the pointer, a bitmap button's hover
// picture) runs headless. The cursor a program sets is kept by SetCursor/GetCursor.
#pragma once

#include "afx/wnd.h"

inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

namespace afx {

// The pointer moves onto `window` at `point` (client coordinates): the position follows,
// WM_SETCURSOR (HTCLIENT, WM_MOUSEMOVE) is sent to the window and, when nobody answered it,
// to its parent, then WM_MOUSEMOVE is posted. Any thread; false for a window that is gone.
bool MovePointer(HWND window, POINT point);

}  // namespace afx

namespace afx::thunk {
template <class T, auto F>
void SetCursorHandler(CCmdTarget* t, AfxCall& c) {
    c.result = (static_cast<T*>(t)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),
                                        LOWORD(c.lParam), HIWORD(c.lParam));
}
}  // namespace afx::thunk

#define ON_WM_SETCURSOR() AFX_ENTRY(WM_SETCURSOR, 0, 0, 0, SetCursorHandler, OnSetCursor)
#define ON_WM_MOUSELEAVE() AFX_ENTRY(WM_MOUSELEAVE, 0, 0, 0, Void, OnMouseLeave)
