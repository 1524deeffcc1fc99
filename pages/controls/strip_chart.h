// The utility's own strip chart (window class "StripChart", registered with CS_HREDRAW |
// CS_VREDRAW): a plot of values against samples on a dotted grid, where each new value scrolls
// the plot one step to the left. The values shown and the chart's look live in the window's
// state record (afx::StripChartState), where the automation and the renderers read them; the
// record keeps one value per pixel across the chart, so it never grows without bound.
#pragma once

#include <string>

#include "afx/controls/control_state.h"
#include "afxwin.h"

// Private messages of the chart. Both carry a pointer in lParam, so they are sent, never posted.
inline constexpr UINT SCM_SETLOOK = WM_USER + 0x211;      // const afx::StripChartState*
inline constexpr UINT SCM_APPENDVALUE = WM_USER + 0x212;  // const double*

// Registers the window class once.
void RegisterStripChartClass();

class CStripChart : public CWnd {
  public:
    CStripChart() { RegisterStripChartClass(); }
    using CWnd::Create;
    // A child at `rect` of `parent` with the static and client edges.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The look: range, colours, grid, titles and labels (its points are not taken).
    void SetLook(const afx::StripChartState& look);
    // Scrolls the plot one step and draws `value` at its right end.
    void AppendPoint(double value);
};
