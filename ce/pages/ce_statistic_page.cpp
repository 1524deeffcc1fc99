/*
 * Shows the adapter's transmit and receive counters in two lists and refreshes them on a timer
 * while the page is visible and not paused. Two row tables give each counter its name and, where
 * it has one, its own OID; rows with OID 0 are filled by position from a single 802.11 statistics
 * query. The packet error ratio is worked out last, from the text already in the receive list. Row
 * order therefore ties the tables, the row constants and the statistics structure together.
 */
#include "ce_statistic_page.h"

#include <cstdio>

#include "ce_adapter_slot.h"
#include "private_oids.h"
#include "ravlance_ids.h"
#include "uio_requests.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_wlan.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 3;
constexpr UINT kRefreshMs = 1500;
constexpr int kValueColumn = 2;
constexpr const char* kNotAvailable = "N/A";

struct CounterRow {
    const char* name;
    NDIS_OID oid;  // 0: a counter of the 802.11 statistics
};

// Rows are addressed by index, not by name: "Multicast Packets Transmitted" stands at both 4 and
// 11. Rows 10 to 16 must stay together in the order of the structure's fields, so a row inserted
// above them moves kFirstTransmitStatistic.
constexpr CounterRow kTransmitRows[] = {
    {"Packet Transmitted OK", OID_GEN_XMIT_OK},
    {"Packet Transmitted Error", OID_GEN_XMIT_ERROR},
    {"Unicast Packets Transmitted", OID_GEN_DIRECTED_FRAMES_XMIT},
    {"Unicast Bytes Transmitted", OID_GEN_DIRECTED_BYTES_XMIT},
    {"Multicast Packets Transmitted", OID_GEN_MULTICAST_FRAMES_XMIT},
    {"Multicast Bytes Transmitted", OID_GEN_MULTICAST_BYTES_XMIT},
    {"Broadcast Packets Transmitted", OID_GEN_BROADCAST_FRAMES_XMIT},
    {"Broadcast Bytes Transmitted", OID_GEN_BROADCAST_BYTES_XMIT},
    {"One Collision Count", OID_802_3_XMIT_ONE_COLLISION},
    {"More Collision Count", OID_802_3_XMIT_MORE_COLLISIONS},
    {"Transmitted Fragment Count", 0},
    {"Multicast Packets Transmitted", 0},
    {"Failed Count", 0},
    {"Retry Count", 0},
    {"Multiple Retry Count", 0},
    {"RTS Success Count", 0},
    {"RTS Failure Count", 0},
    {"TX Timeout Count", OID_802_3_XMIT_DEFERRED},
};

// Rows 11 to 15 follow the structure's fields in the same way. The last row has OID 0 too but
// belongs to no query: RefreshLists computes it.
constexpr CounterRow kReceiveRows[] = {
    {"Packet Received OK", OID_GEN_RCV_OK},
    {"Packet Received Error", OID_GEN_RCV_ERROR},
    {"No Buffer Count", OID_GEN_RCV_NO_BUFFER},
    {"Unicast Packets Received", OID_GEN_DIRECTED_FRAMES_RCV},
    {"Unicast Bytes Received", OID_GEN_DIRECTED_BYTES_RCV},
    {"Multicast Packets Received", OID_GEN_MULTICAST_FRAMES_RCV},
    {"Multicast Bytes Received", OID_GEN_MULTICAST_BYTES_RCV},
    {"Broadcast Packets Received", OID_GEN_BROADCAST_FRAMES_RCV},
    {"Broadcast Bytes Received", OID_GEN_BROADCAST_BYTES_RCV},
    {"CRC Error Count", OID_GEN_RCV_CRC_ERROR},
    {"Alignment Error Count", OID_802_3_RCV_ERROR_ALIGNMENT},
    {"ACK Failure Count", 0},
    {"Duplicate Packets Received", 0},
    {"Received Fragment Count", 0},
    {"Multicast Packets Received", 0},
    {"FCS Error count", 0},
    {"Packet Error Ratio", 0},
};

