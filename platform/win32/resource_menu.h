// Menus as models: items with their command, text and state, popups holding further menus.
// LoadMenu builds one from the program's menu table. Nothing is drawn; the frame's menu bar and
// popups are read through these calls by the class library, renderers and the automation.
#pragma once

#include <string>
#include <vector>

#include "win32/resource.h"
#include "win32/types.h"
#include "win32/window_types.h"

inline constexpr UINT MF_INSERT = 0x00000000;
inline constexpr UINT MF_CHANGE = 0x00000080;
inline constexpr UINT MF_APPEND = 0x00000100;
inline constexpr UINT MF_DELETE = 0x00000200;
inline constexpr UINT MF_REMOVE = 0x00001000;
inline constexpr UINT MF_BYCOMMAND = 0x00000000;
inline constexpr UINT MF_BYPOSITION = 0x00000400;
inline constexpr UINT MF_SEPARATOR = 0x00000800;
inline constexpr UINT MF_ENABLED = 0x00000000;
inline constexpr UINT MF_GRAYED = 0x00000001;
inline constexpr UINT MF_DISABLED = 0x00000002;
inline constexpr UINT MF_UNCHECKED = 0x00000000;
inline constexpr UINT MF_CHECKED = 0x00000008;
inline constexpr UINT MF_STRING = 0x00000000;
inline constexpr UINT MF_BITMAP = 0x00000004;
inline constexpr UINT MF_OWNERDRAW = 0x00000100;
inline constexpr UINT MF_POPUP = 0x00000010;
inline constexpr UINT MF_MENUBARBREAK = 0x00000020;
inline constexpr UINT MF_MENUBREAK = 0x00000040;
inline constexpr UINT MF_HILITE = 0x00000080;
inline constexpr UINT MF_DEFAULT = 0x00001000;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the popups it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, `idOrPopup` is the popup menu's handle, which then belongs to this menu.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// DeleteMenu destroys a popup it takes out; RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// The previous check or enable state (MF_CHECKED, MF_GRAYED | MF_DISABLED), or (DWORD)-1 when
// the item does not exist. Commands are looked for in popups too, as on Win32.
DWORD CheckMenuItem(HMENU menu, UINT idOrPosition, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT idOrPosition, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT idOrPosition, LPSTR text, int size, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// Builds the menu from the module's table (null: the program's own).
HMENU LoadMenuA(HINSTANCE module, LPCSTR name);
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
BOOL DrawMenuBar(HWND window);

namespace win32 {

// One item as the model holds it.
struct MenuItemModel {
    UINT id = 0;  // 0 for a separator and for a popup
    std::string text;
    UINT state = 0;  // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_POPUP, MF_DEFAULT
    HMENU popup = nullptr;
    int image = -1;  // the picture shown beside the item (an index into its owner's images)
};
// The items of a menu, or nothing for a handle that names none.
bool ReadMenu(HMENU menu, std::vector<MenuItemModel>* items);
// Changes on every change of any menu, for renderers.
ULONGLONG MenuModelVersion();
// Puts image `image` (-1: none) beside the command's item, looked for in popups too, as a menu
// kit that draws toolbar pictures beside commands does; false when the menu has no such item.
bool SetMenuItemImage(HMENU menu, UINT command, int image);

}  // namespace win32

#if !defined(UNICODE)
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return AppendMenuA(menu, flags, idOrPopup, text);
}
inline BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return InsertMenuA(menu, position, flags, idOrPopup, text);
}
inline BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return ModifyMenuA(menu, position, flags, idOrPopup, text);
}
inline int GetMenuString(HMENU menu, UINT idOrPosition, LPSTR text, int size, UINT flags) {
    return GetMenuStringA(menu, idOrPosition, text, size, flags);
}
inline HMENU LoadMenu(HINSTANCE module, LPCSTR name) {
    return LoadMenuA(module, name);
}
#else
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    return AppendMenuW(menu, flags, idOrPopup, text);
}
inline HMENU LoadMenu(HINSTANCE module, LPCWSTR name) {
    return LoadMenuW(module, name);
}
#endif
