// What others choose for a control: the colours asked of its parent when it paints, the cursor
// and the tooltip's text. The looks live in the records' table (control_state.cpp), so a look goes
// with its control's record.
#include "afx/controls/control_look.h"

#include "afx/gdi.h"

namespace afx {

void AskParentColors(HWND control, UINT message) {
    const HWND parent = GetParent(control);
    if (parent == nullptr) {
        return;
    }
    const HDC dc = GetDC(control);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    std::optional<COLORREF> text;
    std::optional<COLORREF> back;
    if (brush != nullptr) {
        text = GetTextColor(dc);
        if (COLORREF color = 0; BrushColor(brush, &color)) {
            back = color;
        }
    }
    ReleaseDC(control, dc);
    ChangeControlLook(control, [&](ControlLook& look) {
        look.textColor = text;
        look.backColor = back;
    });
}

void KeepControlCursor(HWND window, HCURSOR cursor) {
    ChangeControlLook(window, [&](ControlLook& look) { look.cursor = cursor; });
}

void KeepControlTooltip(HWND window, const std::string& text) {
    ChangeControlLook(window, [&](ControlLook& look) { look.tooltip = text; });
}

}  // namespace afx
