/*
 * Shows one page window per tab and adds two things to the plain control: tabs that can be
 * disabled and a highlight under the pointer. Each tab item carries its page's pointer, while
 * `enabled` holds a flag per tab index. A change of tab takes two notifications: the first records
 * the old tab, and the second either goes back to it or swaps the pages. Mouse moves set the
 * highlighted tab, and a timer clears it once the pointer has gone.
 */
#include "page_tab_ctrl.h"

#include "afx/controls/control_state.h"
#include "afx/pointer.h"
#include "tab_pages.h"

int PageTabCtrl::AddTab(CWnd* page, LPCTSTR title, int index) {
    const int item = static_cast<int>(InsertItem(TCIF_TEXT | TCIF_PARAM, GetItemCount(), title, 0,
                                                 reinterpret_cast<LPARAM>(page)));
    if (item < 0) {
        return item;
    }
    // Flags may already exist for this index if EnableTab ran first; the new tab starts enabled in
    // either case.
    if (enabled.size() <= static_cast<size_t>(item)) {
        enabled.resize(item + 1, 1);
    }
    enabled[item] = 1;
    if (page != nullptr && page->m_hWnd != nullptr) {
        // The two zeros are ignored because of SWP_NOSIZE: the page is moved but keeps its size.
        page->SetWindowPos(nullptr, PageOriginX, PageOriginY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        page->ShowWindow(index == 0 ? SW_SHOW : SW_HIDE);
    }
    return item;
}

void PageTabCtrl::EnableTab(int index, BOOL enable) {
    if (index < 0) {
        return;
    }
    // A tab that does not exist yet can be set too. The entries added in between start enabled, so
    // setting index 3 on an empty list leaves 0 to 2 usable.
    if (enabled.size() <= static_cast<size_t>(index)) {
        enabled.resize(index + 1, 1);
    }
    const BYTE flag = enable ? 1 : 0;
    if (enabled[index] == flag) {
        return;
    }
    enabled[index] = flag;
    if (m_hWnd != nullptr) {
        afx::SetTabEnabled(m_hWnd, index, flag != 0);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

BOOL PageTabCtrl::IsTabEnabled(int index) const {
    // An index outside the list, such as -1 for no selection, counts as disabled.
    return index >= 0 && static_cast<size_t>(index) < enabled.size() && enabled[index] != 0;
}

CWnd* PageTabCtrl::PageAt(int index) const {
    return TabPage(*this, index);
}

void PageTabCtrl::OnSelChanging(NMHDR*, LRESULT* result) {
    // This notification comes before the selection moves, so the current tab is still the old one.
    // FALSE lets the change go ahead.
    previousTab = GetCurSel();
    *result = FALSE;
}

void PageTabCtrl::OnSelChange(NMHDR*, LRESULT* result) {
    *result = 0;
    const int chosen = GetCurSel();
    if (!IsTabEnabled(chosen)) {
        // The control has already moved to the disabled tab by now, so the selection is put back.
        // Setting it from code sends no new change notification, so this does not call itself
        // again.
        SetCurSel(previousTab);
        return;
    }
    if (chosen == previousTab) {
        return;
    }
    if (CWnd* old = PageAt(previousTab); old != nullptr && old->m_hWnd != nullptr) {
        old->ShowWindow(SW_HIDE);
        // Posted, so the page handles it after this handler has returned and the swap is complete.
        old->PostMessage(WM_SHOWWINDOW, FALSE, 0);
    }
    if (CWnd* page = PageAt(chosen); page != nullptr && page->m_hWnd != nullptr) {
        page->ShowWindow(SW_SHOW);
        page->PostMessage(WM_SHOWWINDOW, TRUE, 0);
    }
}

int PageTabCtrl::TabAt(POINT point) const {
    const int count = GetItemCount();
    for (int tab = 0; tab < count; ++tab) {
        CRect rect;
        if (GetItemRect(tab, &rect) && rect.PtInRect(point)) {
            return tab;
        }
    }
    return -1;
}

void PageTabCtrl::SetHotTab(int tab) {
    // Without this test each mouse move would repaint the whole control.
    if (tab == hotTab) {
        return;
    }
    hotTab = tab;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void PageTabCtrl::OnMouseMove(UINT flags, CPoint point) {
    CTabCtrl::OnMouseMove(flags, point);
    SetHotTab(TabAt(point));
    if (hotTab != -1) {
        // Setting a running timer again restarts its period, so the check comes once the pointer
        // has rested or left.
        SetTimer(HighlightTimer, HighlightPeriodMs, nullptr);
    }
}

void PageTabCtrl::OnTimer(UINT_PTR id) {
    if (id != HighlightTimer) {
        CTabCtrl::OnTimer(id);
        return;
    }
    // The pointer left the tab without a move over this control to say so.
    POINT pointer{};
    GetCursorPos(&pointer);
    ::ScreenToClient(m_hWnd, &pointer);
    // While the pointer is still on the highlighted tab the timer keeps running; otherwise the
    // highlight goes and the timer ends with it.
    if (TabAt(pointer) != hotTab) {
        SetHotTab(-1);
        KillTimer(HighlightTimer);
    }
}

void PageTabCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
    CDC* dc = CDC::FromHandle(draw->hDC);
    const int index = static_cast<int>(draw->itemID);
    CRect rect(draw->rcItem);
    if (index == hotTab) {
        dc->FillSolidRect(&rect, GetSysColor(COLOR_3DLIGHT));
    }
    dc->SetBkMode(TRANSPARENT);
    // A disabled tab is told apart only by its grey text; it still highlights under the pointer.
    dc->SetTextColor(GetSysColor(IsTabEnabled(index) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    dc->DrawText(TabText(*this, index), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BEGIN_MESSAGE_MAP(PageTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()
