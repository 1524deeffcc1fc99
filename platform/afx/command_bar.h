// The CE edition's command bar: a bar at the top of the frame holding the menu bar (and the
// close box). Headless it is a bar window whose menu the frame's menu routing and the automation
// use as a desktop frame's menu bar (afx::MenuOfWindow finds it by the bar's id).
#pragma once

#include "afx/doc_view.h"

class CCeCommandBar : public CWnd {
    DECLARE_DYNAMIC(CCeCommandBar)
  public:
    static constexpr int kHeight = 26;
    ~CCeCommandBar() override;
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
    // Loads menu `menuId` of the program's resources as the bar's menu; FALSE when it has none.
    BOOL InsertMenuBar(UINT menuId, int button = 0);
    // The close box (and help and OK boxes by flag); they send their command to the frame.
    BOOL AddAdornments(DWORD flags = 0);
    HMENU GetMenu() const { return menu; }
    DWORD Adornments() const { return adornments; }

  private:
    HMENU menu = nullptr;
    DWORD adornments = 0;
};
