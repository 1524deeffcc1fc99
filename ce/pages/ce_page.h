// A RavlanCE page as the shell creates it: a modeless child dialog of the form view's tab
// control, knowing the form view and the tab control.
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
