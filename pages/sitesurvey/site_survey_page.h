// The "Site Survey" tab (dialog 135). The scan list and joining come with the pages work.
#pragma once

#include "page_dialog.h"

class CSiteSurveyPage : public CPageDialog {
    DECLARE_DYNAMIC(CSiteSurveyPage)
  public:
    enum { IDD = 135 };
    CSiteSurveyPage();

    // Refreshes the network list from the current slot.
    virtual void RefreshList();
    // "Join Network" and "Re-Scan it!".
    virtual void EnableZeroConfigButtons(bool enable);

  protected:
    DECLARE_MESSAGE_MAP()
};
