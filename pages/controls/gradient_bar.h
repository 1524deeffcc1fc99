// The utility's own bar control (window class "GradientBar"): a progress bar that paints its
// fill as a colour gradient. It answers the progress bar's messages (range, position, step), so
// CGradientBar is a CProgressCtrl with colours; the values live in the window's state record
// (afx::GradientBarState), where the automation and the renderers read them.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"

// Private messages of the bar: wParam is the colour (COLORREF), or the switch.
inline constexpr UINT GBM_SETSTARTCOLOR = WM_USER + 0x201;
inline constexpr UINT GBM_SETENDCOLOR = WM_USER + 0x202;
inline constexpr UINT GBM_SETBKCOLOR = WM_USER + 0x203;
inline constexpr UINT GBM_SHOWPERCENT = WM_USER + 0x204;

// Registers the window class once; a dialog template may then name it.
void RegisterGradientBarClass();

class CGradientBar : public CProgressCtrl {
  public:
    CGradientBar() { RegisterGradientBarClass(); }
    void SetStartColor(COLORREF color) { SendMessage(GBM_SETSTARTCOLOR, color); }
    void SetEndColor(COLORREF color) { SendMessage(GBM_SETENDCOLOR, color); }
    void SetBkColor(COLORREF color) { SendMessage(GBM_SETBKCOLOR, color); }
    void ShowPercent(BOOL show) { SendMessage(GBM_SHOWPERCENT, show); }
};
