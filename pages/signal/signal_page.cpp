/*
 * Samples the current adapter slot on a timer and shows signal strength and link quality as bars,
 * texts and strip charts. Tick copies a few fields under the slot's lock, then passes them to
 * StrengthSample and QualitySample outside it. Both feed the shared SignalHistory, which decides
 * when enough samples make a chart point. Quality is measured from base counters, so a point has
 * to be taken before the bases are moved. The controls must be set up before the timer starts.
 */
#include "signal_page.h"

#include <cstdio>
#include <optional>

#include "adapter_slot.h"
#include "ravlan_ids.h"

namespace {

constexpr UINT_PTR kSignalTimer = 4;
constexpr UINT kSignalMs = 100;
// A COLORREF holds blue, green and red from the high byte down: 0x006400 is dark green, and the
// quality chart's 0x00FFFF is yellow.
constexpr COLORREF kBarStart = 0x006400;
constexpr COLORREF kBarEnd = 0x00FF00;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kTextGreen = 0x00FF00;
constexpr int kTransmitOkRow = 0;
constexpr int kTransmitErrorRow = 1;

}  // namespace

IMPLEMENT_DYNAMIC(CSignalPage, CPageDialog)

BEGIN_MESSAGE_MAP(CSignalPage, CPageDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSignalPage::CSignalPage() : CPageDialog(IDD) {
    // The template names the bars by their window class.
    RegisterGradientBarClass();
}

HBRUSH CSignalPage::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    // A null control gets id 0, which matches neither text and so takes the base class's colours.
    const int id = control != nullptr ? control->GetDlgCtrlID() : 0;
    if (id != IDC_SIGNAL_STRENGTH_TEXT && id != IDC_SIGNAL_QUALITY_TEXT) {
        return CPageDialog::OnCtlColor(dc, control, ctlColor);
    }
    // The brush is made on first use and kept in the page, because Windows goes on painting with
    // the returned handle after this call. The test for null keeps later calls from creating it
    // again.
    if (textBackground.m_hObject == nullptr) {
        textBackground.CreateSolidBrush(kBlack);
    }
    dc->SetTextColor(kTextGreen);
    dc->SetBkColor(kBlack);
    return textBackground;
}

BOOL CSignalPage::OnInitDialog() {
    CPageDialog::OnInitDialog();
    for (CGradientBar* bar : {&strengthBar, &qualityBar}) {
        // Subclassing ties the C++ object to the template's window; the setters below need that
        // window.
        bar->SubclassDlgItem(bar == &strengthBar ? IDC_SIGNAL_STRENGTH_BAR : IDC_SIGNAL_QUALITY_BAR,
                             this);
        bar->SetRange(0, 100);
        bar->SetPos(0);
        bar->SetStep(1);
        bar->SetStartColor(kBarStart);
        bar->SetEndColor(kBarEnd);
        bar->SetBkColor(kBlack);
        bar->ShowPercent(FALSE);
    }
    SetDlgItemText(IDC_SIGNAL_STRENGTH_TEXT, "0%");
    SetDlgItemText(IDC_SIGNAL_QUALITY_TEXT, "0%");
    SetUpChart(strengthChart, IDC_SIGNAL_STRENGTH_HISTORY, 101, "RSSI", "11", 0x00FF00);
    SetUpChart(qualityChart, IDC_SIGNAL_QUALITY_HISTORY, 102, "SQ", "100", 0x00FFFF);
    StartRefreshTimer(kSignalTimer, kSignalMs);
    return TRUE;
}

// The chart takes the place of the static that marks it: same rectangle, same number.
void CSignalPage::SetUpChart(CStripChart& chart, UINT placeId, double high, const char* yTitle,
                             const char* topLabel, COLORREF plotColor) {
    CWnd* place = GetDlgItem(static_cast<int>(placeId));
    if (place == nullptr) {
        return;
    }
    CRect rect;
    // The rectangle has to be read, and changed from screen to client coordinates, before the
    // static is destroyed. Destroying it first also frees its number for the chart.
    place->GetWindowRect(&rect);
    ScreenToClient(&rect);
    place->DestroyWindow();
    // If creation fails the place stays empty, as the static is already gone, and the look is not
    // set.
    if (!chart.Create(WS_VISIBLE, rect, this, placeId)) {
        return;
    }
    afx::StripChartState look;
    look.low = 0;
    look.high = high;
    look.backColor = kBlack;
    look.gridColor = 0x408000;
    look.plotColor = plotColor;
    look.horizontalLines = 6;
    look.verticalLines = 22;
    look.xTitle = "Samples";
    look.yTitle = yTitle;
    look.bottomLabel = "0";
    look.topLabel = topLabel;
    chart.SetLook(look);
}

void CSignalPage::ResetQualityHistory() {
    history.Reset();
}

void CSignalPage::Tick() {
    // Loaded once, so the null test and the lock below concern the same slot even if the current
    // one changes meanwhile.
    AdapterSlot* slot = CurrentSlot.load();
    if (!Refresh() || slot == nullptr || strengthBar.m_hWnd == nullptr) {
        return;
    }
    // Only what the page reads is copied: ten times a second, the whole slot (some 20 KB with its
    // BSSID list) would be most of the page's cost.
    ULONG open = 0;
    ULONG associated = 0;
    LONG rssi = 0;
    ULONG transmitOk = 0;
    ULONG transmitError = 0;
    {
        SlotLock lock(*slot);
        open = slot->state.open;
        associated = slot->state.associated;
        rssi = slot->state.rssi;
        transmitOk = slot->state.transmitCounters[kTransmitOkRow];
        transmitError = slot->state.transmitCounters[kTransmitErrorRow];
    }
    // Without a link no sample reaches the history, so a count already begun goes on when the link
    // returns.
    if (open == 0 || associated == 0) {
        strengthBar.SetPos(0);
        qualityBar.SetPos(0);
        return;
    }
    StrengthSample(rssi);
    QualitySample(transmitOk, transmitError);
}

void CSignalPage::StrengthSample(LONG rssi) {
    const int strength = SignalStrength(rssi);
    // The bar follows each sample, while the chart and the text wait for a point.
    strengthBar.SetPos(strength);
    const std::optional<double> point = history.StrengthSample(strength);
    if (!point) {
        return;
    }
    strengthChart.AppendPoint(*point);
    char text[32];
    // The text gives the newest RSSI, not the mean that was charted: strengths 50, 70 and 10 chart
    // 60, but the text says -100dbm.
    std::snprintf(text, sizeof text, "%ddbm", static_cast<int>(rssi));
    SetDlgItemText(IDC_SIGNAL_STRENGTH_TEXT, text);
}

void CSignalPage::QualitySample(ULONG transmitOk, ULONG transmitError) {
    if (!history.QualitySample(transmitOk, transmitError)) {
        return;
    }
    // Taken before Rebase below, which moves the bases that the next differences are counted from.
    const double quality = history.QualityPoint();
    qualityChart.AppendPoint(quality);
    // The cast drops the fraction: 1000 good of 1500 is 66.67, and the bar and text show 66.
    qualityBar.SetPos(static_cast<int>(quality));
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(quality));
    SetDlgItemText(IDC_SIGNAL_QUALITY_TEXT, text);
    // The bases come from the slot that is current now: after a switch of adapters the first
    // point compares the new adapter's counters with the old one's.
    if (AdapterSlot* current = CurrentSlot.load(); current != nullptr) {
        SlotLock lock(*current);
        history.Rebase(current->state.transmitCounters[kTransmitOkRow],
                       current->state.transmitCounters[kTransmitErrorRow]);
    }
}
