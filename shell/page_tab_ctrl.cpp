/*
 * Keeps one atomic enabled flag per possible tab beside the native control and shows the page that
 * belongs to the selected tab. A person's change arrives as two notifications: the first remembers
 * the old selection, the second either accepts the new tab or goes back. Selection from code goes
 * through SelectTab, which refuses a disabled tab beforehand and switches the pages itself.
 */
#include "page_tab_ctrl.h"

#include "afx/controls/control_state.h"
#include "tab_pages.h"

CPageTabCtrl::CPageTabCtrl() {
    for (std::atomic<bool>& tab : enabled) {
        tab.store(true);
    }
}

int CPageTabCtrl::AddPage(LPCTSTR title, CWnd* page) {
    const int index = GetItemCount();
    if (index >= MaxTabs) {
        return -1;
    }
    // Set before the insertion, so the new tab does not inherit a disabled state left at this
    // index.
    enabled[index].store(true);
    return static_cast<int>(
        InsertItem(TCIF_TEXT | TCIF_PARAM, index, title, 0, reinterpret_cast<LPARAM>(page)));
}

CWnd* CPageTabCtrl::PageAt(int index) const {
    return TabPage(*this, index);
}

void CPageTabCtrl::EnableTab(int index, bool enable) {
    if (index < 0 || index >= MaxTabs) {
        return;
    }
    // The exchange stores the new state and returns the old one in a single step, so repeating the
    // same state redraws nothing. Before the window exists the flag alone is changed.
    if (enabled[index].exchange(enable) != enable && m_hWnd != nullptr) {
        afx::SetTabEnabled(m_hWnd, index, enable);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CPageTabCtrl::EnableAllTabs(bool enable) {
    for (int index = 0; index < MaxTabs; ++index) {
        EnableTab(index, enable);
    }
}

bool CPageTabCtrl::IsTabEnabled(int index) const {
    return index >= 0 && index < MaxTabs && enabled[index].load();
}

bool CPageTabCtrl::SelectTab(int index) {
    if (index < 0 || index >= GetItemCount() || !IsTabEnabled(index)) {
        return false;
    }
    SetCurSel(index);  // sends nothing, so the pages are switched here
    previous = index;
    ShowOnly(index);
    return true;
}

bool CPageTabCtrl::SelectTabByText(const char* text) {
    const int count = GetItemCount();
    for (int index = 0; index < count; ++index) {
        // The first match decides: if it is disabled the result is false, and later tabs with the
        // same text are not tried.
        if (TabText(*this, index) == text) {
            return SelectTab(index);
        }
    }
    return false;
}

void CPageTabCtrl::ShowOnly(int index) {
    const int count = GetItemCount();
    for (int tab = 0; tab < count; ++tab) {
        if (CWnd* page = PageAt(tab); page != nullptr && page->m_hWnd != nullptr) {
            page->ShowWindow(tab == index ? SW_SHOW : SW_HIDE);
        }
    }
}

void CPageTabCtrl::OnSelChanging(NMHDR*, LRESULT* result) {
    previous = GetCurSel();
    *result = FALSE;
}

void CPageTabCtrl::OnSelChange(NMHDR*, LRESULT* result) {
    // The control has already moved its selection by now. With tab 0 current and a click on
    // disabled tab 2, chosen is 2 and previous is 0; setting 0 again is enough, because the pages
    // have not been switched yet.
    const int chosen = GetCurSel();
    if (!IsTabEnabled(chosen)) {
        SetCurSel(previous);  // a disabled tab cannot be chosen: the old one stays
    } else {
        previous = chosen;
        ShowOnly(chosen);
    }
    *result = 0;
}

void CPageTabCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
    CDC* dc = CDC::FromHandle(draw->hDC);
    const int index = static_cast<int>(draw->itemID);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(IsTabEnabled(index) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    CRect rect(draw->rcItem);
    dc->DrawText(TabText(*this, index), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// These notifications go to the parent window; reflection hands them back to the control, so it
// handles them itself.
BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()
