// RavlanCE's frame: caption only, 535 x 343 pixels, with a command bar carrying menu 128 and the
// close box. It keeps its client area for the command bar and the form view whenever it lays
// itself out.
#pragma once

#include "afxext.h"
#include "afxwin.h"
#include "fixed_client_frame.h"

class CMainFrame : public CFixedClientFrame {
    DECLARE_DYNCREATE(CMainFrame)
  public:
    CMainFrame() : CFixedClientFrame(WS_CAPTION) {}

    CCeCommandBar& CommandBar() { return commandBar; }
    void RecalcLayout(BOOL notify = TRUE) override;

  protected:
    afx_msg int OnCreate(CREATESTRUCTA* create);
    DECLARE_MESSAGE_MAP()

  private:
    CCeCommandBar commandBar;
};
