// A person's input, as messages a control understands. Each runs on the control's own thread
// (send it with SendMessage from anywhere), does what the person's action would do to the
// model, and sends the notifications a real control sends (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE,
// LVN_ITEMCHANGED and NM_CLICK, TCN_SELCHANGING and TCN_SELCHANGE, UDN_DELTAPOS, ...). The
// control takes the focus first, as it would under the mouse. A disabled or hidden control, a
// read-only edit or an index out of range refuses the input: the answer is FALSE and nothing
// changes. Keys go through the thread's message loop instead (automation.h posts them), so the
// program's PreTranslateMessage and the dialog manager see them as they would.
#pragma once

#include "win32/types.h"

namespace afx {

// wParam: a list control's row or a tab's index (-1: outside every item); an up-down control's
// step (1 up, (WPARAM)-1 down); unused for buttons and statics.
inline constexpr UINT AFXM_INPUT_CLICK = 0x7F00;
// wParam: the item to choose (combo box, list box, list control, tab control, popup menu).
inline constexpr UINT AFXM_INPUT_SELECT = 0x7F01;
// wParam: BST_CHECKED or BST_UNCHECKED; a check box or radio button not in that state is clicked.
inline constexpr UINT AFXM_INPUT_CHECK = 0x7F02;
// lParam: the UTF-8 text typed over the edit's (or drop-down combo box's) text. Within one
// process the pointer is passed as is; a desktop forwarding it elsewhere copies the text, as it
// does for WM_SETTEXT.
inline constexpr UINT AFXM_INPUT_TEXT = 0x7F03;
// The control takes the focus (a person tabbing or clicking into it).
inline constexpr UINT AFXM_INPUT_FOCUS = 0x7F04;

}  // namespace afx
