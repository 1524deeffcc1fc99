// RavlanCE's frame: caption only, 535 x 343 pixels, with a command bar carrying menu 128 and the
// close box. It keeps its client area for the command bar and the form view whenever it lays
// itself out.
#pragma once

#include "afxext.h"
#include "afxwin.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
  public:
    static constexpr int FixedWidth = 535;
    static constexpr int FixedHeight = 343;

    CCeCommandBar& CommandBar() { return commandBar; }
    void RecalcLayout(BOOL notify = TRUE) override;

  protected:
    BOOL PreCreateWindow(CREATESTRUCTA& create) override;
    afx_msg int OnCreate(CREATESTRUCTA* create);
    DECLARE_MESSAGE_MAP()

  private:
    int createdClientWidth = 0;
    int createdClientHeight = 0;
    bool resizing = false;
    CCeCommandBar commandBar;
};
