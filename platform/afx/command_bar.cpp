// CCeCommandBar.
#include "afx/command_bar.h"

#include "afx/app.h"
#include "win32/resource_menu.h"

// Creates the bar's window, loads its menu and owns that menu until it is replaced or the bar
// object goes. The window must exist first: before that, the menu and the adornments are refused
// with FALSE.
IMPLEMENT_DYNAMIC(CCeCommandBar, CWnd)

CCeCommandBar::~CCeCommandBar() {
    if (menu != nullptr) {
        ::DestroyMenu(menu);
    }
}

BOOL CCeCommandBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CreateEx(0, nullptr, "", style | WS_CHILD, 0, 0, 0, kHeight, AfxHwndOf(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

BOOL CCeCommandBar::InsertMenuBar(UINT menuId, int) {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    const HMENU loaded = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(menuId));
    if (loaded == nullptr) {
        return FALSE;
    }
    // The old menu goes only after the new one has loaded, so a failed load leaves the bar as it
    // was.
    if (menu != nullptr) {
        ::DestroyMenu(menu);
    }
    menu = loaded;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(menu));
    return TRUE;
}

BOOL CCeCommandBar::AddAdornments(DWORD flags) {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    adornments = flags | 1;  // the close box is always there
    return TRUE;
}
