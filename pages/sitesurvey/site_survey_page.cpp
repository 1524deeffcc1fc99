/*
 * Shows the networks an adapter has found and copies a chosen one into the slot's desired
 * settings. On a timer, Tick has QueryList fetch the BSSID list into the slot, and RefreshList
 * copies it to the page's own list and fills the grid from it. OnJoinNetwork reads that same copy,
 * so a grid row and a list item stay paired as long as no refresh comes between. OnRescan starts a
 * scan and makes Tick wait before it queries again. Slot fields are read and written under the
 * slot's lock.
 */
#include "site_survey_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "config_page.h"
#include "gridkit/grid_window.h"
#include "ndis_requests.h"
#include "profile_store.h"
#include "ravlan_ids.h"
#include "slot_host.h"
#include "win32/bssid_list.h"
#include "win32/ndis_oids.h"

namespace {

constexpr UINT_PTR kSurveyTimer = 2;
constexpr UINT kSurveyMs = 3000;
constexpr UINT kTitleFormat = 16;
constexpr UINT kCellFormat = 0x8024;     // left, vertically centred, single line, end ellipsis
constexpr UINT kCentredFormat = 0x8025;  // the same, centred
// Has to match the ATIM title's place in SurveyColumnTitles, as SetUpGrid hides the column by this
// number.
constexpr int kAtimColumn = 8;

bool Centred(int column) {
    return column == 3 || column == 4 || column == 5 || column == 7 || column == 8;
}

std::string Decimal(LONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

}  // namespace

IMPLEMENT_DYNAMIC(CSiteSurveyPage, CPageDialog)

BEGIN_MESSAGE_MAP(CSiteSurveyPage, CPageDialog)
ON_BN_CLICKED(IDC_SURVEY_RESCAN, OnRescan)
ON_BN_CLICKED(IDOK, OnJoinNetwork)
END_MESSAGE_MAP()

CSiteSurveyPage::CSiteSurveyPage() : CPageDialog(IDD) {
    // The template names the grid by its window class.
    gridkit::RegisterGridClass();
}

BOOL CSiteSurveyPage::OnInitDialog() {
    CPageDialog::OnInitDialog();
    SetUpGrid();
    StartRefreshTimer(kSurveyTimer, kSurveyMs);
    return TRUE;
}

void CSiteSurveyPage::SetUpGrid() {
    CWnd* control = GetDlgItem(IDC_SURVEY_GRID);
    // If this fails the grid object has no window; RefreshList and OnJoinNetwork test for that.
    if (control == nullptr || !grid.SubclassWindow(control->m_hWnd)) {
        return;
    }
    grid.SetListMode(TRUE);
    grid.SetRowCount(GridRows);
    grid.SetColumnCount(GridColumns);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int column = 0; column < GridColumns; ++column) {
        grid.SetItemFormat(0, column, kTitleFormat);
        grid.SetItemText(0, column, SurveyColumnTitles[column]);
    }
    // The row numbers and formats are written once here. RefreshList starts at column 1 and so
    // leaves the numbers alone.
    for (int row = 1; row < GridRows; ++row) {
        grid.SetItemFormat(row, 0, kTitleFormat);
        grid.SetItemText(row, 0, Decimal(row).c_str());
        for (int column = 1; column < GridColumns; ++column) {
            grid.SetItemFormat(row, column, kCellFormat);
        }
    }
    // Runs after the titles are in, since their spaces set the widths, and before the two columns
    // are hidden, or it would size them again.
    grid.AutoSizeColumns();
    // The row numbers and the ATIM window are kept but not shown.
    grid.SetColumnWidth(0, 0);
    grid.SetColumnWidth(kAtimColumn, 0);
}

