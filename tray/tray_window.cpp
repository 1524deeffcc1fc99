/*
 * Keeps a notification-area icon in step with the adapters and the user's wishes, and offers its
 * menu. Creating the window prepares two menus, adds the icon and starts the monitor thread;
 * destroying it stops the thread first and then takes the icon and menus away. Presence reports,
 * the utility's association reports and mouse events all arrive through one message and are told
 * apart by lParam. Whether the icon is currently wanted and whether the user has hidden it are two
 * separate flags, the second shared with the monitor.
 */
#include "tray_window.h"
#include "afx/main_window.h"

#include <strings.h>

#include <cstring>

#include "afx/pointer.h"
#include "ravlan_handshake.h"
#include "registry/registry.h"
#include "skylet_ids.h"
#include "sni/notify_icon_menu.h"
#include "win32/launch.h"
#include "win32/shell_notify.h"

UINT CheckSkyletIsRunningMessage = 0;
UINT SkyletTaskbarCreatedMessage = 0;
UINT ShowTrayIconMessage = 0;
UINT CloseExitSkyletMessage = 0;

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The record's size in the 32-bit program, which the notification area accepts as a whole one.
constexpr DWORD kNotifyIconDataSize = 488;

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

bool SkyletStartsWithWindows() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    // The zeroed array is one byte longer than the size offered, so the text is terminated even if
    // the stored value is not. A value longer than 128 bytes makes the query fail and counts as
    // not starting with Windows.
    char data[129] = {};
    DWORD size = 128;
    DWORD type = 0;
    const LONG status = RegQueryValueExA(key, LoadText(IDS_RUN_VALUE_NAME), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && strcasecmp(data, LoadText(IDS_RUN_VALUE_DATA)) == 0;
}

TrayWindow::TrayWindow() : CDialog(IDD_TRAY_WINDOW) {}

TrayWindow::~TrayWindow() {
    // Automatic deletion is switched off when the thread is made, so the window owns the object.
    // By now OnDestroy has waited for the thread to end.
    delete monitor;
}

int TrayWindow::OnCreate(CREATESTRUCT* create) {
    if (CDialog::OnCreate(create) == -1) {
        return -1;
    }
    coolMenus.Install(this);
    coolMenus.LoadToolbar(IDR_TRAY_TOOLBAR);
    return 0;
}

