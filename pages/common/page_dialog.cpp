#include "page_dialog.h"

IMPLEMENT_DYNAMIC(CPageDialog, CDialog)

BOOL CPageDialog::CreatePage(CWnd* pageView, CTabCtrl* pageTabs) {
    if (pageTabs == nullptr || pageTabs->m_hWnd == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    view = pageView;
    tabs = pageTabs;
    m_pParentWnd = pageTabs;
    // A child of the tab control, numbered by its template; the view shows and places it.
    return CreateFromTemplate(m_nIDTemplate, pageTabs->m_hWnd, true);
}
