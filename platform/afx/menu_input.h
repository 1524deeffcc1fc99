// A person's use of a window's menu bar, for the automation and the text view: opening the
// popups (so the program's update handlers set the items' state) and choosing a command.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"
#include "win32/window_types.h"

namespace afx {

// One item of a menu as a person sees it: a command, a separator, or a popup with its items.
struct MenuSnapshot {
    UINT id = 0;       // the command; 0 for a popup or a separator
    std::string text;  // as the menu holds it ("E&xit"); empty for a separator
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    std::vector<MenuSnapshot> items;  // a popup's items
};

// The menu a person sees on the window: its menu bar, or the menu a command bar of the window
// holds (the CE edition's frame), or for an open popup of TrackPopupMenu its menu, whose items
// a command then chooses as a person's click in it would. Null when there is none.
HMENU MenuOfWindow(HWND window);
// The window's menu bar as its model stands (the items' state as the last opening of each
// popup left it; RefreshMenu first to see what a person would now). Empty without a menu.
std::vector<MenuSnapshot> DescribeMenu(HWND window);
// Opens each popup of the menu in turn (WM_INITMENUPOPUP, sent), so every item shows what the
// program's update handlers make of it. False when the window has no menu.
bool RefreshMenu(HWND window);
// Opens the popups on the way to `command` (WM_INITMENUPOPUP, sent), and when the item is then
// enabled, posts WM_COMMAND for it, so a handler that opens a modal dialog does not hold the
// caller. False when the menu has no such command or the item is greyed.
bool ChooseMenuCommand(HWND window, UINT command);

}  // namespace afx
