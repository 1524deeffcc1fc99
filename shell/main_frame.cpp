/*
 * Creates the main window with its status bar, loads the libraries certain systems need, and
 * handles the frame's messages and commands. Creation fails if a base step, the zero-configuration
 * library or the status bar fails. The handshake reply made here is what a second instance waits
 * for in its start-up. Waking from suspend and the view's close request both end in OnCloseExit,
 * which destroys the window.
 */
#include "main_frame.h"

#include <cstdio>

#include "adapter_slot.h"
#include "control_set_app.h"
#include "profile_dialog.h"
#include "ravlan_handshake.h"
#include "ravlan_ids.h"
#include "win32/launch.h"
#include "win32/module.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFixedClientFrame)

namespace {

constexpr WPARAM kResumeFromSuspend = 7;  // PBT_APMRESUMESUSPEND
constexpr DWORD kStatusBarStyle = 0x50008200;

// The frame's own window class (RavlanMainWindowClass), run by the class library's procedure.
LPCSTR MainFrameClass() {
    // The static local registers the class on the first call only, however many times a window is
    // prepared.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &AfxWndProc;
        windowClass.lpszClassName = RavlanMainWindowClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    (void)registered;
    return RavlanMainWindowClass;
}

}  // namespace

CMainFrame::CMainFrame() : CFixedClientFrame(WS_CAPTION | WS_SYSMENU) {}

CMainFrame::~CMainFrame() {
    // Also covers a frame whose creation failed part way. After OnDestroy has run, coriax is
    // already null and is not freed twice.
    FreeLibraries();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& create) {
    if (!CFixedClientFrame::PreCreateWindow(create)) {
        return FALSE;
    }
    // Set after the base call, so the window carries the class name that another instance searches
    // for.
    create.lpszClass = MainFrameClass();
    return TRUE;
}

int CMainFrame::OnCreate(CREATESTRUCTA* create) {
    if (CFixedClientFrame::OnCreate(create) == -1) {
        return -1;
    }
    const OsInfo os = RavlanOsInfo();
    if (IsWindows9x(os)) {
        // Kept loaded while the frame exists; nothing of it is called.
        const HMODULE module = LoadLibraryA("Coriax32.DLL");
        // Values below 32 are treated as load errors, not modules: 31 leaves coriax null, so
        // FreeLibraries skips it.
        coriax = reinterpret_cast<UINT_PTR>(module) < 32 ? nullptr : module;
    }
    // True from XP up to, but not including, Vista. On these systems a failed load returns -1,
    // which stops the window's creation.
    if (IsXpOrLater(os) && !IsVistaOrLater(os)) {
        const DWORD error = zeroConfig.LoadZeroConfigLibrary();
        if (error != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "ERROR: Unable to import Wzcsapi.dll. (%d)",
                          static_cast<int>(error));
            AfxMessageBox(text, MB_OK | MB_ICONERROR);
            return -1;
        }
    }
    static const UINT indicators[] = {ID_SEPARATOR};
    if (!statusBar.Create(this, kStatusBarStyle, AFX_IDW_STATUS_BAR) ||
        !statusBar.SetIndicators(indicators, 1)) {
        return -1;
    }
    CString title;
    title.LoadString(IDS_APP_TITLE);
    SetWindowText(title);
    // The frame keeps this string for later caption updates; SetWindowText alone changes only the
    // text shown now.
    SetTitle(title);
    RecalcLayout();
    return 0;
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CFrameWnd::OnActivate(state, other, minimized);
    if (state != WA_INACTIVE) {
        // Passes the bar's height so that it does not eat into the page area: a bar 20 pixels high
        // makes the client height 363.
        KeepClientSize(BarsHeight());
    }
}

// The bars the client area carries besides the fixed 535 x 343: the status bar while shown.
int CMainFrame::BarsHeight() {
    if (statusBar.m_hWnd == nullptr || !statusBar.IsWindowVisible()) {
        return 0;
    }
    CRect bar;
    statusBar.GetWindowRect(&bar);
    return bar.Height();
}

void CMainFrame::FreeLibraries() {
    if (coriax != nullptr) {
        FreeLibrary(coriax);
        coriax = nullptr;
    }
    zeroConfig.FreeZeroConfigLibrary();
}

void CMainFrame::OnDestroy() {
    FreeLibraries();
    CFrameWnd::OnDestroy();
}

UINT CMainFrame::OnPowerBroadcast(UINT event, LPARAM) {
    if (event == kResumeFromSuspend) {
        // Posted, so the window is destroyed after this power message has been answered.
        PostMessage(CloseExitRavlanMessage, 0, 0);
    }
    return TRUE;
}

LRESULT CMainFrame::OnCheckRunning(WPARAM, LPARAM) {
    return RunningHandshakeValue;
}

LRESULT CMainFrame::OnCloseExit(WPARAM, LPARAM) {
    DestroyWindow();
    return 0;
}

void CMainFrame::OnProfile() {
    // The modal dialog runs its own message loop, so the command can arrive again while it is
    // open. The non-null pointer blocks a second dialog until it is cleared below.
    if (OpenSlotCount.load() == 0 || profileDialog != nullptr) {
        return;
    }
    // The dialog posts its requests to the Config page through the tabbed view.
    CView* view = GetActiveView();
    profileDialog = new CProfileDialog(view != nullptr ? view->m_hWnd : nullptr, this);
    profileDialog->DoModal();
    delete profileDialog;
    profileDialog = nullptr;
}

void CMainFrame::OnLaunchSkylet() {
    CString program;
    program.LoadString(IDS_SKYLET_PROGRAM);
    WinExec(program, SW_SHOWDEFAULT);
}

// The registered-message entries refer to the variables themselves, so the numbers assigned later
// in InitInstance are the ones matched.
BEGIN_MESSAGE_MAP(CMainFrame, CFixedClientFrame)
ON_WM_CREATE()
ON_WM_ACTIVATE()
ON_WM_DESTROY()
ON_WM_POWERBROADCAST()
ON_REGISTERED_MESSAGE(CheckRavlanIsRunningMessage, OnCheckRunning)
ON_REGISTERED_MESSAGE(CloseExitRavlanMessage, OnCloseExit)
ON_COMMAND(ID_PROFILE, OnProfile)
ON_COMMAND(ID_LAUNCH_SKYLET, OnLaunchSkylet)
END_MESSAGE_MAP()
