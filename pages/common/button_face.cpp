/*
 * Paints owner-drawn buttons from the DRAWITEMSTRUCT of a draw request. One entry point stretches
 * a bitmap over the whole box, the other puts an icon at the left and narrows the box; both then
 * pass what remains to a shared text routine, which adds the hover frame, the colour and the
 * pressed shift. If the picture cannot be loaded, the text is still drawn.
 */
#include "button_face.h"

#include "afx/dc.h"

namespace {

constexpr COLORREF kTransparentMagenta = 0xFF00FF;
constexpr COLORREF kDisabledText = 0x808080;

// Text beyond 127 characters is cut, as the buffer keeps room for the NUL.
CString TextOf(HWND button) {
    char text[128] = {};
    ::GetWindowTextA(button, text, sizeof text);
    return text;
}

void DrawText(CDC& dc, const DRAWITEMSTRUCT& draw, RECT area, ButtonHover hover) {
    dc.SetBkMode(TRANSPARENT);
    const bool disabled = (draw.itemState & ODS_DISABLED) != 0;
    if (hover == ButtonHover::Highlighted && !disabled) {
        CBrush frame(ButtonHoverColor);
        // Framed around the full item, since `area` may begin to the right of an icon.
        dc.FrameRect(&draw.rcItem, &frame);
    }
    dc.SetTextColor(disabled                            ? kDisabledText
                    : hover == ButtonHover::Highlighted ? ButtonHoverColor
                                                        : 0);
    // A pressed button's text moves by one pixel, as a push button's does.
    if ((draw.itemState & ODS_SELECTED) != 0) {
        ::OffsetRect(&area, 1, 1);
    }
    dc.DrawText(TextOf(draw.hwndItem), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

void DrawButtonFace(const DRAWITEMSTRUCT& draw, UINT bitmapId, ButtonHover hover) {
    CDC* dc = CDC::FromHandle(draw.hDC);
    if (dc == nullptr) {
        return;
    }
    const RECT& box = draw.rcItem;
    CBitmap face;
    if (face.LoadBitmap(bitmapId)) {
        BITMAP size{};
        face.GetBitmap(&size);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* previous = memory.SelectObject(&face);
        dc->TransparentBlt(box.left, box.top, box.right - box.left, box.bottom - box.top, &memory,
                           0, 0, size.bmWidth, size.bmHeight, kTransparentMagenta);
        // The old bitmap goes back before `face` is destroyed, because GDI does not delete a
        // bitmap still selected into a device context.
        memory.SelectObject(previous);
    }
    DrawText(*dc, draw, box, hover);
}

void DrawIconButton(const DRAWITEMSTRUCT& draw, UINT iconId, ButtonHover hover) {
    CDC* dc = CDC::FromHandle(draw.hDC);
    if (dc == nullptr) {
        return;
    }
    RECT box = draw.rcItem;
    if (HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(iconId));
        icon != nullptr) {
        // Centres a 32-pixel icon: in a box 40 high it sits 4 below the top.
        dc->DrawIcon(box.left + 2, box.top + ((box.bottom - box.top) - 32) / 2, icon);
        box.left += 36;
    }
    DrawText(*dc, draw, box, hover);
}

BOOL SetHandCursor(UINT cursorId) {
    HCURSOR hand = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(cursorId));
    if (hand == nullptr) {
        return FALSE;
    }
    ::SetCursor(hand);
    return TRUE;
}
