// CFrameWnd: creation from the template's resources, the layout of bars and view, command
// routing, menu updates, closing and the end of the application.
#include "afx/frame.h"
#include "afx/main_window.h"

#include "afx/app.h"
#include "afx/self_delete.h"

// Runs a top-level frame from creation to deletion. LoadFrame loads the resources and creates the
// window; during that call OnCreate builds the view through OnCreateClient, and InitialUpdateFrame
// later lays out, fills and shows it. The active view is the shared state: it is the first stop
// for commands, leads to the document for the title and for closing, and receives the focus. The
// window's end deletes the object, so code that may destroy the window goes on with a saved
// handle.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_NCDESTROY()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
END_MESSAGE_MAP()

namespace {

// Reads the window's own style bit, so a bar counts as shown even while its frame is still hidden.
// IsWindowVisible would also ask the parents, and a layout made before the frame appears would
// then leave no room for the bars.
bool HasVisibleStyle(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsBottomBar(HWND bar) {
    char name[64] = {0};
    GetClassNameA(bar, name, sizeof name);
    // Either sign is enough: the alignment bit in the style, or the status bar's class name in any
    // letter case.
    return (GetWindowLongA(bar, GWL_STYLE) & CBRS_ALIGN_BOTTOM) != 0 ||
           CString(name).CompareNoCase(STATUSCLASSNAMEA) == 0;
}

}  // namespace

CFrameWnd* AfxFrameOf(HWND window) {
    for (HWND each = window; each != nullptr; each = ::GetParent(each)) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(each))) {
            return frame;
        }
        // GetParent gives the owner for a window that is not a child, so the walk stops here.
        // Otherwise a popup would be counted as part of the frame that owns it.
        if ((GetWindowLongA(each, GWL_STYLE) & WS_CHILD) == 0) {
            break;
        }
    }
    return nullptr;
}

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    if (m_hAccelTable != nullptr) {
        DestroyAcceleratorTable(m_hAccelTable);
    }
    if (m_hMenuDefault != nullptr) {
        ::DestroyMenu(m_hMenuDefault);
    }
}

