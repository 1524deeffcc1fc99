// A parent choosing a control's colours (WM_CTLCOLOR*): the seven messages reach the map as one,
// ON_WM_CTLCOLOR, with the kind of control; a parent that does not answer lets the control answer
// for itself (ON_WM_CTLCOLOR_REFLECT). The handler sets the text colour (and background mode)
// on the context and returns the background brush, or null to leave the standard look. The
// control keeps the answer (afx/controls/control_look.h).
#pragma once

#include "afx/dc.h"
#include "afx/wnd.h"

inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;

namespace afx::thunk {
template <class T, auto F>
void CtlColor(CCmdTarget* t, AfxCall& c) {
    c.result = reinterpret_cast<LRESULT>(
        (static_cast<T*>(t)->*F)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)),
                                 CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), c.code));
}
template <class T, auto F>
void CtlColorReflect(CCmdTarget* t, AfxCall& c) {
    c.result = reinterpret_cast<LRESULT>(
        (static_cast<T*>(t)->*F)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), c.code));
}
}  // namespace afx::thunk

// HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor)
#define ON_WM_CTLCOLOR() AFX_ENTRY(WM_CTLCOLOR, 0, 0, 0, CtlColor, OnCtlColor)
// HBRUSH CtlColor(CDC* dc, UINT ctlColor), in the control's own class
#define ON_WM_CTLCOLOR_REFLECT() \
    AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, CtlColorReflect, CtlColor)
