// Owner-drawn controls paint through their parent: each item goes out as WM_DRAWITEM with a
// DRAWITEMSTRUCT whose context is the control's paint context, and the class library hands it
// on to the control's own object (DrawItem), as the programs' bitmap buttons and tab control
// expect.
#pragma once

#include <vector>

#include "afx/controls/control_messages.h"

namespace afx {

struct OwnerDrawItem {
    UINT itemID = 0;
    UINT state = 0;  // ODS_*
    RECT rect{0, 0, 0, 0};
    ULONG_PTR data = 0;
};

// Called from the control's WM_PAINT: begins the paint, sends one WM_DRAWITEM per item to the
// parent, ends the paint.
void PaintOwnerDrawn(HWND control, UINT controlType, const std::vector<OwnerDrawItem>& items);

// The state bits a control's item is drawn with: disabled, focused.
UINT OwnerDrawState(HWND control);

}  // namespace afx
