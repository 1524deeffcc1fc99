// RavlanCE's four pages as the shell creates them: modeless child dialogs of the form view's tab
// control, each knowing the form view and the tab control. Their controls and behaviour (the
// Status, Config, Site Survey and Statistic pages) are built on these classes; the Config
// page's calls that the shell makes are declared here.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"

class CCePage : public CDialog {
    DECLARE_DYNAMIC(CCePage)
  public:
    explicit CCePage(UINT templateId) : CDialog(templateId) {}
    // Creates the page as a child of `tabs` and records the form view and the tab control.
    BOOL CreatePage(CWnd* formView, CTabCtrl* tabs);
    CWnd* FormView() const { return formView; }
    CTabCtrl* Tabs() const { return tabs; }

  protected:
    // A page lives as long as the form view: Enter and Escape inside it end nothing.
    void OnOK() override {}
    void OnCancel() override {}

    CWnd* formView = nullptr;
    CTabCtrl* tabs = nullptr;
};

class CCeStatusPage : public CCePage {
  public:
    CCeStatusPage();
};

class CCeConfigPage : public CCePage {
  public:
    CCeConfigPage();
    // 0 no WEP wanted, 1 ask for keys at the next apply, 2 keys configured.
    void SetWepState(int state) { wepState = state; }
    int WepState() const { return wepState; }
    // Reads the adapter's present settings into the current slot: -1 after a failure message,
    // 0 when the adapter is associated, 1 when it is not.
    int ReadAdapterSettings();
    // Shows the current slot in the controls.
    void RefreshConfigPage();
    // Sends the current slot's settings to the adapter.
    void ApplySettings();
    // Applies run so far (the form view's private message runs them).
    int AppliesRun() const { return appliesRun; }

  private:
    int wepState = 0;
    int appliesRun = 0;
};

class CCeSiteSurveyPage : public CCePage {
  public:
    CCeSiteSurveyPage();
};

class CCeStatisticPage : public CCePage {
  public:
    CCeStatisticPage();
};
