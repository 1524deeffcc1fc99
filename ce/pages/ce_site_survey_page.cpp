/*
 * Scans for wireless networks and lists up to 15 of them for the user to join. The scan timer asks
 * the adapter for a new scan every minute; the read timer then counts down until the results are
 * fetched into the slot and into the page's own list, which fills the grid. Joining looks the
 * tapped row up in that list, so the grid must keep the list's order. A join or an added network
 * first sets the Config page's WEP state, then posts the apply.
 */
#include "ce_site_survey_page.h"

#include <cstring>
#include <memory>
#include <span>

#include "ce_add_network_dlg.h"
#include "ce_config_page.h"
#include "ce_survey_cells.h"
#include "channel_table.h"
#include "gridkit/grid_window.h"
#include "ravlance_ids.h"
#include "uio_requests.h"
#include "win32/bssid_list.h"
#include "win32/ndis_oids.h"

namespace {

// The form view's private message: apply the current slot (wParam 0, lParam 1).
constexpr UINT kApplySettingsMessage = WM_APP + 1004;

constexpr UINT kTitleFormat = DT_WORDBREAK;
constexpr UINT kCellFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kCentredFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int kAtimColumn = 8;

// As shown, spaces included: they set the columns' widths.
const char* const kTitles[CeSurveyColumns] = {
    "",        "        SSID      ",   "  MAC Address  ", " Ch.", "RSSI",
    "Privacy", "           BSS      ", "Bcn Period",      "ATIM", "    Supported Rates       ",
};

// The numbers are positions in kTitles, from " Ch." at 3 to "ATIM" at 8; reordering the titles
// means changing them here and in kAtimColumn.
bool Centred(int column) {
    return column == 3 || column == 4 || column == 5 || column == 7 || column == 8;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCeSiteSurveyPage, CCePage)

BEGIN_MESSAGE_MAP(CCeSiteSurveyPage, CCePage)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDOK, OnJoinNetwork)
ON_BN_CLICKED(IDC_SURVEY_RESCAN, OnRescan)
ON_BN_CLICKED(IDC_SURVEY_ADD_NEW, OnAddNew)
ON_NOTIFY(NM_CLICK, IDC_SURVEY_GRID, OnGridClick)
END_MESSAGE_MAP()

CCeSiteSurveyPage::CCeSiteSurveyPage() : CCePage(IDD_SITE_SURVEY_PAGE) {
    // The template names the grid by its window class.
    gridkit::RegisterGridClass();
}

BOOL CCeSiteSurveyPage::OnInitDialog() {
    CCePage::OnInitDialog();
    SetUpGrid();
    OnRescan();
    return TRUE;
}

void CCeSiteSurveyPage::SetUpGrid() {
    CWnd* control = GetDlgItem(IDC_SURVEY_GRID);
    // Without a grid the page still scans and reads; ShowList tests the same window handle and
    // draws nothing.
    if (control == nullptr || !grid.SubclassWindow(control->m_hWnd)) {
        return;
    }
    grid.SetRowCount(GridRows);
    grid.SetColumnCount(CeSurveyColumns);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int column = 0; column < CeSurveyColumns; ++column) {
        grid.SetItemFormat(0, column, kTitleFormat);
        grid.SetItemText(0, column, kTitles[column]);
    }
    for (int row = 1; row < GridRows; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", row);
        grid.SetItemFormat(row, 0, kCellFormat);
        grid.SetItemText(row, 0, number);
        for (int column = 1; column < CeSurveyColumns; ++column) {
            grid.SetItemFormat(row, column, Centred(column) ? kCentredFormat : kCellFormat);
        }
    }
    // Runs once the titles are in, since they set the widths, and before the two columns are
    // hidden, so that sizing cannot widen them again.
    grid.AutoSizeColumns();
    // The row numbers and the ATIM window are kept but not shown.
    grid.SetColumnWidth(0, 0);
    grid.SetColumnWidth(kAtimColumn, 0);
}

void CCeSiteSurveyPage::EnableButtons(BOOL enable) {
    for (const int id : {IDOK, IDC_SURVEY_RESCAN, IDC_SURVEY_ADD_NEW}) {
        if (CWnd* button = GetDlgItem(id)) {
            button->EnableWindow(enable);
        }
    }
}

