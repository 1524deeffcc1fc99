// Opening menu popups and choosing commands as a person would.
#include "afx/menu_input.h"

#include <vector>

#include "afx/controls/control_input.h"
#include "afx/controls/control_messages.h"
#include "afx/controls/control_state.h"
#include "afx/doc_view.h"
#include "win32/resource_menu.h"
#include "win32/window.h"

namespace afx {
namespace {

// The popups from `menu` down to the one holding `command`, with each one's position in its
// parent (none for a command on `menu` itself); false when the menu does not hold it.
bool PathTo(HMENU menu, UINT command, std::vector<std::pair<HMENU, int>>& path) {
    std::vector<win32::MenuItemModel> items;
    if (!win32::ReadMenu(menu, &items)) {
        return false;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].popup == nullptr) {
            if (items[i].id == command) {
                return true;
            }
            continue;
        }
        path.emplace_back(items[i].popup, static_cast<int>(i));
        if (PathTo(items[i].popup, command, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

std::vector<MenuSnapshot> DescribeItems(HMENU menu, int depth) {
    std::vector<MenuSnapshot> snapshots;
    std::vector<win32::MenuItemModel> items;
    if (depth > 8 || !win32::ReadMenu(menu, &items)) {
        return snapshots;
    }
    for (const win32::MenuItemModel& item : items) {
        MenuSnapshot snapshot;
        snapshot.id = item.popup != nullptr ? 0 : item.id;
        snapshot.text = item.text;
        snapshot.enabled = (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
        snapshot.checked = (item.state & MF_CHECKED) != 0;
        snapshot.separator = (item.state & MF_SEPARATOR) != 0;
        if (item.popup != nullptr) {
            snapshot.items = DescribeItems(item.popup, depth + 1);
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

void OpenPopup(HWND window, HMENU popup, int position) {
    SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                 MAKELPARAM(static_cast<WORD>(position), FALSE));
}

// The menu of a window of TrackPopupMenu (the tray's popup): its items are the commands.
HMENU MenuOfPopupWindow(HWND window) {
    const auto popup = ReadControlState<PopupMenuState>(window);
    return popup ? popup->menu : nullptr;
}

}  // namespace

HMENU MenuOfWindow(HWND window) {
    if (const HMENU popup = MenuOfPopupWindow(window)) {
        return popup;
    }
    if (const HMENU bar = GetMenu(window)) {
        return bar;
    }
    const HWND commandBar = GetDlgItem(window, static_cast<int>(AFX_IDW_TOOLBAR));
    return commandBar != nullptr
               ? reinterpret_cast<HMENU>(GetWindowLongPtrA(commandBar, GWLP_USERDATA))
               : nullptr;
}

std::vector<MenuSnapshot> DescribeMenu(HWND window) {
    const HMENU menu = MenuOfWindow(window);
    return menu != nullptr ? DescribeItems(menu, 0) : std::vector<MenuSnapshot>{};
}

bool RefreshMenu(HWND window) {
    const HMENU menu = MenuOfWindow(window);
    std::vector<win32::MenuItemModel> items;
    if (menu == nullptr || !win32::ReadMenu(menu, &items)) {
        return false;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].popup != nullptr) {
            OpenPopup(window, items[i].popup, static_cast<int>(i));
        }
    }
    return true;
}

bool ChooseMenuCommand(HWND window, UINT command) {
    if (const HMENU popup = MenuOfPopupWindow(window)) {
        // A person's choice in an open popup: the popup's own loop ends with the command.
        std::vector<win32::MenuItemModel> items;
        win32::ReadMenu(popup, &items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].popup == nullptr && command != 0 && items[i].id == command &&
                (items[i].state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) == 0) {
                return PostMessageA(window, AFXM_INPUT_SELECT, i, 0) != FALSE;
            }
        }
        return false;
    }
    const HMENU menu = MenuOfWindow(window);
    std::vector<std::pair<HMENU, int>> path;
    if (menu == nullptr || command == 0 || !PathTo(menu, command, path)) {
        return false;
    }
    for (const auto& [popup, position] : path) {
        OpenPopup(window, popup, position);
    }
    // A command on the bar itself (Ravlan's "&Profile") has no popup to open: its state is the
    // bar's, as the program last set it.
    const HMENU owner = path.empty() ? menu : path.back().first;
    const UINT state = GetMenuState(owner, command, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) != 0) {
        return false;
    }
    return PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0) != FALSE;
}

}  // namespace afx
