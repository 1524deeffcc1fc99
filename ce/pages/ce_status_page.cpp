/*
 * Polls the current slot's adapter through UIO and keeps the answers for display. Refresh runs
 * QueryStatus, which updates the stored query and the slot's present flag, and then ShowStatus,
 * which has CeStatusValues turn both into texts for column 1. A one-second timer drives this from
 * dialog creation on and is stopped while the page is hidden. CurrentCeSlot is dereferenced
 * without a check, so a slot must be selected before the first refresh.
 */
#include "ce_status_page.h"

#include "ce_adapter_slot.h"
#include "gridkit/grid_window.h"
#include "private_oids.h"
#include "ravlance_ids.h"
#include "uio_requests.h"
#include "win32/ndis_oids.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
constexpr UINT kCellFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

// The buffer size comes from the pointed-to type: &bssid points to BYTE[6] and so asks for 6
// bytes, where a plain BYTE pointer would ask for 1.
template <class T>
bool Query(NDIS_OID oid, T* value, ULONG length = sizeof(T)) {
    ULONG returned = 0;
    return UioQueryOid(UioHandle, CurrentCeSlot->deviceName, oid, value, length, &returned) !=
           FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCeStatusPage, CCePage)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCeStatusPage::CCeStatusPage() : CCePage(IDD_STATUS_PAGE) {
    // The template names the grid by its window class.
    gridkit::RegisterGridClass();
}

BOOL CCeStatusPage::OnInitDialog() {
    CCePage::OnInitDialog();
    if (CWnd* control = GetDlgItem(IDC_STATUS_GRID); control != nullptr) {
        // The dialog template has already created the grid window; attaching the member to it has
        // to precede the sizing and filling below.
        grid.SubclassWindow(control->m_hWnd);
    }
    grid.SetRowCount(CeStatusRowCount);
    grid.SetColumnCount(2);
    // With no fixed rows, grid row n is entry n of both CeStatusLabels and CeStatusRows.
    grid.SetFixedRowCount(0);
    grid.SetFixedColumnCount(0);
    for (int row = 0; row < CeStatusRowCount; ++row) {
        grid.SetItemFormat(row, 0, kCellFormat);
        grid.SetItemText(row, 0, CeStatusLabels[row]);
        grid.SetItemFormat(row, 1, kCellFormat);
    }
    grid.AutoSizeColumn(0);
    grid.ExpandLastColumn();
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    return TRUE;
}

void CCeStatusPage::Refresh() {
    QueryStatus();
    ShowStatus();
}

void CCeStatusPage::OnTimer(UINT_PTR id) {
    if (id == kRefreshTimer) {
        Refresh();
        return;
    }
    CCePage::OnTimer(id);
}

void CCeStatusPage::OnShowWindow(BOOL show, UINT status) {
    CCePage::OnShowWindow(show, status);
    if (!show) {
        KillTimer(kRefreshTimer);
        return;
    }
    // Reusing the id replaces a timer already started by OnInitDialog, so there is never a second
    // one. The direct Refresh avoids showing old values until the first tick.
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    Refresh();
}

void CCeStatusPage::OnSize(UINT type, int cx, int cy) {
    CCePage::OnSize(type, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has attached the grid.
    if (grid.m_hWnd != nullptr) {
        grid.MoveWindow(0, 0, cx, cy);
        // The labels keep their width; the values take the rest.
        grid.ExpandLastColumn();
    }
}

void CCeStatusPage::OnDestroy() {
    KillTimer(kRefreshTimer);
    CCePage::OnDestroy();
}

void CCeStatusPage::QueryStatus() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    BYTE bssid[6] = {};
    // An answer to the BSSID query counts as being associated. Without one, the hardware status
    // decides presence: it starts at 1 and only an answer of 0 (ready) means present.
    if (!Query(OID_802_11_BSSID, &bssid)) {
        ULONG hardware = 1;
        slot.present = Query(OID_GEN_HARDWARE_STATUS, &hardware) && hardware == 0 ? 1 : 0;
        query.associated = FALSE;
        query.ip.hasAddress = FALSE;
        return;
    }
    slot.present = 1;
    query.associated = TRUE;
    // The lookup repeats on each refresh until an address is found, which is then kept until the
    // association is lost.
    if (!query.ip.hasAddress) {
        LookUpIpAddress(slot.deviceName, &query.ip);
    }
    std::copy(std::begin(bssid), std::end(bssid), query.bssid);
    Query(OID_802_11_SSID, &query.ssid);
    Query(OID_802_11_INFRASTRUCTURE_MODE, &query.infrastructureMode);
    Query(OID_802_11_CONFIGURATION, &query.configuration);
    Query(OID_GEN_LINK_SPEED, &query.linkSpeed);
    Query(OID_802_11_WEP_STATUS, &query.encryptionStatus);
    Query(OID_802_11_AUTHENTICATION_MODE, &query.authenticationMode);
    Query(OID_802_11_POWER_MODE, &query.powerMode);
    Query(OID_802_11_FRAGMENTATION_THRESHOLD, &query.fragmentationThreshold);
    Query(OID_802_11_RTS_THRESHOLD, &query.rtsThreshold);
    Query(OID_802_11_RX_ANTENNA_SELECTED, &query.rxAntenna);
    Query(OID_802_11_TX_ANTENNA_SELECTED, &query.txAntenna);
    Query(OID_802_11_RSSI, &query.rssi);
    // A local receives the answer so that a failed query keeps the last quality; a reported 130 is
    // stored as 100.
    BYTE quality = 0;
    if (Query(OID_KS_LINK_QUALITY, &quality)) {
        query.linkQuality = quality > 100 ? 100 : quality;
    }
}

void CCeStatusPage::ShowStatus() {
    const CeStatusRows rows = CeStatusValues(query, *CurrentCeSlot, winsockReady);
    for (int row = 0; row < CeStatusRowCount; ++row) {
        grid.SetItemText(row, 1, rows[row].c_str());
    }
    grid.Refresh();
}
