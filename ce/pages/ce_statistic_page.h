// RavlanCE's Statistic page (dialog 136): the current slot's transmit and receive counters,
// queried from the adapter into two lists every 1.5 seconds while shown, with "Pause"/"Resume"
// (the pause survives leaving the tab) and "Reset" (the adapter clears its counters).
#pragma once

#include <string>

#include "ce_page.h"

class CCeStatisticPage : public CCePage {
  public:
    CCeStatisticPage();

    // Queries every counter once and shows it ("N/A" when a query fails).
    void RefreshLists();
    BOOL Paused() const { return paused; }

  protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDestroy();
    afx_msg void OnReset();
    afx_msg void OnPause();
    DECLARE_MESSAGE_MAP()

  private:
    void SetButtonIcon(int buttonId, UINT iconId);

    CListCtrl transmitList;
    CListCtrl receiveList;
    CImageList rowHeight;
    BOOL paused = FALSE;
};

// "N/A" without packets received; otherwise the packets received with errors (`receiveErrors`
// plus the FCS errors) as a whole percentage of all packets received, followed by "%".
std::string CePacketErrorRatioText(ULONG receivedOk, ULONG receiveErrors, ULONG fcsErrors);
