// The main frame both editions share: its client area keeps 535 x 343 pixels plus the bars it
// carries, whatever the frame's caption and borders take. The outer size is worked out from the
// client area measured at creation, so the pages laid out for that size always fit.
#pragma once

#include "afxwin.h"

class CFixedClientFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CFixedClientFrame)
  public:
    static constexpr int FixedWidth = 535;
    static constexpr int FixedHeight = 343;

  protected:
    // `style` is the frame's whole window style.
    explicit CFixedClientFrame(DWORD style) : frameStyle(style) {}

    // The style and the fixed size.
    BOOL PreCreateWindow(CREATESTRUCTA& create) override;
    // Measures the client area the fixed size leaves, then creates the frame's parts; an
    // edition's OnCreate calls it first.
    int OnCreate(CREATESTRUCTA* create);
    // Resizes the frame so its client area is the fixed one plus `bars` pixels of bars.
    void KeepClientSize(int bars);

  private:
    DWORD frameStyle;
    int createdClientWidth = 0;
    int createdClientHeight = 0;
    bool resizing = false;
};
