/*
 * Shows the current slot's status as a list of labels and values. OnInitDialog creates the rows
 * and a one-second timer, and each tick runs RefreshRows, which turns a copy of the slot's state
 * into texts and writes those that differ. It also tracks whether link rows are shown, to remember
 * the SSID at the moment they appear.
 */
#include "status_page.h"

#include <memory>

#include "ravlan_ids.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
constexpr int kValueColumn = 2;

}  // namespace

IMPLEMENT_DYNAMIC(CStatusPage, CPageDialog)

BEGIN_MESSAGE_MAP(CStatusPage, CPageDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CStatusPage::CStatusPage() : CPageDialog(IDD) {}

BOOL CStatusPage::OnInitDialog() {
    CPageDialog::OnInitDialog();
    list.SubclassDlgItem(IDC_STATUS_LIST, this);
    // The control only borrows the font, so font is a member and lives as long as the page.
    font.CreatePointFont(110, "MS Sans Serif");
    list.SetFont(&font);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    CRect client;
    list.GetClientRect(&client);
    const int third = client.Width() / 3;
    list.InsertColumn(0, " ", LVCFMT_LEFT, 0);
    list.InsertColumn(1, " ", LVCFMT_LEFT, third);
    // The value column takes what the label column leaves plus 2 pixels: a width of 300 gives 100
    // and 202.
    list.InsertColumn(2, " ", LVCFMT_LEFT, client.Width() - third + 2);
    for (int row = 0; row < StatusRowCount; ++row) {
        list.InsertItem(row, StatusLabels[row]);
        list.SetItemText(row, 1, StatusLabels[row]);
        list.SetItemText(row, kValueColumn, " ");
    }
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    return TRUE;
}

void CStatusPage::OnTimer(UINT_PTR id) {
    if (id == kRefreshTimer) {
        RefreshRows();
        return;
    }
    CPageDialog::OnTimer(id);
}

void CStatusPage::OnSize(UINT type, int cx, int cy) {
    CPageDialog::OnSize(type, cx, cy);
    // A size message can arrive before OnInitDialog has attached the list.
    if (list.m_hWnd != nullptr) {
        list.MoveWindow(0, 0, cx, cy);
    }
}

void CStatusPage::OnDestroy() {
    KillTimer(kRefreshTimer);
    CPageDialog::OnDestroy();
}

void CStatusPage::RefreshRows() {
    AdapterSlot* slot = CurrentSlot.load();
    if (!Refresh() || slot == nullptr || list.m_hWnd == nullptr) {
        return;
    }
    // The slot is copied whole under its lock; the rows are filled from the copy.
    const auto copy = std::make_unique<AdapterSlotState>(slot->Copy());
    const StatusRows rows = StatusRowsOf(*copy);
    // lastSsid is stored only on the step from no link rows to link rows. A changed SSID without
    // such a gap leaves it as it was.
    if (!ShowsLinkRows(*copy)) {
        seenConnected = FALSE;
    } else if (!seenConnected) {
        seenConnected = TRUE;
        lastSsid = copy->ssid;
    }
    for (int row = 0; row < StatusRowCount; ++row) {
        // A cell is written only when its text changes: an idle page costs no redraws.
        if (list.GetItemText(row, kValueColumn) != rows.values[row].c_str()) {
            list.SetItemText(row, kValueColumn, rows.values[row].c_str());
        }
    }
}