// One number names the title string, menu, accelerators and icon. On FALSE the frame object is
// already deleted, whichever step failed, so the caller must drop its pointer.
BOOL CFrameWnd::LoadFrame(UINT id, DWORD defaultStyle, CWnd* parent, CCreateContext* context) {
    m_nIDHelp = id;
    CString strings;
    strings.LoadString(id);
    const int newline = strings.Find('\n');
    // Only the part before the first newline is the title: a string of "Editor\nPlan" gives
    // "Editor", and one without a newline is used whole.
    m_strTitle = newline >= 0 ? strings.Left(newline) : strings;
    const HINSTANCE module = AfxGetResourceHandle();
    m_hMenuDefault = LoadMenuA(module, MAKEINTRESOURCEA(id));
    m_hAccelTable = LoadAcceleratorsA(module, MAKEINTRESOURCEA(id));
    // Clears the earlier record, so that the WasSelfDeleted test below speaks of this creation
    // alone.
    afx::ForgetSelfDeleted();
    if (!CreateEx(0, nullptr, m_strTitle, defaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, AfxHwndOf(parent), m_hMenuDefault, context)) {
        // A frame whose window existed has deleted itself on the way out; one that never had a
        // window is deleted here, so a failed creation leaks nothing either way.
        if (!afx::WasSelfDeleted(this)) {
            delete this;
        }
        return FALSE;
    }
    if (const HICON icon = LoadIconA(module, MAKEINTRESOURCEA(id))) {
        SetIcon(icon, TRUE);
    }
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect,
                       CWnd* parent, LPCTSTR menuName, DWORD exStyle, CCreateContext* context) {
    m_strTitle = title;
    if (menuName != nullptr) {
        m_hMenuDefault = LoadMenuA(AfxGetResourceHandle(), menuName);
    }
    // CW_USEDEFAULT is the smallest int, so it must be passed on and not subtracted. A left of 10
    // and a right of 210 give a width of 200, while the default rectangle gives default sizes.
    const int width = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    const int height = rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    return CreateEx(exStyle, className, title, style, rect.left, rect.top, width, height,
                    AfxHwndOf(parent), m_hMenuDefault, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& create) {
    if (!CWnd::PreCreateWindow(create)) {
        return FALSE;
    }
    // The document's name goes in front of the application's, as on the newer shells.
    if ((create.style & FWS_ADDTOTITLE) != 0) {
        create.style |= static_cast<LONG>(FWS_PREFIXTITLE);
    }
    // The sunken edge belongs to the view, which CView::PreCreateWindow gives it; the frame goes
    // without one.
    create.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message) {
    if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST &&
        m_hAccelTable != nullptr && m_hWnd != nullptr) {
        // A matching key is turned into a command for this frame and counts as handled; other keys
        // return FALSE so the caller can go on with them.
        return TranslateAcceleratorA(m_hWnd, m_hAccelTable, message) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, AfxCall* call) {
    // The view (and through it the document and template) first, then the frame itself, then
    // the application.
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(id, code, call)) {
        return TRUE;
    }
    if (CWnd::OnCmdMsg(id, code, call)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->OnCmdMsg(id, code, call)) {
        return TRUE;
    }
    // Notification codes share the number space of command codes, so a WM_NOTIFY must not be taken
    // for the exit command.
    const bool notify = call != nullptr && call->message == WM_NOTIFY;
    if (id == ID_APP_EXIT && code == static_cast<int>(CN_COMMAND) && !notify) {
        // A probe only asks whether the command has a handler. It gets TRUE, which keeps the menu
        // item enabled, but must not end the application.
        if (call == nullptr || !call->probe) {
            if (app != nullptr) {
                app->OnAppExit();
            } else {
                PostMessage(WM_CLOSE);
            }
        }
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::PostNcDestroy() {
    afx::NoteSelfDeleted(this);
    delete this;
}

// Gives each visible bar a full-width strip and the pane the rest. In a client area of 400 by 300,
// a top bar 28 high moves top to 28 and a status bar 20 high moves bottom to 280, so the pane
// starts at 28 and is 252 high.
void CFrameWnd::RecalcLayout(BOOL) {
    if (m_hWnd == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left;
    int top = client.top;
    int bottom = client.bottom;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const auto id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (id < AFX_IDW_CONTROLBAR_FIRST || id > AFX_IDW_CONTROLBAR_LAST ||
            !HasVisibleStyle(child)) {
            continue;
        }
        RECT bar{};
        ::GetWindowRect(child, &bar);
        const int height = bar.bottom - bar.top;
        if (IsBottomBar(child)) {
            // Subtracted before the move because the new value is the bar's upper edge; a second
            // bottom bar therefore lands above the first.
            bottom -= height;
            ::MoveWindow(child, client.left, bottom, width, height, TRUE);
        } else {
            ::MoveWindow(child, client.left, top, width, height, TRUE);
            top += height;
        }
    }
    // The pane goes last, once the loop has settled both edges. Its height stops at zero when the
    // bars need more room than there is.
    if (const HWND pane = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST))) {
        ::MoveWindow(pane, client.left, top, width, bottom > top ? bottom - top : 0, TRUE);
    }
}

void CFrameWnd::ActivateFrame(int command) {
    if (command == -1) {
        // -1 leaves the choice to the frame: a minimised one is restored, any other is just shown.
        command = IsIconic() ? SW_RESTORE : SW_SHOW;
    }
    ShowWindow(command);
}