void CCeSiteSurveyPage::EnableJoinNetwork(BOOL enable) {
    if (CWnd* button = GetDlgItem(IDOK)) {
        button->EnableWindow(enable);
    }
}

// Also run by OnInitDialog, so the first scan needs no tap. The buttons stay disabled until
// ReadTick has shown the result.
void CCeSiteSurveyPage::OnRescan() {
    EnableButtons(FALSE);
    KillTimer(ScanTimer);
    // Restarting the minute here puts the next automatic scan a full period after a manual one.
    SetTimer(ScanTimer, ScanPeriodMs, nullptr);
    StartScan();
}

// Scan, then count the read down from the start. The page goes on while it is hidden.
void CCeSiteSurveyPage::StartScan() {
    ULONG returned = 0;
    UioSetOid(UioHandle, CurrentCeSlot->deviceName, OID_802_11_BSSID_LIST_SCAN, nullptr, 0,
              &returned);
    // Also rewinds a countdown already running, so the list is read a full wait after the latest
    // scan. The scan request's result is not looked at: the read follows either way.
    countdown = ScanTicks;
    SetTimer(ReadTimer, ReadPeriodMs, nullptr);
}

void CCeSiteSurveyPage::OnTimer(UINT_PTR id) {
    if (id == ReadTimer) {
        ReadTick();
    } else if (id == ScanTimer) {
        StartScan();
    } else {
        CCePage::OnTimer(id);
    }
}

// With a countdown of 6, six ticks bring it to 0 and the seventh reads, about seven seconds after
// the scan request.
void CCeSiteSurveyPage::ReadTick() {
    // KillTimer does not remove a WM_TIMER already in the queue; such a late tick ends here
    // instead of reading again.
    if (countdown == -1) {
        return;
    }
    if (countdown > 0) {
        --countdown;
        return;
    }
    KillTimer(ReadTimer);
    // After an automatic scan the buttons are still enabled at this point; they are held only
    // while the list is being replaced.
    EnableButtons(FALSE);
    ReadList();
    ShowList();
    countdown = -1;
    EnableButtons(TRUE);
}

// A failed query leaves the zero-filled buffer: the grid is then emptied.
void CCeSiteSurveyPage::ReadList() {
    auto buffer = std::make_unique<BYTE[]>(CeScanListSize);
    std::memset(buffer.get(), 0, CeScanListSize);
    ULONG returned = 0;
    UioQueryOid(UioHandle, CurrentCeSlot->deviceName, OID_802_11_BSSID_LIST, buffer.get(),
                CeScanListSize, &returned);
    std::memcpy(CurrentCeSlot->scanList, buffer.get(), CeScanListSize);
    // OnJoinNetwork works on this copy, the same bytes that ShowList draws, so a tapped row and
    // its entry match.
    std::memcpy(list, CurrentCeSlot->scanList, CeScanListSize);
}

void CCeSiteSurveyPage::ShowList() {
    if (grid.m_hWnd == nullptr) {
        return;
    }
    // Every network row is blanked first, because the new list may be shorter than the last and
    // would leave old networks below it.
    for (int row = 1; row < GridRows; ++row) {
        for (int column = 1; column < CeSurveyColumns; ++column) {
            grid.SetItemText(row, column, "");
        }
    }
    // The reader follows each entry's Length and stops at one that is too short to be an entry
    // or would reach past the buffer.
    BssidListReader reader(std::span<const BYTE>(list, CeScanListSize));
    NDIS_WLAN_BSSID_EX entry{};
    for (int row = 1; row < GridRows && reader.Next(entry); ++row) {
        const auto cells = CeSurveyCells(entry);
        for (int column = 1; column < CeSurveyColumns; ++column) {
            grid.SetItemText(row, column, cells[static_cast<size_t>(column)]);
        }
    }
    grid.Refresh();
}

void CCeSiteSurveyPage::OnGridClick(NMHDR* header, LRESULT* result) {
    // Row 0 is the titles, so a tap there is stored too and turned down by OnJoinNetwork.
    tappedRow = reinterpret_cast<NM_GRIDVIEW*>(header)->iRow;
    *result = 0;
}