// The countdown has three states: above 0 a rescan is being waited for, at 0 the wait is over, and
// -1 means none is pending. After OnRescan sets 1, the next tick lowers it to 0 and returns; the
// one after queries, fills the grid, sets -1 and enables the button again. The button is thus off
// for about 3 to 6 seconds.
void CSiteSurveyPage::Tick() {
    if (!Refresh() || CurrentSlot.load() == nullptr) {
        return;
    }
    if (countdown > 0) {
        --countdown;
        return;
    }
    QueryList();
    RefreshList();
    if (countdown == 0) {
        countdown = -1;
        if (CWnd* rescan = GetDlgItem(IDC_SURVEY_RESCAN)) {
            rescan->EnableWindow(TRUE);
        }
    }
}

// The adapter's list into the slot. A failed query leaves an empty list: the buffer is zeroed
// first and the status not checked.
void CSiteSurveyPage::QueryList() {
    // Used without a null test: Tick checks for a current slot before it calls this.
    AdapterSlot* slot = CurrentSlot.load();
    LONG handle = -1;
    {
        // The lock covers just the copy of the handle. It is released before the request to the
        // driver, so other users of the slot don't wait for that, and taken again to store the
        // result.
        SlotLock lock(*slot);
        handle = slot->state.handle;
    }
    auto buffer = std::make_unique<BYTE[]>(BssidListBytes);
    std::memset(buffer.get(), 0, BssidListBytes);
    NdisQueryBuffer(handle, OID_802_11_BSSID_LIST, buffer.get(), BssidListBytes);
    SlotLock lock(*slot);
    std::memcpy(slot->state.bssidList, buffer.get(), BssidListBytes);
}

void CSiteSurveyPage::RefreshList() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr || grid.m_hWnd == nullptr) {
        return;
    }
    {
        SlotLock lock(*slot);
        // The page works on its own copy from here on, so filling the grid needs no lock and the
        // rows keep matching this list when the slot's changes.
        std::memcpy(list, slot->state.bssidList, BssidListBytes);
    }
    // Old texts are cleared first; otherwise a list that shrank from 10 networks to 6 would leave
    // rows 7 to 10 standing.
    for (int row = 1; row < GridRows; ++row) {
        for (int column = 1; column < GridColumns; ++column) {
            grid.SetItemText(row, column, "");
        }
    }
    const std::vector<SurveyRow> rows =
        SurveyRowsOf(std::span<const BYTE>(list, BssidListBytes), GridRows - 1);
    for (size_t index = 0; index < rows.size(); ++index) {
        const int row = static_cast<int>(index) + 1;
        for (int column = 1; column < GridColumns; ++column) {
            grid.SetItemFormat(row, column, Centred(column) ? kCentredFormat : kCellFormat);
            grid.SetItemText(row, column, rows[index].cells[column].c_str());
        }
    }
    grid.Refresh();
}

void CSiteSurveyPage::OnRescan() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    LONG handle = -1;
    {
        SlotLock lock(*slot);
        handle = slot->state.handle;
    }
    NdisSetUlong(handle, OID_802_11_BSSID_LIST_SCAN, 0);
    if (CWnd* rescan = GetDlgItem(IDC_SURVEY_RESCAN)) {
        rescan->EnableWindow(FALSE);
    }
    // Makes the next tick pass without a query, which gives the scan at least one timer period
    // before its results are read.
    countdown = 1;
}

void CSiteSurveyPage::OnJoinNetwork() {
    // Keeps a timer tick from replacing the list while it is being read; the message box below
    // runs a message loop in which timers still fire. Refreshing is turned on again at the end.
    SetRefresh(FALSE);
    const int row = grid.m_hWnd != nullptr ? grid.GetFocusCell().row : -1;
    const std::span<const BYTE> bytes(list, BssidListBytes);
    NDIS_WLAN_BSSID_EX item{};
    const ULONG count = BssidListReader(bytes).StatedCount();
    // The signed test has to come first: a row of -1 cast to ULONG would be a huge number. Grid
    // row 1 is list item 0, hence row - 1, and FindBssid must still find the item within the
    // buffer.
    if (row >= 1 && static_cast<ULONG>(row) <= count &&
        FindBssid(bytes, static_cast<ULONG>(row - 1), item)) {
        JoinItem(item);
    } else {
        AfxMessageBox("No SSID is selected.");
    }
    WriteAutoConnect(0);
    // The Config page applies the slot's DesiredSettings when the view runs this.
    if (View() != nullptr && View()->m_hWnd != nullptr) {
        ::PostMessageA(View()->m_hWnd, WM_ADAPTER_NOTIFY, 0, 1);
    }
    if (configPage != nullptr && configPage->m_hWnd != nullptr) {
        configPage->UpdateData(FALSE);
    }
    UpdateData(FALSE);
    SetRefresh(TRUE);
}

