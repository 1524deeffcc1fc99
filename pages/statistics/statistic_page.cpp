#include "statistic_page.h"

#include "ravlan_ids.h"

IMPLEMENT_DYNAMIC(CStatisticPage, CPageDialog)

BEGIN_MESSAGE_MAP(CStatisticPage, CPageDialog)
END_MESSAGE_MAP()

CStatisticPage::CStatisticPage() : CPageDialog(IDD) {}

void CStatisticPage::EnableZeroConfigButtons(bool enable) {
    if (m_hWnd == nullptr) {
        return;
    }
    // Both stay hidden; they are switched with the site survey's buttons all the same.
    for (const int id : {IDC_STATISTIC_RESET, IDC_STATISTIC_PAUSE}) {
        if (const HWND button = ::GetDlgItem(m_hWnd, id)) {
            ::EnableWindow(button, enable ? TRUE : FALSE);
        }
    }
}
