// What every page of the tabbed view shares: it is a modeless child dialog of the view's tab
// control, records the view and the tab control, and the refreshing pages have a refresh flag
// that the slot operations switch from the plug monitor's thread.
#pragma once

#include <atomic>

#include "afxcmn.h"
#include "afxwin.h"

class CPageDialog : public CDialog {
    DECLARE_DYNAMIC(CPageDialog)
  public:
    explicit CPageDialog(UINT templateId) : CDialog(templateId) {}

    // Creates the page as a child of the tab control and records the view and the tab control.
    BOOL CreatePage(CWnd* view, CTabCtrl* tabs);
    CWnd* View() const { return view; }
    CTabCtrl* Tabs() const { return tabs; }

    // The refresh flag: written by the plug monitor's thread, read by the page's timer.
    void SetRefresh(BOOL on) { refresh.store(on); }
    BOOL Refresh() const { return refresh.load(); }

  protected:
    // A page refreshed by a timer of its own: started at dialog initialisation, killed when the
    // page goes; each tick runs OnRefreshTimer.
    void StartRefreshTimer(UINT_PTR id, UINT milliseconds);
    virtual void OnRefreshTimer() {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // A page lives as long as the view: Enter and Escape inside it end nothing. A page that
    // has an IDOK button maps the button's click itself.
    void OnOK() override {}
    void OnCancel() override {}

    CWnd* view = nullptr;
    CTabCtrl* tabs = nullptr;
    std::atomic<BOOL> refresh{TRUE};

  private:
    UINT_PTR refreshTimer = 0;
};
