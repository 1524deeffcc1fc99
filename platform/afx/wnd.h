// Command targets and windows. A CWnd is attached to an HWND; its message map is the window
// procedure's dispatch (AfxWndProc), and what no entry handles goes to the procedure the window
// had before (the control's or the dialog class's) or to DefWindowProc.
#pragma once

#include "afx/message_map.h"

class CWnd;
class CMenu;
class CDataExchange;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
  public:
    // Finds the handler of a command (or of its update) in this object's map; true when found.
    virtual BOOL OnCmdMsg(UINT id, int code, AfxCall* call);

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The entry of the map chain for the message (command entries match id and code too).
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
    friend class CWnd;
};

// What an ON_UPDATE_COMMAND_UI handler changes: the menu item's state.
class CCmdUI {
  public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    HMENU menu = nullptr;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCTSTR text);
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
  public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to `window`, or a temporary one of the control's class that lives
    // until the thread is idle (as the class library has always handed them out).
    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);
    BOOL Attach(HWND window);
    HWND Detach();
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU idOrMenu,
                          LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCTA& create);

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL deep = TRUE);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PostNcDestroy();

    // State and tree.
    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR text, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* window) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, LPTSTR text, int size) const;
    int GetDlgItemText(int id, CString& text) const;
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    CWnd* GetWindow(UINT relation) const;
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* window) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();
    HICON SetIcon(HICON icon, BOOL big);
    BOOL SetForegroundWindow();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL IsIconic() const;

    // Geometry and painting.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL redraw = TRUE);
    void SetFont(void* font, BOOL redraw = TRUE);
    void* GetFont() const;

    // Timers run on the one clock.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure);
    BOOL KillTimer(UINT_PTR id);

    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    // Data exchange between the controls and members: FALSE when validation refused a value.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* exchange);

    // Default handlers derived classes call from theirs.
    afx_msg int OnCreate(CREATESTRUCTA* create);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSetFocus(CWnd* oldWindow);
    afx_msg void OnKillFocus(CWnd* newWindow);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnChar(UINT character, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    afx_msg UINT OnPowerBroadcast(UINT event, LPARAM data);
    // The default of WM_CTLCOLOR (afx/control_color.h): the control's own answer, else null.
    afx_msg HBRUSH OnCtlColor(class CDC* dc, CWnd* control, UINT ctlColor);

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
    // Hands WM_DRAWITEM to the owner-drawn control's own object; false when it has none.
    static BOOL ReflectDrawItem(LPDRAWITEMSTRUCT draw);
    // WM_CTLCOLOR*: the map's WM_CTLCOLOR entry, else OnCtlColor; true for a brush.
    BOOL DispatchCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Runs the map's entry for a plain (non-command) message; true when there was one.
    BOOL DispatchEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    WNDPROC m_pfnSuper = nullptr;
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void AfxAttachPendingWindow(HWND);
};

// The window of an object that may be null.
inline HWND AfxHwndOf(const CWnd* window) {
    return window != nullptr ? window->m_hWnd : nullptr;
}

// The window procedure of every window with an attached CWnd.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Attaches the object whose window this thread is creating to `window`; nothing when no object
// is pending. The creation hook of the controls and AfxWndProc call it.
void AfxAttachPendingWindow(HWND window);
// Walks from the message's window up to (not past) `stop`, giving each attached object's
// PreTranslateMessage the message; true when one of them handled it.
BOOL AfxWalkPreTranslate(HWND stop, MSG* message);
// Frees the thread's temporary objects (FromHandle); the message loop calls it when idle.
void AfxUnlockTempMaps();
// The window class the library registers for its own windows ("AfxWnd").
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);

namespace afx::thunk {
template <class T, auto F>
inline void FocusChange(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));
}
template <class T, auto F>
inline void Activate(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)),
                             HIWORD(c.wParam));
}
template <class T, auto F>
inline void Scroll(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(LOWORD(c.wParam), HIWORD(c.wParam),
                             CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)));
}
}  // namespace afx::thunk
