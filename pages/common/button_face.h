// How the utility's owner-drawn buttons look: the face picture (bitmap 184, magenta transparent)
// stretched over the button with its text on top, or an icon beside the text (the radio switch);
// and the hand cursor they show under the pointer.
#pragma once

#include "afxwin.h"

// How a button is drawn while the pointer is over it: the hover highlight (a frame and the text
// in the hot-tracking colour), which the Config page leaves out on Windows 95.
enum class ButtonHover { None, Highlighted };
inline constexpr COLORREF ButtonHoverColor = 0xCC6600;  // the classic scheme's hot-tracking blue

// Draws a button of the Config page or the WEP key dialog for its WM_DRAWITEM.
void DrawButtonFace(const DRAWITEMSTRUCT& draw, UINT bitmapId,
                    ButtonHover hover = ButtonHover::None);
// Draws the radio switch: icon `iconId` at the left, the text beside it.
void DrawIconButton(const DRAWITEMSTRUCT& draw, UINT iconId, ButtonHover hover = ButtonHover::None);
// WM_SETCURSOR over one of those buttons: the hand cursor; TRUE when it was set.
BOOL SetHandCursor(UINT cursorId);