// Grid row n shows entry n - 1 of the list: row 3 looks up entry 2. The row must be at least 1 and
// within the stated count before the subtraction, or row 0 would wrap to a huge index.
void CCeSiteSurveyPage::OnJoinNetwork() {
    const std::span<const BYTE> bytes(list, CeScanListSize);
    const ULONG count = BssidListReader(bytes).StatedCount();
    NDIS_WLAN_BSSID_EX entry{};
    // A row the list states but whose entry a lying Length hides is no network either.
    if (tappedRow < 1 || static_cast<ULONG>(tappedRow) > count ||
        !FindBssid(bytes, static_cast<ULONG>(tappedRow - 1), entry)) {
        AfxMessageBox(IDS_SURVEY_NO_SSID_SELECTED);
        return;
    }
    Join(entry);
}

// Leaves the present network, then describes the new one in the slot; the SSID itself is sent
// later by ApplySettings.
void CCeSiteSurveyPage::Join(const NDIS_WLAN_BSSID_EX& entry) {
    ULONG returned = 0;
    UioSetOid(UioHandle, CurrentCeSlot->deviceName, OID_802_11_DISASSOCIATE, nullptr, 0, &returned);
    CeAdapterSlot& slot = *CurrentCeSlot;
    const ULONG position = PositionFromFrequency(entry.Configuration.DSConfig);
    // A frequency without a place in the channel table gives position 0, which the slot uses for
    // "Default"; position 1 is taken instead.
    slot.channel = static_cast<BYTE>(position != 0 ? position : 1);
    slot.operationMode = static_cast<BYTE>(static_cast<ULONG>(entry.InfrastructureMode) & 0xFF);
    // The adapter's SSID length is not trusted past the 32 bytes the slot holds.
    slot.desiredSsid = entry.Ssid;
    if (slot.desiredSsid.SsidLength > 32) {
        slot.desiredSsid.SsidLength = 32;
    }
    if (CCeConfigPage* config = ConfigPage()) {
        // A network with privacy makes the apply open the WEP Config dialog; for one without, the
        // apply sets open authentication and no encryption.
        config->SetWepState(entry.Privacy == 1 ? 1 : 0);
        // Shows the slot, the joined SSID among it, so the apply checks and sends that SSID.
        config->RefreshConfigPage();
    }
    PostApply();
}

void CCeSiteSurveyPage::OnAddNew() {
    CeAddNetworkDlg dialog(this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    if (CCeConfigPage* config = ConfigPage()) {
        // State 2 makes the apply send the slot's authentication, encryption and default key as
        // they stand, without asking for keys again.
        config->SetWepState(2);
        config->RefreshConfigPage();
    }
    PostApply();
}

void CCeSiteSurveyPage::PostApply() {
    const HWND view = FormView() != nullptr ? FormView()->m_hWnd : nullptr;
    // Posted rather than sent, so this handler returns before the apply runs, which may open
    // dialogs of its own.
    if (view == nullptr || !::PostMessageA(view, kApplySettingsMessage, 0, 1)) {
        AfxMessageBox(IDS_SURVEY_POST_FAILED, MB_ICONEXCLAMATION);
    }
}

CCeConfigPage* CCeSiteSurveyPage::ConfigPage() const {
    if (Tabs() == nullptr || Tabs()->m_hWnd == nullptr) {
        return nullptr;
    }
    const int count = Tabs()->GetItemCount();
    for (int index = 0; index < count; ++index) {
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        if (Tabs()->GetItem(index, &item)) {
            // Each tab's lParam must hold a CWnd pointer for this cast to be valid. CCeConfigPage
            // declares no MFC runtime class of its own, so dynamic_cast tells it from the other
            // pages.
            if (auto* page = dynamic_cast<CCeConfigPage*>(reinterpret_cast<CWnd*>(item.lParam))) {
                return page;
            }
        }
    }
    return nullptr;
}

void CCeSiteSurveyPage::OnDestroy() {
    // The timers belong to the window, so they are stopped while its handle still exists.
    KillTimer(ReadTimer);
    KillTimer(ScanTimer);
    CCePage::OnDestroy();
}
