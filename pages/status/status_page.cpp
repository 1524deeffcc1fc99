#include "status_page.h"

#include <memory>

#include "ravlan_ids.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
constexpr int kRowCount = 17;
constexpr int kValueColumn = 2;
constexpr BYTE kAccessPointMode = 3;

const char* const kLabels[kRowCount] = {
    "State",
    "SSID",
    "BSSID",
    "Operation Mode",
    "Channel",
    "Maximum Link Speed",
    "Current Data Rate",
    "Encryption Mode",
    "Authentication Mode",
    "Network Type",
    "Power Save Mode",
    "Fragment Threshold",
    "RTS Threshold",
    "Local MAC Address",
    "RX Antenna Selection",
    "Tx Antenna Selection",
    "Device ID",
};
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
    font.CreatePointFont(110, "MS Sans Serif");
    list.SetFont(&font);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    CRect client;
    list.GetClientRect(&client);
    const int third = client.Width() / 3;
    list.InsertColumn(0, " ", LVCFMT_LEFT, 0);
    list.InsertColumn(1, " ", LVCFMT_LEFT, third);
    list.InsertColumn(2, " ", LVCFMT_LEFT, client.Width() - third + 2);
    for (int row = 0; row < kRowCount; ++row) {
        list.InsertItem(row, kLabels[row]);
        list.SetItemText(row, 1, kLabels[row]);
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
    StatusRows rows;
    if (copy->open == 0 ||
        (copy->associated == 0 && copy->desired.desiredMode != kAccessPointMode)) {
        rows.values[0] = copy->open == 0 ? "Device doesn't insert" : "Disconnect";
        for (int row = 1; row < kRowCount; ++row) {
            rows.values[row] = " ";
        }
        seenConnected = FALSE;
    } else {
        rows = StatusValues(*copy);
        if (!seenConnected) {
            seenConnected = TRUE;
            lastSsid = copy->ssid;
        }
    }
    for (int row = 0; row < kRowCount; ++row) {
        // A cell is written only when its text changes: an idle page costs no redraws.
        if (list.GetItemText(row, kValueColumn) != rows.values[row].c_str()) {
            list.SetItemText(row, kValueColumn, rows.values[row].c_str());
        }
    }
}
