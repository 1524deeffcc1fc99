// The tabbed view's tab control: owner-drawn, each tab's item data is its page, and a tab can be
// disabled. Selecting a disabled tab is undone; changing tabs hides the old page and shows the
// new one. The plug monitor's thread enables and disables tabs; everything else runs on the
// user-interface thread.
#pragma once

#include <atomic>

#include "afxcmn.h"
#include "afxwin.h"

class CPageTabCtrl : public CTabCtrl {
  public:
    static constexpr int MaxTabs = 8;

    CPageTabCtrl();
    // Adds a tab for `page` (its item data) at the end; the new tab is enabled.
    int AddPage(LPCTSTR title, CWnd* page);
    CWnd* PageAt(int index) const;

    // Any thread. Redraws the tab when its state changes.
    void EnableTab(int index, bool enable);
    void EnableAllTabs(bool enable);
    bool IsTabEnabled(int index) const;

    // Selects the tab and shows its page; nothing for a disabled or missing tab.
    bool SelectTab(int index);
    // Selects the first tab with exactly this text, only when it is enabled.
    bool SelectTabByText(const char* text);

    void DrawItem(LPDRAWITEMSTRUCT draw) override;

  protected:
    afx_msg void OnSelChanging(NMHDR* header, LRESULT* result);
    afx_msg void OnSelChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    void ShowOnly(int index);

    std::atomic<bool> enabled[MaxTabs];
    int previous = 0;  // the selection before a person's change
};
