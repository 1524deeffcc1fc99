// RavlanCE's Status page (dialog 131): the current slot's link state, present settings and IP
// data in a two-column grid, queried from the adapter and refreshed every second while shown.
// The Config page queries and shows it again right after an apply.
#pragma once

#include "ce_page.h"
#include "ce_status_values.h"
#include "gridkit/grid_ctrl.h"

class CCeStatusPage : public CCePage {
  public:
    CCeStatusPage();

    // Whether Winsock started (the form view's): the IP address and mask show only then.
    void SetWinsockReady(BOOL ready) { winsockReady = ready; }
    // Asks the adapter; the slot's present flag and the associated flag follow the answers,
    // everything else keeps its last value when a query fails.
    void QueryStatus();
    // Writes the value column from the last query and redraws the grid.
    void ShowStatus();
    const CeStatusQuery& LastQuery() const { return query; }

  protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

  private:
    void Refresh();

    CGridCtrl grid;
    CeStatusQuery query{};
    BOOL winsockReady = FALSE;
};