// The order matters: the active view is set, the layout gives it a size, its first update fills
// it, and only then is the frame shown. With makeVisible FALSE only the view choice, layout and
// title are done.
void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible) {
    CView* view = m_pViewActive;
    if (view == nullptr) {
        view = dynamic_cast<CView*>(
            FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST))));
        if (view != nullptr) {
            // No notification yet, since the view has not had its first update; OnActivateView
            // follows below once the frame is shown.
            SetActiveView(view, FALSE);
        }
    }
    (void)document;
    RecalcLayout();
    if (makeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
        int command = -1;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == this) {
            command = app->m_nCmdShow;
            app->m_nCmdShow = -1;  // only the first frame takes the start-up request
        }
        ActivateFrame(command);
        // Handlers run by the update and the showing may have changed the active view, so the
        // local pointer is used only while the frame still holds it.
        if (view != nullptr && m_pViewActive == view) {
            view->OnActivateView(TRUE, view, view);
            // An active frame hands the focus to its view (a form view to its first control).
            if (::GetActiveWindow() == m_hWnd) {
                view->SetFocus();
            }
        }
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    // Frames without FWS_ADDTOTITLE keep the caption they were created with, which includes those
    // made by Create with its default style.
    if (m_hWnd == nullptr || (GetStyle() & FWS_ADDTOTITLE) == 0) {
        return;
    }
    CString text = m_strTitle;
    CDocument* document = GetActiveDocument();
    if (addToTitle && document != nullptr) {
        // With title "Editor" and document "plan.txt" the prefix style gives "plan.txt - Editor",
        // the other order "Editor - plan.txt".
        text = (GetStyle() & FWS_PREFIXTITLE) != 0 ? document->GetTitle() + " - " + m_strTitle
                                                   : m_strTitle + " - " + document->GetTitle();
    }
    CString now;
    GetWindowText(now);
    // Unchanged text is not set again, which saves a needless redraw of the caption.
    if (now != text) {
        SetWindowText(text);
    }
}

// Makes an object of the context's view class, ties it to the document and creates its window. A
// null result means no object is left for the caller to free.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    if (context == nullptr || context->m_pNewViewClass == nullptr) {
        return nullptr;
    }
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* window = dynamic_cast<CWnd*>(object);
    if (window == nullptr) {
        delete object;
        return nullptr;
    }
    auto* view = dynamic_cast<CView*>(window);
    if (view != nullptr && context->m_pCurrentDoc != nullptr) {
        // Done before the window exists, so handlers that run during creation can already reach
        // the document.
        context->m_pCurrentDoc->AddView(view);
    }
    afx::ForgetSelfDeleted();
    // The empty rectangle is a placeholder: RecalcLayout sizes the pane, and a form view keeps its
    // template's size until then.
    if (!window->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, id,
                        context)) {
        if (!afx::WasSelfDeleted(window)) {
            // The view's destructor also takes it off the document's list, which can close an
            // auto-deleting document that has no other view.
            delete window;
        }
        return nullptr;
    }
    return window;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTA*, CCreateContext* context) {
    if (context != nullptr && context->m_pNewViewClass != nullptr) {
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr ? TRUE : FALSE;
    }
    return TRUE;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* previous = m_pViewActive;
    if (view == previous) {
        return;
    }
    // Stored before anyone is told, so handlers that ask the frame for its active view get the new
    // one. The old view then hears of the change first, and the new one gets the focus last.
    m_pViewActive = view;
    if (!notify) {
        return;
    }
    if (previous != nullptr) {
        previous->OnActivateView(FALSE, view, previous);
    }
    if (view != nullptr) {
        view->OnActivateView(TRUE, view, previous);
        view->SetFocus();
    }
}

CDocument* CFrameWnd::GetActiveDocument() {
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

CWnd* CFrameWnd::GetControlBar(UINT id) const {
    return FromHandle(::GetDlgItem(m_hWnd, static_cast<int>(id)));
}

void CFrameWnd::ShowControlBar(CWnd* bar, BOOL show, BOOL) {
    if (bar == nullptr || bar->m_hWnd == nullptr) {
        return;
    }
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}

void CFrameWnd::SetMessageText(LPCTSTR text) {
    if (const HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR))) {
        ::SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
    }
}

