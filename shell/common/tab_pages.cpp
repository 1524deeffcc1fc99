/*
 * Reads a tab's page pointer and title back from the tab control.
 */
#include "tab_pages.h"

CWnd* TabPage(const CTabCtrl& tabs, int index) {
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    // A negative index is refused here; GetItem's own failure covers one past the last tab.
    if (index < 0 || !tabs.GetItem(index, &item)) {
        return nullptr;
    }
    return reinterpret_cast<CWnd*>(item.lParam);
}

CString TabText(const CTabCtrl& tabs, int index) {
    char title[64] = {0};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof title;
    tabs.GetItem(index, &item);
    return CString(title);
}
