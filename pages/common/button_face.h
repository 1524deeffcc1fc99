// How the utility's owner-drawn buttons look: the face picture (bitmap 184, magenta transparent)
// stretched over the button with its text on top, or an icon beside the text (the radio switch);
// and the hand cursor they show under the pointer.
#pragma once

#include "afxwin.h"

// Draws a button of the Config page or the WEP key dialog for its WM_DRAWITEM.
void DrawButtonFace(const DRAWITEMSTRUCT& draw, UINT bitmapId);
// Draws the radio switch: icon `iconId` at the left, the text beside it.
void DrawIconButton(const DRAWITEMSTRUCT& draw, UINT iconId);
// WM_SETCURSOR over one of those buttons: the hand cursor; TRUE when it was set.
BOOL SetHandCursor(UINT cursorId);
