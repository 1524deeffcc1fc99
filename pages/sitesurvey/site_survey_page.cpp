#include "site_survey_page.h"

#include "gridkit/grid_window.h"
#include "ravlan_ids.h"

IMPLEMENT_DYNAMIC(CSiteSurveyPage, CPageDialog)

BEGIN_MESSAGE_MAP(CSiteSurveyPage, CPageDialog)
END_MESSAGE_MAP()

CSiteSurveyPage::CSiteSurveyPage() : CPageDialog(IDD) {
    // The template names the grid by its window class.
    gridkit::RegisterGridClass();
}

void CSiteSurveyPage::RefreshList() {}

void CSiteSurveyPage::EnableZeroConfigButtons(bool enable) {
    if (m_hWnd == nullptr) {
        return;
    }
    for (const int id : {IDOK, IDC_SURVEY_RESCAN}) {
        if (const HWND button = ::GetDlgItem(m_hWnd, id)) {
            ::EnableWindow(button, enable ? TRUE : FALSE);
        }
    }
}
