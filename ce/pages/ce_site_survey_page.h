// RavlanCE's Site Survey page (dialog 134): asks the adapter to scan, shows the networks found in
// a grid, joins the network in the tapped row and opens "Add New..." for one that is not listed.
// Joining and adding only fill the current slot (and disassociate, for a join) and post the
// form view's apply message: the Config page's ApplySettings does the work.
#pragma once

#include "ce_adapter_slot.h"
#include "ce_page.h"
#include "gridkit/grid_ctrl.h"
#include "win32/ndis_wlan.h"

class CCeConfigPage;

class CCeSiteSurveyPage : public CCePage {
    DECLARE_DYNAMIC(CCeSiteSurveyPage)
  public:
    static constexpr int GridRows = 16;  // one fixed row of titles, 15 networks
    static constexpr UINT_PTR ReadTimer = 2;
    static constexpr UINT ReadPeriodMs = 1000;
    static constexpr UINT_PTR ScanTimer = 6;
    static constexpr UINT ScanPeriodMs = 60000;
    // Ticks of the read timer from a scan to its read: the list is read on the seventh.
    static constexpr int ScanTicks = 6;

    CCeSiteSurveyPage();

    // The Config page's mode radios: "Ad Hoc" and "Infrastructure" can join, "AP Mode" cannot.
    void EnableJoinNetwork(BOOL enable);
    // -1 while no scan waits for its read, else the ticks still to wait.
    int ReadCountdown() const { return countdown; }

  protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnRescan();
    afx_msg void OnJoinNetwork();
    afx_msg void OnAddNew();
    afx_msg void OnGridClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    void SetUpGrid();
    void StartScan();
    void ReadTick();
    void ReadList();
    void ShowList();
    void EnableButtons(BOOL enable);
    void Join(const NDIS_WLAN_BSSID_EX& entry);
    // WM_APP + 1004 to the form view; a message when it cannot be posted.
    void PostApply();
    // The Config page among the tab control's pages (each tab's parameter is its page).
    CCeConfigPage* ConfigPage() const;

    CGridCtrl grid;
    int countdown = -1;
    int tappedRow = -1;  // the row of the grid cell last tapped, -1 before any
    BYTE list[CeScanListSize] = {};
};
