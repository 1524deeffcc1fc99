// The editions' pages behind their tab controls: each tab's item data is its page.
#pragma once

#include "afxcmn.h"

// The page of the tab at `index`, or null when there is no such tab.
CWnd* TabPage(const CTabCtrl& tabs, int index);
// The tab's title (up to 63 bytes, as the owner-drawn tabs show it).
CString TabText(const CTabCtrl& tabs, int index);

// Destroys each page's window (when it has one) and deletes the page, in the order given; the
// pointers are left null.
template <class... Page>
void DestroyPages(Page*&... pages) {
    const auto destroy = [](CWnd* page) {
        if (page == nullptr) {
            return;
        }
        if (page->m_hWnd != nullptr) {
            page->DestroyWindow();
        }
        delete page;
    };
    (destroy(pages), ...);
    ((pages = nullptr), ...);
}
