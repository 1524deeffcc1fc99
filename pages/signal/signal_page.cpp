#include "signal_page.h"

IMPLEMENT_DYNAMIC(CSignalPage, CPageDialog)

BEGIN_MESSAGE_MAP(CSignalPage, CPageDialog)
END_MESSAGE_MAP()

CSignalPage::CSignalPage() : CPageDialog(IDD) {}
