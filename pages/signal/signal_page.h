// The "Signal" tab (dialog 149). The bars and histories come with the pages work.
#pragma once

#include "page_dialog.h"

class CSignalPage : public CPageDialog {
    DECLARE_DYNAMIC(CSignalPage)
  public:
    enum { IDD = 149 };
    CSignalPage();

  protected:
    DECLARE_MESSAGE_MAP()
};
