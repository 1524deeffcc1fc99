// What the programs' dialog tables build their items with. Positions are dialog units.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "afxwin.h"
#include "win32/resource.h"

namespace dialog_items {

inline constexpr DWORD kShown = WS_VISIBLE;
inline constexpr DWORD kStop = WS_VISIBLE | WS_TABSTOP;
inline constexpr DWORD kDropList = kStop | WS_VSCROLL | CBS_DROPDOWNLIST;
// The parent paints such a button when it gets WM_DRAWITEM; the text given in the table is not
// drawn by the system.
inline constexpr DWORD kOwnerDrawn = kStop | BS_OWNERDRAW;
inline constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The items are the entries a list control starts with; controls without any leave the argument
// out.
inline win32::DialogItemResource Item(int id, const char* className, const char* text, DWORD style,
                                      short x, short y, short cx, short cy,
                                      std::vector<std::string> items = {}) {
    return {id, className, text, style, 0, x, y, cx, cy, std::move(items)};
}
// One text line, 8 units high, and no tab stop. Passing 0 as the style gives a label that exists
// but is hidden.
inline win32::DialogItemResource Label(const char* text, short x, short y, short cx,
                                       int id = IDC_STATIC, DWORD style = kShown) {
    return Item(id, "STATIC", text, style, x, y, cx, 8);
}
// A frame is a BUTTON by class, yet it takes no tab stop.
inline win32::DialogItemResource Group(const char* text, short x, short y, short cx, short cy,
                                       int id = IDC_STATIC) {
    return Item(id, "BUTTON", text, kShown | BS_GROUPBOX, x, y, cx, cy);
}

}  // namespace dialog_items
