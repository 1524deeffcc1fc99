// The "Site Survey" tab (dialog 135): the networks in the current slot's BSSID list, in a grid
// of 41 rows refreshed every 3 seconds, "Re-Scan it!" to scan again, and "Join Network", which
// only writes the slot's DesiredSettings for the selected network and asks the Config page to
// apply them.
#pragma once

#include "adapter_slot.h"
#include "gridkit/grid_ctrl.h"
#include "page_dialog.h"
#include "survey_rows.h"

class CConfigPage;

class CSiteSurveyPage : public CPageDialog {
    DECLARE_DYNAMIC(CSiteSurveyPage)
  public:
    enum { IDD = 135 };
    static constexpr int GridRows = 42;  // one fixed row of titles, 41 networks
    static constexpr int GridColumns = SurveyColumnCount;

    CSiteSurveyPage();

    // The Config page "Join Network" fills (the view's).
    void SetConfigPage(CConfigPage* page) { configPage = page; }
    // Refreshes the network list from the current slot (also the tabbed view's request).
    virtual void RefreshList();
    // "Join Network" and "Re-Scan it!".
    virtual void EnableZeroConfigButtons(bool enable);
    // One tick of timer 2, as the timer runs it.
    void Tick();
    int ScanCountdown() const { return countdown; }

  protected:
    BOOL OnInitDialog() override;
    void OnRefreshTimer() override { Tick(); }
    afx_msg void OnRescan();
    afx_msg void OnJoinNetwork();
    DECLARE_MESSAGE_MAP()

  private:
    void SetUpGrid();
    void QueryList();
    void JoinItem(const NDIS_WLAN_BSSID_EX& item);
    void SelectConfigTab();

    CGridCtrl grid;
    CConfigPage* configPage = nullptr;
    int countdown = -1;  // scan countdown in ticks; -1 idle
    BYTE list[BssidListBytes] = {};
};
