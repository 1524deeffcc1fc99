/*
 * Creates a page, storing its view and tabs first for OnInitDialog.
 */
#include "ce_page.h"

IMPLEMENT_DYNAMIC(CCePage, CDialog)

BOOL CCePage::CreatePage(CWnd* view, CTabCtrl* tabControl) {
    formView = view;
    tabs = tabControl;
    return Create(m_nIDTemplate, tabControl);
}
