// RavlanCE's application: the registry key of its profile store, the four adapter slots' start-up
// values, the single-document template (document, frame with command bar, form view), the
// command line, the window shown. Unlike the desktop utility it has no single-instance check.
#pragma once

#include "afxwin.h"

class CRavlanCEApp : public CWinApp {
  public:
    CRavlanCEApp();
    BOOL InitInstance() override;
    HICON Icon() const { return icon; }

  protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

  private:
    HICON icon = nullptr;
};