constexpr int kFirstTransmitStatistic = 10;  // seven counters from TransmittedFragmentCount
constexpr int kFirstReceiveStatistic = 11;   // five counters from ACKFailureCount
constexpr int kReceivedOkRow = 0;
constexpr int kReceiveErrorRow = 1;
constexpr int kFcsErrorRow = 15;
constexpr int kRatioRow = 16;

template <size_t N>
void BuildList(CListCtrl& list, CImageList& rowHeight, const CounterRow (&rows)[N]) {
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    list.SetImageList(&rowHeight, LVSIL_SMALL);
    CRect client;
    list.GetClientRect(&client);
    // Column 0 holds the list items themselves and has no width; names and values are subitems 1
    // and 2. A client width of 200 gives them 100 and 98 pixels.
    list.InsertColumn(0, "", LVCFMT_LEFT, 0);
    list.InsertColumn(1, "", LVCFMT_LEFT, client.Width() / 2);
    list.InsertColumn(kValueColumn, "", LVCFMT_LEFT, client.Width() / 2 - 2);
    for (size_t row = 0; row < N; ++row) {
        const int item = list.InsertItem(static_cast<int>(row), "");
        list.SetItemText(item, 1, rows[row].name);
        // The rows with OID 0 keep this text until a statistics query first succeeds.
        list.SetItemText(item, kValueColumn, kNotAvailable);
    }
}

std::string Decimal(ULONG value) {
    // The largest 32-bit value, 4294967295, has ten digits, so 16 characters hold it with its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return text;
}

// The value shown, or nothing when the query failed.
bool QueryCounter(NDIS_OID oid, ULONG* value) {
    return UioQueryUlong(UioHandle, CurrentCeSlot->deviceName, oid, value) == 0;
}

}  // namespace

// Errors as a share of all packets, rounded down: 900 received, 60 receive errors and 40 FCS
// errors give 100 * 100 / 1000, shown as "10%"; 1 error among 1000 packets shows "0%".
std::string CePacketErrorRatioText(ULONG receivedOk, ULONG receiveErrors, ULONG fcsErrors) {
    // Nothing received shows no ratio, even when errors were counted; this also keeps the divisor
    // below from being 0.
    if (receivedOk == 0) {
        return kNotAvailable;
    }
    // In 64 bits: the 32-bit counters may be near their limit, and the sum must not wrap.
    const unsigned long long errors = static_cast<unsigned long long>(receiveErrors) + fcsErrors;
    const unsigned long long ratio = errors * 100 / (errors + receivedOk);
    return std::to_string(ratio) + "%";
}

BEGIN_MESSAGE_MAP(CCeStatisticPage, CCePage)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_STATISTIC_RESET, OnReset)
ON_BN_CLICKED(IDC_STATISTIC_PAUSE, OnPause)
END_MESSAGE_MAP()

CCeStatisticPage::CCeStatisticPage() : CCePage(IDD_STATISTIC_PAGE) {}

BOOL CCeStatisticPage::OnInitDialog() {
    CCePage::OnInitDialog();
    SetButtonIcon(IDC_STATISTIC_RESET, IDI_STATISTIC_RESET);
    SetButtonIcon(IDC_STATISTIC_PAUSE, IDI_STATISTIC_PAUSE);
    transmitList.SubclassDlgItem(IDC_TRANSMIT_LIST, this);
    receiveList.SubclassDlgItem(IDC_RECEIVE_LIST, this);
    // A list's rows are as high as its small images: one blank 1 x 18 image sets 18 pixels.
    rowHeight.Create(1, 18, ILC_COLOR, 1, 1);
    // The lists must be subclassed and the image list created by now, since BuildList uses both.
    BuildList(transmitList, rowHeight, kTransmitRows);
    BuildList(receiveList, rowHeight, kReceiveRows);
    // Fills the lists at once; the timer starts only when the page is shown, and its first tick
    // comes a period later.
    RefreshLists();
    return TRUE;
}

void CCeStatisticPage::SetButtonIcon(int buttonId, UINT iconId) {
    if (CButton* button = static_cast<CButton*>(GetDlgItem(buttonId)); button != nullptr) {
        button->SetIcon(AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(iconId) : nullptr);
    }
}

