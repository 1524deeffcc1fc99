// RavlanCE's About box (dialog 100): the utility's version, and the current adapter's driver
// version and build as "major.minor.build".
#pragma once

#include "afxwin.h"

class CAboutDlg : public CDialog {
  public:
    CAboutDlg();

  protected:
    BOOL OnInitDialog() override;

  private:
    CBitmap picture;
};
