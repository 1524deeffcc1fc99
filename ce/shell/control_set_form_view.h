// RavlanCE's only view (a form view on dialog 130): the tab control with the Status, Config, Site
// Survey and Statistic pages, Winsock and the wireless service's library held for the pages,
// the device selection that binds the pages to an adapter slot, and the private message that
// asks the Config page for an apply.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"
#include "page_tab_ctrl.h"
#include "win32/module.h"

class CCeStatusPage;
class CCeConfigPage;
class CCeSiteSurveyPage;
class CCeStatisticPage;

// Posted with wParam 0 and lParam 1: apply the current slot's settings.
inline constexpr UINT WM_CE_APPLY_SETTINGS = WM_APP + 1004;

class CControlSetFormView : public CFormView {
    DECLARE_DYNCREATE(CControlSetFormView)
  public:
    enum { IDD = 130 };

    CControlSetFormView();

    // Device selection (command 32774 and start-up).
    afx_msg void SelectDevice();

    PageTabCtrl& Tabs() { return tabs; }
    BOOL WinsockReady() const { return winsockReady; }
    HMODULE WzcModule() const { return wzcModule; }
    int CurrentDeviceIndex() const { return currentDeviceIndex; }
    CCeStatusPage* StatusPage() const { return statusPage; }
    CCeConfigPage* ConfigPage() const { return configPage; }
    CCeSiteSurveyPage* SiteSurveyPage() const { return siteSurveyPage; }
    CCeStatisticPage* StatisticPage() const { return statisticPage; }

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void OnInitialUpdate() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnApplySettings(WPARAM wParam, LPARAM lParam);
    afx_msg void OnProfileSetting();
    DECLARE_MESSAGE_MAP()

  private:
    void StartWinsock();
    void CreatePages();
    void ReadStoredParameters();
    void TakeAdapterFromWirelessService();
    void ApplyDefaultProfileIfUnassociated();
    void DestroyPages();

    PageTabCtrl tabs;
    CCeStatusPage* statusPage = nullptr;
    CCeConfigPage* configPage = nullptr;
    CCeSiteSurveyPage* siteSurveyPage = nullptr;
    CCeStatisticPage* statisticPage = nullptr;
    BOOL winsockReady = FALSE;
    HMODULE wzcModule = nullptr;
    int currentDeviceIndex = -1;
    bool started = false;
};
