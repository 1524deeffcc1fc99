#include "ce_main_frame.h"

#include "ravlance_ids.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& create) {
    if (!CFrameWnd::PreCreateWindow(create)) {
        return FALSE;
    }
    create.style = WS_CAPTION;
    create.cx = FixedWidth;
    create.cy = FixedHeight;
    return TRUE;
}

int CMainFrame::OnCreate(CREATESTRUCTA* create) {
    CRect client;
    GetClientRect(&client);
    createdClientWidth = client.Width();
    createdClientHeight = client.Height();
    if (CFrameWnd::OnCreate(create) == -1) {
        return -1;
    }
    if (!commandBar.Create(this) || !commandBar.InsertMenuBar(IDR_MAINFRAME) ||
        !commandBar.AddAdornments()) {
        return -1;
    }
    return 0;
}

// The outer size that leaves the client area measured at creation plus the command bar, so the
// bar and the form both fit.
void CMainFrame::RecalcLayout(BOOL notify) {
    CFrameWnd::RecalcLayout(notify);
    if (resizing || m_hWnd == nullptr || createdClientWidth == 0) {
        return;
    }
    const int width = 2 * FixedWidth - createdClientWidth;
    const int height = 2 * FixedHeight - createdClientHeight + CCeCommandBar::kHeight;
    CRect outer;
    GetWindowRect(&outer);
    if (outer.Width() != width || outer.Height() != height) {
        resizing = true;  // the resize lays the frame out again
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        resizing = false;
    }
}

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()
