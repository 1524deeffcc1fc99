// The "Signal" tab (dialog 149): the current slot's signal strength (from the polled RSSI) and
// link quality (the share of good transmissions since the last point), each as a gradient bar
// with a text below it and a strip chart of its history. Timer 4 runs every 100 ms; a chart gets
// a point every third tick. The page issues no requests.
#pragma once

#include "gradient_bar.h"
#include "page_dialog.h"
#include "signal_history.h"
#include "strip_chart.h"
#include "win32/types.h"

class CSignalPage : public CPageDialog {
    DECLARE_DYNAMIC(CSignalPage)
  public:
    enum { IDD = 149 };
    CSignalPage();

    // Starts both histories again: counters, the running sum, the bases, the differences and
    // the last quality go to 0 (the Statistic page's Reset).
    void ResetQualityHistory();
    // One tick, as the timer runs it.
    void Tick();

  protected:
    BOOL OnInitDialog() override;
    void OnRefreshTimer() override { Tick(); }
    // The two texts below the bars: green on black.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

  private:
    void SetUpChart(CStripChart& chart, UINT placeId, double high, const char* yTitle,
                    const char* topLabel, COLORREF plotColor);
    void StrengthSample(LONG rssi);
    void QualitySample(ULONG transmitOk, ULONG transmitError);

    CGradientBar strengthBar;
    CGradientBar qualityBar;
    CStripChart strengthChart;
    CStripChart qualityChart;
    SignalHistory history;
    CBrush textBackground;
};
