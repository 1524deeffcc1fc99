// The "Statistic" tab (dialog 133): the transmit and receive counters the poll thread keeps in
// the current slot, in two lists refreshed every second, the last receive row being the packet
// error ratio computed here. Two hidden buttons clear the adapter's statistics and pause the
// refresh.
#pragma once

#include "adapter_slot.h"
#include "page_dialog.h"
#include "statistic_counters.h"

class CSignalPage;

class CStatisticPage : public CPageDialog {
    DECLARE_DYNAMIC(CStatisticPage)
  public:
    enum { IDD = 133 };
    CStatisticPage();

    // The Signal page whose quality history a successful Reset starts again (the view's).
    void SetSignalPage(CSignalPage* page) { signalPage = page; }
    // The hidden "Reset" and "Pause" buttons.
    virtual void EnableZeroConfigButtons(bool enable);
    // One refresh, as the timer runs it.
    void RefreshCounters();

  protected:
    BOOL OnInitDialog() override;
    void OnRefreshTimer() override { RefreshCounters(); }
    afx_msg void OnReset();
    afx_msg void OnPause();
    DECLARE_MESSAGE_MAP()

  private:
    CListCtrl transmitList;
    CListCtrl receiveList;
    CSignalPage* signalPage = nullptr;
};
