// Owner drawing: WM_DRAWITEM for each item of a control being painted.
#include "afx/owner_draw.h"

#include "afx/gdi.h"

namespace afx {

// Hands the drawing of a control to its parent, item by item in vector order, all into the one
// context from BeginPaint. The sends are synchronous, so each drawing is finished before EndPaint
// gives that context back. OwnerDrawState works out disabled and focus bits of the kind an item's
// state field carries.
void PaintOwnerDrawn(HWND control, UINT controlType, const std::vector<OwnerDrawItem>& items) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(control, &paint);
    const HWND parent = GetParent(control);
    const int id = GetDlgCtrlID(control);
    for (const OwnerDrawItem& item : items) {
        DRAWITEMSTRUCT draw{};
        draw.CtlType = controlType;
        draw.CtlID = static_cast<UINT>(id);
        draw.itemID = item.itemID;
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = item.state;
        draw.hwndItem = control;
        draw.hDC = dc;
        draw.rcItem = item.rect;
        draw.itemData = item.data;
        if (parent != nullptr) {
            SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(id),
                         reinterpret_cast<LPARAM>(&draw));
        }
    }
    // Reached with no items or no parent too, so the begun paint is closed either way.
    EndPaint(control, &paint);
}

UINT OwnerDrawState(HWND control) {
    UINT state = 0;
    if (!IsWindowEnabled(control)) {
        state |= ODS_DISABLED | ODS_GRAYED;
    }
    if (GetFocus() == control) {
        state |= ODS_FOCUS;
    }
    return state;
}

}  // namespace afx
