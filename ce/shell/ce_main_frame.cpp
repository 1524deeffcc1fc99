#include "ce_main_frame.h"

#include "ravlance_ids.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFixedClientFrame)

int CMainFrame::OnCreate(CREATESTRUCTA* create) {
    if (CFixedClientFrame::OnCreate(create) == -1) {
        return -1;
    }
    if (!commandBar.Create(this) || !commandBar.InsertMenuBar(IDR_MAINFRAME) ||
        !commandBar.AddAdornments()) {
        return -1;
    }
    return 0;
}

// Whenever the frame lays itself out, its client area keeps room for the command bar and the
// form both.
void CMainFrame::RecalcLayout(BOOL notify) {
    CFrameWnd::RecalcLayout(notify);
    KeepClientSize(CCeCommandBar::kHeight);
}

BEGIN_MESSAGE_MAP(CMainFrame, CFixedClientFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()
