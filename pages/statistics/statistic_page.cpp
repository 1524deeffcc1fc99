/*
 * Shows the current slot's counters in two list controls. OnInitDialog builds the rows once and
 * starts a one-second timer, and each tick runs RefreshCounters, which copies both counter blocks
 * under the slot's lock and updates the cells after releasing it. OnPause flips the flag
 * RefreshCounters tests, while OnReset sends a clear request to the adapter and leaves the slot's
 * counters alone.
 */
#include "statistic_page.h"

#include "ndis_requests.h"
#include "private_oids.h"
#include "ravlan_ids.h"
#include "signal_page.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 3;
constexpr UINT kRefreshMs = 1000;
constexpr int kValueColumn = 2;

// The label goes into the zero-width column 0 as the item text and again into column 1, the
// visible one. A client width of 300 gives columns of 200 and 100.
void SetUpList(CListCtrl& list, const char* const* labels, ULONG count) {
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    CRect client;
    list.GetClientRect(&client);
    list.InsertColumn(0, "", LVCFMT_LEFT, 0);
    list.InsertColumn(1, "", LVCFMT_LEFT, client.Width() * 2 / 3);
    list.InsertColumn(2, "", LVCFMT_LEFT, client.Width() / 3);
    for (ULONG row = 0; row < count; ++row) {
        const int item = list.InsertItem(static_cast<int>(row), labels[row]);
        list.SetItemText(item, 1, labels[row]);
        list.SetItemText(item, kValueColumn, "0");
    }
}

// A cell is written only when its text changes: an idle page costs no redraws.
void ShowValue(CListCtrl& list, int row, const char* text) {
    if (list.GetItemText(row, kValueColumn) != text) {
        list.SetItemText(row, kValueColumn, text);
    }
}

void ShowCounter(CListCtrl& list, int row, ULONG counter) {
    ShowValue(list, row, CounterText(counter).c_str());
}

}  // namespace

IMPLEMENT_DYNAMIC(CStatisticPage, CPageDialog)

BEGIN_MESSAGE_MAP(CStatisticPage, CPageDialog)
ON_BN_CLICKED(IDC_STATISTIC_RESET, OnReset)
ON_BN_CLICKED(IDC_STATISTIC_PAUSE, OnPause)
END_MESSAGE_MAP()

CStatisticPage::CStatisticPage() : CPageDialog(IDD) {}

BOOL CStatisticPage::OnInitDialog() {
    CPageDialog::OnInitDialog();
    transmitList.SubclassDlgItem(IDC_TRANSMIT_LIST, this);
    receiveList.SubclassDlgItem(IDC_RECEIVE_LIST, this);
    SetUpList(transmitList, TransmitCounterLabels, TransmitCounterCount);
    SetUpList(receiveList, ReceiveCounterLabels, ReceiveCounterCount);
    StartRefreshTimer(kRefreshTimer, kRefreshMs);
    return TRUE;
}

void CStatisticPage::RefreshCounters() {
    AdapterSlot* slot = CurrentSlot.load();
    // The list has no window until OnInitDialog has subclassed it, so an earlier call does
    // nothing.
    if (!Refresh() || slot == nullptr || transmitList.m_hWnd == nullptr) {
        return;
    }
    ULONG transmit[TransmitCounterCount];
    ULONG receive[ReceiveCounterCount];
    {
        // One lock covers both copies, so the two lists show the same moment, and the poll thread
        // never waits for drawing.
        SlotLock lock(*slot);
        std::copy(std::begin(slot->state.transmitCounters), std::end(slot->state.transmitCounters),
                  transmit);
        std::copy(std::begin(slot->state.receiveCounters), std::end(slot->state.receiveCounters),
                  receive);
    }
    for (ULONG row = 0; row < TransmitCounterCount; ++row) {
        ShowCounter(transmitList, static_cast<int>(row), transmit[row]);
    }
    for (int row = 0; row < ErrorRatioRow; ++row) {
        ShowCounter(receiveList, row, receive[row]);
    }
    // This row has no counter of its own: 10 FCS errors and 990 good packets give "1.00".
    ShowValue(receiveList, ErrorRatioRow,
              PacketErrorRatioText(receive[FcsErrorRow], receive[ReceivedOkRow]).c_str());
}

void CStatisticPage::OnReset() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    LONG handle = -1;
    {
        // Only the handle is read under the lock, so the slot isn't blocked while the adapter
        // handles the request.
        SlotLock lock(*slot);
        handle = slot->state.handle;
    }
    // The quality history restarts only if the adapter accepted the request, which returns 0.
    if (NdisSetUlong(handle, OID_KS_CLEAR_STATISTICS, 0) == 0 && signalPage != nullptr) {
        signalPage->ResetQualityHistory();
    }
}

void CStatisticPage::OnPause() {
    // Read before the flip: TRUE means this click pauses, so the caption then offers "Resume". The
    // timer keeps running and its ticks return early.
    const BOOL pausing = Refresh();
    SetRefresh(pausing ? FALSE : TRUE);
    SetDlgItemText(IDC_STATISTIC_PAUSE, pausing ? "Resume     " : "Pause      ");
}

void CStatisticPage::EnableZeroConfigButtons(bool enable) {
    if (m_hWnd == nullptr) {
        return;
    }
    // Both stay hidden; they are switched with the site survey's buttons all the same.
    for (const int id : {IDC_STATISTIC_RESET, IDC_STATISTIC_PAUSE}) {
        if (const HWND button = ::GetDlgItem(m_hWnd, id)) {
            ::EnableWindow(button, enable ? TRUE : FALSE);
        }
    }
}
