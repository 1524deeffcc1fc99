// The "Statistic" tab (dialog 133). The counter lists come with the pages work.
#pragma once

#include "page_dialog.h"

class CStatisticPage : public CPageDialog {
    DECLARE_DYNAMIC(CStatisticPage)
  public:
    enum { IDD = 133 };
    CStatisticPage();

    // The hidden "Reset" and "Pause" buttons.
    virtual void EnableZeroConfigButtons(bool enable);

  protected:
    DECLARE_MESSAGE_MAP()
};
