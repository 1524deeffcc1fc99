/*
 * Creates a tab page as a child dialog and gives it at most one refresh timer, whose ticks reach
 * the page through OnRefreshTimer.
 */
#include "page_dialog.h"

IMPLEMENT_DYNAMIC(CPageDialog, CDialog)

BOOL CPageDialog::CreatePage(CWnd* pageView, CTabCtrl* pageTabs) {
    // A page that already has a window is refused before the recorded view and tab control are
    // touched.
    if (pageTabs == nullptr || pageTabs->m_hWnd == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    view = pageView;
    tabs = pageTabs;
    m_pParentWnd = pageTabs;
    // A child of the tab control, numbered by its template; the view shows and places it.
    return CreateFromTemplate(m_nIDTemplate, pageTabs->m_hWnd, true);
}

BEGIN_MESSAGE_MAP(CPageDialog, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CPageDialog::StartRefreshTimer(UINT_PTR id, UINT milliseconds) {
    refreshTimer = id;
    SetTimer(id, milliseconds, nullptr);
}

void CPageDialog::OnTimer(UINT_PTR id) {
    // Zero means no refresh timer; other ids pass to the base class.
    if (refreshTimer != 0 && id == refreshTimer) {
        OnRefreshTimer();
        return;
    }
    CDialog::OnTimer(id);
}

void CPageDialog::OnDestroy() {
    if (refreshTimer != 0) {
        KillTimer(refreshTimer);
    }
    CDialog::OnDestroy();
}
