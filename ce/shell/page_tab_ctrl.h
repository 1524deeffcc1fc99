// The form view's owner-drawn tab control: each tab's parameter is its page, a tab can be
// disabled (a disabled tab cannot be chosen: the selection snaps back), and a change hides the
// old page and shows the new one, each told by a posted WM_SHOWWINDOW so it starts or stops its
// timers. The tab under the pointer is highlighted until the pointer leaves it.
#pragma once

#include <vector>

#include "afxcmn.h"
#include "afxwin.h"

class PageTabCtrl : public CTabCtrl {
  public:
    // Where pages are placed (without resizing) when added.
    static constexpr int PageOriginX = 4;
    static constexpr int PageOriginY = 28;
    static constexpr UINT_PTR HighlightTimer = 1;
    static constexpr UINT HighlightPeriodMs = 10;

    // Inserts the tab at the end (`index` is the caller's count so far) with `page` as its
    // parameter, moves the page to the origin, shows it for the first tab and hides it
    // otherwise; the tab is enabled.
    int AddTab(CWnd* page, LPCTSTR title, int index);
    // Stores the flag; redraws the tab only when it changes.
    void EnableTab(int index, BOOL enable);
    BOOL IsTabEnabled(int index) const;
    CWnd* PageAt(int index) const;
    int HotTab() const { return hotTab; }

    void DrawItem(LPDRAWITEMSTRUCT draw) override;

  protected:
    afx_msg void OnSelChanging(NMHDR* header, LRESULT* result);
    afx_msg void OnSelChange(NMHDR* header, LRESULT* result);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

  private:
    int TabAt(POINT point) const;
    void SetHotTab(int tab);

    std::vector<BYTE> enabled;  // one flag per tab, 1 = enabled
    int hotTab = -1;            // the tab under the pointer
    int previousTab = 0;        // the selection before a change
};