void CCeStatisticPage::RefreshLists() {
    if (transmitList.m_hWnd == nullptr) {
        return;
    }
    // Writes a cell only when its text changes, which spares the list needless repainting at every
    // tick.
    auto show = [](CListCtrl& list, int row, const std::string& text) {
        if (list.GetItemText(row, kValueColumn) != text.c_str()) {
            list.SetItemText(row, kValueColumn, text.c_str());
        }
    };
    auto counters = [&](CListCtrl& list, const auto& rows) {
        int row = 0;
        for (const CounterRow& counter : rows) {
            ULONG value = 0;
            if (counter.oid != 0) {
                // A failed query puts the row back to "N/A", so an old number does not pass for a
                // current one.
                show(list, row, QueryCounter(counter.oid, &value) ? Decimal(value) : kNotAvailable);
            }
            ++row;
        }
    };
    counters(transmitList, kTransmitRows);
    counters(receiveList, kReceiveRows);
    NDIS_802_11_STATISTICS_104 statistics{};
    ULONG returned = 0;
    // When this query fails, its twelve rows keep their last text, unlike the rows above.
    if (UioQueryOid(UioHandle, CurrentCeSlot->deviceName, OID_802_11_STATISTICS, &statistics,
                    sizeof statistics, &returned)) {
        // The counters lie one after another in the structure, so one pointer walks them all.
        // After the seven transmit rows it stands at ACKFailureCount, where the receive rows
        // begin, and must not be reset between the loops.
        const LARGE_INTEGER* counter = &statistics.TransmittedFragmentCount;
        for (int row = kFirstTransmitStatistic; row < kFirstTransmitStatistic + 7; ++row) {
            // Only the low 32 bits are shown: 4294967298 appears as 2.
            show(transmitList, row, Decimal(static_cast<ULONG>((counter++)->QuadPart)));
        }
        for (int row = kFirstReceiveStatistic; row < kFirstReceiveStatistic + 5; ++row) {
            show(receiveList, row, Decimal(static_cast<ULONG>((counter++)->QuadPart)));
        }
    }
    // Reads a number back from the list, so the rows it uses must be refreshed first. "N/A" parses
    // as 0: without a received count the ratio becomes "N/A", and a missing error count adds
    // nothing.
    auto number = [&](int row) {
        return std::strtoul(receiveList.GetItemText(row, kValueColumn), nullptr, 10);
    };
    show(receiveList, kRatioRow,
         CePacketErrorRatioText(number(kReceivedOkRow), number(kReceiveErrorRow),
                                number(kFcsErrorRow)));
}

void CCeStatisticPage::OnTimer(UINT_PTR id) {
    if (id == kRefreshTimer) {
        RefreshLists();
        return;
    }
    CCePage::OnTimer(id);
}

void CCeStatisticPage::OnShowWindow(BOOL show, UINT status) {
    CCePage::OnShowWindow(show, status);
    // A paused page stays paused when it is hidden and shown again; only OnPause restarts its
    // timer.
    if (show && !paused) {
        SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    } else if (!show) {
        KillTimer(kRefreshTimer);
    }
}

void CCeStatisticPage::OnDestroy() {
    KillTimer(kRefreshTimer);
    CCePage::OnDestroy();
}

// Pausing only stops the timer, so the last values stay on show; after resuming, the first refresh
// comes one period later.
void CCeStatisticPage::OnPause() {
    paused = !paused;
    if (paused) {
        KillTimer(kRefreshTimer);
    } else {
        SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    }
    SetDlgItemText(IDC_STATISTIC_PAUSE, paused ? "Resume" : "Pause");
    SetButtonIcon(IDC_STATISTIC_PAUSE, paused ? IDI_STATISTIC_RESUME : IDI_STATISTIC_PAUSE);
}

// Asks the adapter to clear its counters and leaves the lists alone; new values appear with the
// next refresh, which on a paused page waits for "Resume".
void CCeStatisticPage::OnReset() {
    const BYTE zeros[104] = {};
    ULONG returned = 0;
    UioSetOid(UioHandle, CurrentCeSlot->deviceName, OID_KS_CLEAR_STATISTICS, zeros, sizeof zeros,
              &returned);
}
