// The "Status" tab (dialog 134): link state and working parameters of the current slot's
// adapter in seventeen rows, refreshed every second from the slot's polled values. It issues no
// requests of its own.
#pragma once

#include "adapter_slot.h"
#include "page_dialog.h"
#include "status_rows.h"

class CStatusPage : public CPageDialog {
    DECLARE_DYNAMIC(CStatusPage)
  public:
    enum { IDD = 134 };
    CStatusPage();

    // The SSID seen when the link was last found; the Config page switches the radio on with
    // it when there is no desired SSID.
    NDIS_802_11_SSID LastSsid() const { return lastSsid; }
    // The Config page's SSID edit, when it loses the focus, makes its SSID the one remembered.
    void RememberSsid(const NDIS_802_11_SSID& ssid) { lastSsid = ssid; }
    // One refresh, as the timer runs it.
    void RefreshRows();

  protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

  private:
    CFont font;
    CListCtrl list;
    BOOL seenConnected = FALSE;
    NDIS_802_11_SSID lastSsid{};
};