BOOL TrayWindow::OnInitDialog() {
    CDialog::OnInitDialog();
    // The same resource is loaded twice and one entry is removed from each copy: exitMenu keeps
    // the entry that leaves the start-up, startupMenu the one that joins it.
    exitMenu.LoadMenu(IDR_TRAY_MENU);
    startupMenu.LoadMenu(IDR_TRAY_MENU);
    exitMenu.DeleteMenu(ID_START_AT_STARTUP, MF_BYCOMMAND);
    startupMenu.DeleteMenu(ID_EXIT_NO_STARTUP, MF_BYCOMMAND);
    // A panel that draws the icon's menu itself shows the copy a right click would, chosen by
    // the same test when it opens. Handles, not this window: a call racing the end meets
    // destroyed menus, which read as empty.
    const HMENU exitPopup = ::GetSubMenu(exitMenu.m_hMenu, 0);
    const HMENU startupPopup = ::GetSubMenu(startupMenu.m_hMenu, 0);
    sni::SetNotifyIconMenu(
        [exitPopup, startupPopup] { return SkyletStartsWithWindows() ? exitPopup : startupPopup; });
    AddIcon();
    // Created suspended because Run returns -1 at once if it finds no owner window; the owner has
    // to be set before the thread is resumed.
    monitor = static_cast<tray::CPlugThread*>(AfxBeginThread(
        RUNTIME_CLASS(tray::CPlugThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (monitor != nullptr) {
        // Kept until it has ended: destruction waits on its handle.
        monitor->m_bAutoDelete = FALSE;
        monitor->SetOwner(m_hWnd, &hiddenByUser);
        Sleep(100);
        monitor->ResumeThread();
    }
    return TRUE;
}

void TrayWindow::OnDestroy() {
    if (monitor != nullptr) {
        // The monitor is stopped while the window handle it posts to is still valid. The wait can
        // last as long as the pass in progress.
        monitor->RequestStop();
        // The monitor only posts to this window, so a plain wait cannot meet it halfway.
        WaitForSingleObject(monitor->m_hThread, INFINITE);
    }
    CDialog::OnDestroy();
    // Withdrawn before the menus are destroyed, so that the callback is not left registered with
    // dead handles.
    sni::SetNotifyIconMenu(nullptr);
    RemoveIcon();
    exitMenu.DestroyMenu();
    startupMenu.DestroyMenu();
}

void TrayWindow::OnNcDestroy() {
    CDialog::OnNcDestroy();
    AfxMainWindowGone(this);  // the program ends with its main window
}

// The window handle and the identifier together name the icon, so adding, changing and deleting
// must all pass the same pair.
BOOL TrayWindow::NotifyIcon(DWORD operation, UINT flags, UINT iconId) {
    NOTIFYICONDATA data{};
    data.cbSize = kNotifyIconDataSize;
    data.hWnd = m_hWnd;
    data.uID = TrayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = tray::TrayNotifyMessage;
    data.hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(iconId));
    // The structure starts zeroed and the last byte is never written, so a tip that is too long is
    // cut but still terminated.
    std::strncpy(data.szTip, LoadText(IDS_TRAY_TIP), sizeof data.szTip - 1);
    return Shell_NotifyIcon(operation, &data);
}

void TrayWindow::AddIcon() {
    // Set whatever the shell answers: the flag records that the icon is wanted, and
    // OnTaskbarCreated relies on it to add the icon again.
    iconShown = true;
    // An icon already there keeps the look the utility last asked for.
    NotifyIcon(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP, IDI_TRAY_NOT_ASSOCIATED);
}

void TrayWindow::RemoveIcon() {
    iconShown = false;
    NotifyIcon(NIM_DELETE, NIF_MESSAGE | NIF_ICON | NIF_TIP, IDI_TRAY_NOT_ASSOCIATED);
}

// Puts the icon back to the not-associated look, which stays until an association report changes
// it.
void TrayWindow::RefreshIcon() {
    if (iconShown) {
        NotifyIcon(NIM_MODIFY, NIF_MESSAGE | NIF_ICON | NIF_TIP, IDI_TRAY_NOT_ASSOCIATED);
    }
}

void TrayWindow::ChangeIcon(UINT iconId) {
    if (iconShown) {
        NotifyIcon(NIM_MODIFY, NIF_MESSAGE | NIF_ICON | NIF_TIP, iconId);
    }
}

LRESULT TrayWindow::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    // The program's own codes, 0x99 to 0x9B, lie well below the mouse messages, which start at
    // 0x200, so the two kinds cannot be confused.
    switch (lParam) {
        case tray::AdapterPresenceNotify:
            if (wParam != 0) {
                RemoveIcon();
            } else {
                hiddenByUser.store(0);
                AddIcon();
            }
            break;
        case UtilityAssociatedNotify:
            ChangeIcon(IDI_TRAY_ASSOCIATED);
            break;
        case UtilityNotAssociatedNotify:
            ChangeIcon(IDI_TRAY_NOT_ASSOCIATED);
            break;
        case WM_LBUTTONDOWN:
            LaunchUtility();
            break;
        case WM_RBUTTONUP:
            ShowPopupMenu();
            break;
        default:
            break;  // the double click's press already launched the utility
    }
    return 0;
}

LRESULT TrayWindow::OnCheckRunning(WPARAM, LPARAM) {
    return RunningHandshakeValue;
}

// The shell broadcasts this when it has created a new taskbar, whose notification area no longer
// holds the icon. An icon that was removed on purpose stays away.
LRESULT TrayWindow::OnTaskbarCreated(WPARAM, LPARAM) {
    if (iconShown) {
        AddIcon();
    }
    return 0;
}

// A wParam of 0 asks for the icon and also cancels the user's hiding, because otherwise the
// monitor's next full pass would take it away again.
LRESULT TrayWindow::OnShowTrayIcon(WPARAM wParam, LPARAM) {
    if (wParam == 0) {
        hiddenByUser.store(0);
        AddIcon();
    } else {
        RemoveIcon();
    }
    return 0;
}

LRESULT TrayWindow::OnCloseExit(WPARAM wParam, LPARAM) {
    if (wParam != 0) {
        // The start-up entry goes first, since destroying the window ends the program.
        DeleteRunEntry();
    }
    DestroyWindow();
    return 0;
}

void TrayWindow::LaunchUtility() {
    WinExec(LoadText(IDS_LAUNCH_RAVLAN), SW_SHOWDEFAULT);  // a failure is not reported
    RefreshIcon();
}

void TrayWindow::ShowPopupMenu() {
    // The shell's popup menus need their owner in the foreground; otherwise a click elsewhere
    // would not close the menu.
    SetForegroundWindow();
    // The registry is read at each opening, so the menu matches the current start-up state even if
    // another program changed it.
    CMenu& menu = SkyletStartsWithWindows() ? exitMenu : startupMenu;
    POINT cursor{};
    GetCursorPos(&cursor);
    if (CMenu* popup = menu.GetSubMenu(0)) {
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    }
    SetForegroundWindow();
}

void TrayWindow::DeleteRunEntry() {
    HKEY key = nullptr;
    // Writing under HKEY_LOCAL_MACHINE normally needs administrator rights; without them the open
    // fails and the entry stays.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueA(key, LoadText(IDS_RUN_VALUE_NAME));
    RegCloseKey(key);
}

void TrayWindow::OnLaunchRavlan() {
    LaunchUtility();
}

void TrayWindow::OnHideTrayIcon() {
    // The flag is set before the icon goes, so a pass that starts afterwards asks for hiding too.
    hiddenByUser.store(1);
    RemoveIcon();
}

void TrayWindow::OnExit() {
    DestroyWindow();
}

void TrayWindow::OnExitNoStartup() {
    DeleteRunEntry();
    DestroyWindow();
}

void TrayWindow::OnStartAtStartup() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    const CString data = LoadText(IDS_RUN_VALUE_DATA);
    // The size of a REG_SZ value includes its terminating NUL, hence the added 1.
    RegSetValueExA(key, LoadText(IDS_RUN_VALUE_NAME), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(data)),
                   static_cast<DWORD>(std::strlen(data) + 1));
    RegCloseKey(key);
    sni::NotifyIconMenuChanged();  // the menu now offers to leave the start-up
}

// The registered messages are mapped through their variables rather than fixed numbers, so values
// assigned at start-up take effect here.
BEGIN_MESSAGE_MAP(TrayWindow, CDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_NCDESTROY()
ON_MESSAGE(tray::TrayNotifyMessage, OnTrayNotify)
ON_REGISTERED_MESSAGE(CheckSkyletIsRunningMessage, OnCheckRunning)
ON_REGISTERED_MESSAGE(SkyletTaskbarCreatedMessage, OnTaskbarCreated)
ON_REGISTERED_MESSAGE(ShowTrayIconMessage, OnShowTrayIcon)
ON_REGISTERED_MESSAGE(CloseExitSkyletMessage, OnCloseExit)
ON_COMMAND(ID_LAUNCH_RAVLAN, OnLaunchRavlan)
ON_COMMAND(ID_HIDE_TRAY_ICON, OnHideTrayIcon)
ON_COMMAND(ID_TRAY_EXIT, OnExit)
ON_COMMAND(ID_EXIT_NO_STARTUP, OnExitNoStartup)
ON_COMMAND(ID_START_AT_STARTUP, OnStartAtStartup)
END_MESSAGE_MAP()
