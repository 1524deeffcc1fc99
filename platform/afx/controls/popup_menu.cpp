// TrackPopupMenu: the popup is a window of class "#32768" whose state record keeps the menu; a
// person's choice (AFXM_INPUT_SELECT with the item's position) or a dismissal (Escape,
// AFXM_INPUT_CLICK outside, (WPARAM)-1) ends its nested loop. The command then goes to the owner.
#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "afx/controls/dialog_manager.h"
#include "win32/resource_menu.h"

namespace afx::detail {
namespace {

// The popup window and its owner meet through the window's PopupMenuState. TrackPopupMenu creates
// the window with the menu as its creation parameter and then runs a modal loop.
// PopupMenuProcedure stores that menu and turns input into calls of Choose, which records a
// command and sets `ended`. The loop tests that flag, and afterwards the command is read from the
// state, the window destroyed, and the command returned or posted to the owner.
LRESULT Choose(HWND window, WPARAM position) {
    const auto popup = ReadControlState<PopupMenuState>(window);
    const HMENU menu = popup ? popup->menu : nullptr;
    std::vector<win32::MenuItemModel> items;
    // This test has to come before the range check: position is unsigned, so a dismissal's -1
    // would otherwise look like a huge index and return FALSE with the loop still running.
    if (static_cast<LONG_PTR>(position) < 0) {
        WithControlState<PopupMenuState>(window, [](PopupMenuState& ended) { ended.ended = true; });
        PostMessageA(window, WM_NULL, 0, 0);
        return TRUE;
    }
    if (!win32::ReadMenu(menu, &items) || position >= items.size()) {
        return FALSE;
    }
    const win32::MenuItemModel& item = items[position];
    // Grayed, disabled and separator items and items that open a submenu are refused without
    // setting `ended`, so the popup stays open for another choice.
    if ((item.state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) != 0 || item.popup != nullptr) {
        return FALSE;
    }
    WithControlState<PopupMenuState>(window, [&](PopupMenuState& chosen) {
        chosen.command = static_cast<int>(item.id);
        chosen.ended = true;
    });
    PostMessageA(window, WM_NULL, 0, 0);  // wakes the loop inside GetMessage
    return TRUE;
}

}  // namespace

LRESULT PopupMenuProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
        case WM_NCDESTROY: {
            PopupMenuState initial;
            // At creation lpCreateParams is the menu TrackPopupMenu passed; without a
            // CREATESTRUCTA the record keeps its default menu.
            if (const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam)) {
                initial.menu = static_cast<HMENU>(create->lpCreateParams);
            }
            KeepControlState(window, message, initial, CreationHookUse::Skip);
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                Choose(window, static_cast<WPARAM>(-1));
            }
            return 0;
        case AFXM_INPUT_SELECT:
            return Choose(window, wParam);
        case AFXM_INPUT_CLICK:
            return Choose(window, static_cast<WPARAM>(-1));
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
    if (!IsMenu(menu)) {
        return FALSE;
    }
    afx::RegisterControlClasses();
    // Sent before the window is created because the owner may add or remove items in its handler,
    // and the height below counts them: 3 items give 3 * 19 + 4 = 61.
    if (owner != nullptr) {
        SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    const HWND popup =
        CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupMenuClassName, "",
                        WS_POPUP | WS_VISIBLE | WS_BORDER, x, y, 150,
                        GetMenuItemCount(menu) * 19 + 4, owner, nullptr, nullptr, menu);
    if (popup == nullptr) {
        return FALSE;
    }
    auto ended = [popup] {
        const auto state = afx::ReadControlState<afx::PopupMenuState>(popup);
        return state && state->ended;
    };
    afx::RunModalLoop(popup, ended);
    // The state is read before DestroyWindow, while the window that holds it still exists.
    const auto state = afx::ReadControlState<afx::PopupMenuState>(popup);
    const int command = state ? state->command : 0;
    DestroyWindow(popup);
    // With TPM_RETURNCMD the BOOL carries the command id itself and the owner gets no WM_COMMAND.
    if ((flags & TPM_RETURNCMD) != 0) {
        return command;
    }
    if (command != 0 && owner != nullptr && (flags & TPM_NONOTIFY) == 0) {
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    }
    return command != 0 ? TRUE : FALSE;
}
