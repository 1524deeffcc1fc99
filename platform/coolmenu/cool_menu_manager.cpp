// Toolbar pictures by command, put into the menu model when a popup opens.
#include "coolmenu/cool_menu_manager.h"

#include <algorithm>

#include "afx/app.h"
#include "win32/resource_menu.h"

IMPLEMENT_DYNAMIC(CCoolMenuManager, CSubclassWnd)

CCoolMenuManager::~CCoolMenuManager() {
    Destroy();
}

void CCoolMenuManager::Install(CWnd* window) {
    HookWindow(window);
    if (window != nullptr) {
        ConvertMenu(::GetMenu(window->m_hWnd));  // a frame's menu bar, if it has one
    }
}

BOOL CCoolMenuManager::LoadToolbar(UINT id) {
    const HINSTANCE module = AfxGetResourceHandle();
    const win32::ToolbarResource* toolbar =
        win32::FindToolbarResource(module, MAKEINTRESOURCEA(id));
    if (toolbar == nullptr || toolbar->imageWidth <= 0) {
        return FALSE;
    }
    const HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    win32::ImageKind kind;
    SIZE size{};
    if (bitmap == nullptr || !win32::DescribeImage(bitmap, &kind, &size, nullptr)) {
        return FALSE;
    }
    // The bitmap holds the buttons' pictures side by side; a button past its right edge has none.
    const int pictures = size.cx / toolbar->imageWidth;
    int picture = 0;
    for (const UINT command : toolbar->commands) {
        if (command == 0) {
            continue;  // a separator has no picture
        }
        if (picture >= pictures) {
            break;
        }
        images[command] = imageCount + picture;
        ++picture;
    }
    imageCount += picture;
    bitmaps.push_back(bitmap);
    buttonSize = CSize(toolbar->imageWidth, toolbar->imageHeight);
    if (m_hWnd != nullptr) {
        ConvertMenu(::GetMenu(m_hWnd));
    }
    return TRUE;
}

BOOL CCoolMenuManager::LoadToolbars(const UINT* ids, int count) {
    BOOL all = TRUE;
    for (int i = 0; ids != nullptr && i < count; ++i) {
        all = LoadToolbar(ids[i]) && all;
    }
    return all;
}

void CCoolMenuManager::Destroy() {
    for (const HBITMAP bitmap : bitmaps) {
        DeleteObject(bitmap);
    }
    bitmaps.clear();
    images.clear();
    imageCount = 0;
}

int CCoolMenuManager::GetButtonIndex(UINT command) const {
    const auto found = images.find(command);
    return found == images.end() ? -1 : found->second;
}

void CCoolMenuManager::ConvertMenu(HMENU menu) const {
    std::vector<win32::MenuItemModel> items;
    if (!win32::ReadMenu(menu, &items)) {
        return;
    }
    for (const win32::MenuItemModel& item : items) {
        if (item.popup != nullptr) {
            ConvertMenu(item.popup);
        } else if ((item.state & MF_SEPARATOR) == 0) {
            const int picture = m_bShowButtons ? GetButtonIndex(item.id) : -1;
            if (picture != item.image) {
                win32::SetMenuItemImage(menu, item.id, picture);
            }
        }
    }
}

LRESULT CCoolMenuManager::WindowProc(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITMENUPOPUP) {
        // The window's own handlers first: an update handler that rewrites an item would
        // otherwise take its picture away again.
        const LRESULT result = Default();
        ConvertMenu(reinterpret_cast<HMENU>(wParam));
        return result;
    }
    return Default();
}
