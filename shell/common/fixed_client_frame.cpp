#include "fixed_client_frame.h"

IMPLEMENT_DYNAMIC(CFixedClientFrame, CFrameWnd)

BOOL CFixedClientFrame::PreCreateWindow(CREATESTRUCTA& create) {
    if (!CFrameWnd::PreCreateWindow(create)) {
        return FALSE;
    }
    create.style = frameStyle;
    create.cx = FixedWidth;
    create.cy = FixedHeight;
    return TRUE;
}

int CFixedClientFrame::OnCreate(CREATESTRUCTA* create) {
    CRect client;
    GetClientRect(&client);
    createdClientWidth = client.Width();
    createdClientHeight = client.Height();
    return CFrameWnd::OnCreate(create);
}

// Outer size: 2 x 535 - measured width, and the same for the height with the bars added, so the
// client area is exactly the fixed one.
void CFixedClientFrame::KeepClientSize(int bars) {
    if (resizing || m_hWnd == nullptr || createdClientWidth == 0) {
        return;
    }
    const int width = 2 * FixedWidth - createdClientWidth;
    const int height = 2 * FixedHeight - createdClientHeight + bars;
    CRect outer;
    GetWindowRect(&outer);
    if (outer.Width() != width || outer.Height() != height) {
        resizing = true;  // the resize lays the frame out again
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        resizing = false;
    }
}