void CFrameWnd::SetMessageText(UINT id) {
    CString text;
    text.LoadString(id);
    SetMessageText(text);
}

int CFrameWnd::OnCreate(CREATESTRUCTA* create) {
    if (CWnd::OnCreate(create) == -1) {
        return -1;
    }
    // The create parameter is the context handed to LoadFrame or Create. Returning -1 makes the
    // window creation fail, so a frame whose view cannot be made does not come up.
    if (!OnCreateClient(create, static_cast<CCreateContext*>(create->lpCreateParams))) {
        return -1;
    }
    // Bars added after this point get their place at the next layout, at the latest in
    // InitialUpdateFrame.
    RecalcLayout();
    return 0;
}

void CFrameWnd::OnClose() {
    CDocument* document = GetActiveDocument();
    // The document may refuse, and then nothing has been touched yet.
    if (document != nullptr && !document->CanCloseFrame(this)) {
        return;
    }
    const HWND self = m_hWnd;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        // Closing the main window closes every document, whose frames go with them.
        app->CloseAllDocuments(FALSE);
    } else if (document != nullptr) {
        // This destroys the frames of all the document's views, usually this one among them.
        document->OnCloseDocument();
    }
    // `this` may be gone now; only the handle says whether the window is still there.
    if (::IsWindow(self)) {
        ::DestroyWindow(self);
    }
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimised frame has no useful client area, and laying out for it would squeeze the view to
    // nothing.
    if (type != SIZE_MINIMIZED) {
        RecalcLayout();
    }
}

void CFrameWnd::OnNcDestroy() {
    AfxMainWindowGone(this);
    if (m_hWnd != nullptr) {
        const HMENU menu = ::GetMenu(m_hWnd);
        // The default menu is left to the destructor, which frees it through m_hMenuDefault;
        // freeing it here as well would do so twice.
        if (menu != nullptr && menu != m_hMenuDefault) {
            ::DestroyMenu(menu);  // a window takes its menu along
        }
    }
    m_pViewActive = nullptr;
    // Comes last because it leads to PostNcDestroy, which deletes the frame.
    CWnd::OnNcDestroy();
}

void CFrameWnd::OnSetFocus(CWnd* oldWindow) {
    if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr) {
        m_pViewActive->SetFocus();
    } else {
        CWnd::OnSetFocus(oldWindow);
    }
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL systemMenu) {
    if (systemMenu || popup == nullptr) {
        return;
    }
    const HMENU menu = popup->m_hMenu;
    const int count = ::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const UINT id = ::GetMenuItemID(menu, position);
        if (id == 0 || id == static_cast<UINT>(-1)) {
            continue;  // separators and nested popups
        }
        CCmdUI state;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(position);
        state.m_pMenu = popup;
        state.menu = menu;
        AfxCall update;
        update.commandUI = &state;
        // The first update handler on the route has the final say, and the automatic enabling
        // below is skipped.
        if (OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &update)) {
            continue;
        }
        // Numbers from 0xF000 up are system commands such as sizing and closing, which the system
        // handles itself, so finding no handler on the route must not grey them.
        if (m_bAutoMenuEnable && id < 0xF000) {
            AfxCall probe;
            probe.probe = true;
            state.Enable(OnCmdMsg(id, static_cast<int>(CN_COMMAND), &probe));
        }
    }
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* commandUI) {
    // The command and the bar's child window share one number, so the item's id finds the bar
    // directly.
    const HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(commandUI->m_nID));
    if (bar == nullptr) {
        commandUI->Enable(FALSE);
        return;
    }
    commandUI->Enable(TRUE);
    commandUI->SetCheck(HasVisibleStyle(bar) ? 1 : 0);
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
    CWnd* bar = GetControlBar(id);
    if (bar == nullptr) {
        // FALSE reports the command as not handled here, so routing can continue to the
        // application.
        return FALSE;
    }
    ShowControlBar(bar, HasVisibleStyle(bar->m_hWnd) ? FALSE : TRUE, FALSE);
    return TRUE;
}