// Stores the network's mode, type, SSID and security in the desired settings. The lock is taken in
// short pieces and is not held across the calls into the Config page or the tab control.
void CSiteSurveyPage::JoinItem(const NDIS_WLAN_BSSID_EX& item) {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    {
        SlotLock lock(*slot);
        slot->state.desired.desiredMode = static_cast<BYTE>(item.InfrastructureMode & 0xFF);
        slot->state.desired.desiredNetworkType = static_cast<BYTE>(item.NetworkTypeInUse & 0xFF);
    }
    if (configPage != nullptr) {
        configPage->PutSsidText(SurveySsidText(item.Ssid));
    }
    {
        SlotLock lock(*slot);
        // Written after PutSsidText, so the slot ends up with the item's own length and bytes
        // instead of a form that passed through text.
        slot->state.desired.desiredSsid = item.Ssid;
    }
    // Only the value 1 counts as private; another value is joined without WEP.
    const bool privacy = item.Privacy == 1;
    {
        SlotLock lock(*slot);
        slot->state.desired.wepStatus = privacy ? 0 : 1;  // 0: WEP enabled
        slot->state.desired.authMode = 0;                 // open
    }
    // A private network needs a key, so the Config page is told to ask for it and its tab is
    // brought forward. An open network leaves the current tab in place.
    if (privacy) {
        if (configPage != nullptr) {
            configPage->ShowWepDialogOnNextApply();
        }
        SelectConfigTab();
    }
}

// As a person's choice of the tab: the selection, then TCN_SELCHANGE to the tab control's parent,
// which hands it back to the tab control's object to show the page.
void CSiteSurveyPage::SelectConfigTab() {
    CTabCtrl* pageTabs = Tabs();
    if (pageTabs == nullptr || pageTabs->m_hWnd == nullptr) {
        return;
    }
    const int count = pageTabs->GetItemCount();
    for (int index = 0; index < count; ++index) {
        char title[64] = {0};
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = title;
        tab.cchTextMax = sizeof title;
        // The tab is found by its exact title, case included, so its position may change but its
        // text may not. Without a match nothing is selected or sent.
        if (pageTabs->GetItem(index, &tab) && std::strcmp(title, "Config") == 0) {
            // SetCurSel changes the selection without sending TCN_SELCHANGE, so the notice is
            // built and sent by hand; without it the tab would be marked but the page not shown.
            pageTabs->SetCurSel(index);
            NMHDR notice{};
            notice.hwndFrom = pageTabs->m_hWnd;
            notice.idFrom = static_cast<UINT_PTR>(pageTabs->GetDlgCtrlID());
            notice.code = TCN_SELCHANGE;
            ::SendMessageA(::GetParent(pageTabs->m_hWnd), WM_NOTIFY, notice.idFrom,
                           reinterpret_cast<LPARAM>(&notice));
            return;
        }
    }
}

void CSiteSurveyPage::EnableZeroConfigButtons(bool enable) {
    // Before the page's window exists there are no buttons to change, and the request is dropped,
    // not remembered.
    if (m_hWnd == nullptr) {
        return;
    }
    for (const int id : {IDOK, IDC_SURVEY_RESCAN}) {
        if (const HWND button = ::GetDlgItem(m_hWnd, id)) {
            ::EnableWindow(button, enable ? TRUE : FALSE);
        }
    }
}
