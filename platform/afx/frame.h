// The frame window: made by LoadFrame from the template's resource number (title, menu,
// accelerators), holds the control bars (status bar at the bottom, other bars at the top) and
// the view in the rest, routes commands view -> document -> frame -> application, runs the
// ON_UPDATE_COMMAND_UI handlers of a menu popup as it opens, and ends the application when it is
// the main window and goes.
#pragma once

#include "afx/control_classes.h"
#include "afx/doc_view.h"

class CCmdUI;

namespace afx::thunk {
template <class T, auto F>
void InitMenuPopup(CCmdTarget* t, AfxCall& c);
}  // namespace afx::thunk

#define ON_WM_INITMENUPOPUP() AFX_ENTRY(WM_INITMENUPOPUP, 0, 0, 0, InitMenuPopup, OnInitMenuPopup)

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
  public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame from resource `id`: the title is the first part of string `id`, the menu
    // and accelerators are those of number `id` (either may be missing). PreCreateWindow may
    // change the style and size.
    virtual BOOL LoadFrame(UINT id, DWORD defaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    using CWnd::Create;
    BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}, CWnd* parent = nullptr,
                LPCTSTR menuName = nullptr, DWORD exStyle = 0, CCreateContext* context = nullptr);
    BOOL PreCreateWindow(CREATESTRUCTA& create) override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnCmdMsg(UINT id, int code, AfxCall* call) override;
    void PostNcDestroy() override;

    // Bars at the top and bottom in creation order, the view in what is left.
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void ActivateFrame(int command = -1);
    virtual void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    virtual CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual BOOL OnCreateClient(CREATESTRUCTA* create, CCreateContext* context);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    CFrameWnd* GetActiveFrame() { return this; }
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR title) { m_strTitle = title; }
    // The window of the bar (or pane) with that id among the frame's children, or null.
    CWnd* GetControlBar(UINT id) const;
    void ShowControlBar(CWnd* bar, BOOL show, BOOL delay);
    void SetMessageText(LPCTSTR text);
    void SetMessageText(UINT id);

    afx_msg int OnCreate(CREATESTRUCTA* create);
    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnNcDestroy();
    afx_msg void OnSetFocus(CWnd* oldWindow);
    // Runs each item's ON_UPDATE_COMMAND_UI handler along the command route; an item no
    // handler updates is enabled when some object handles its command, greyed otherwise
    // (m_bAutoMenuEnable).
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* commandUI);
    afx_msg BOOL OnBarCheck(UINT id);

    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    BOOL m_bAutoMenuEnable = TRUE;
    UINT m_nIDHelp = 0;

  protected:
    DECLARE_MESSAGE_MAP()

  protected:
    CView* m_pViewActive = nullptr;
    CString m_strTitle;
    CCreateContext* pendingContext = nullptr;
};

namespace afx::thunk {
template <class T, auto F>
inline void InitMenuPopup(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam),
                             HIWORD(c.lParam));
}
}  // namespace afx::thunk

// The frame of a window: itself when it is one, else its nearest ancestor that is.
CFrameWnd* AfxFrameOf(HWND window);
