/*
 * Starts the tray program or gives way to a copy already running. InitInstance registers the
 * message numbers first, because AnotherInstanceAnswers sends two of them. If no copy answers, it
 * creates and titles the main window.
 */
#include "tray_app.h"

#include "ravlan_handshake.h"
#include "skylet_ids.h"
#include "tray_window.h"

TrayApp::TrayApp() : CWinApp("Skylet") {}

BOOL TrayApp::InitInstance() {
    Enable3dControls();
    programIcon = LoadIcon(IDI_TRAY_NOT_ASSOCIATED);

    CheckSkyletIsRunningMessage = RegisterWindowMessageA("CheckSkyletIsRunning");
    SkyletTaskbarCreatedMessage = RegisterWindowMessageA("SkyletTaskbarCreated");
    ShowTrayIconMessage = RegisterWindowMessageA("ShowHalvoWNICTrayIcon");
    CloseExitSkyletMessage = RegisterWindowMessageA("CloseExitSkylet");
    // A failed registration gives 0; the search is then skipped and this start carries on as the
    // first.
    if (CheckSkyletIsRunningMessage != 0 && AnotherInstanceAnswers()) {
        return FALSE;
    }

    auto* window = new TrayWindow;
    if (!window->Create(IDD_TRAY_WINDOW)) {
        delete window;
        return FALSE;
    }
    CString title;
    title.LoadString(IDS_TRAY_TITLE);
    // Later starts search for this title, so it must stay the string AnotherInstanceAnswers loads.
    window->SetWindowText(title);
    m_pMainWnd = window;
    return TRUE;
}

bool TrayApp::AnotherInstanceAnswers() {
    CString title;
    title.LoadString(IDS_TRAY_TITLE);
    const HWND other = FindWindowA(nullptr, title);
    if (other == nullptr) {
        return false;
    }
    // Bounded: a foreign window of the same title may never answer.
    DWORD_PTR reply = 0;
    // A result of 0 means timeout or failure, so reply counts only otherwise.
    if (SendMessageTimeoutA(other, CheckSkyletIsRunningMessage, 0, 0, SMTO_ABORTIFHUNG,
                            TrayHandshakeTimeoutMs, &reply) == 0 ||
        static_cast<LRESULT>(reply) != RunningHandshakeValue) {
        return false;
    }
    PostMessageA(other, ShowTrayIconMessage, 0, 0);
    return true;
}
