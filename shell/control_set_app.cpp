/*
 * Starts the utility unless a running instance answers a handshake message, and shows the About
 * box. InitInstance records the system's version before the frame exists, because the frame's
 * creation asks for it through RavlanOsInfo. The About box reads the driver's numbers from
 * CurrentSlot under that slot's lock.
 */
#include "control_set_app.h"

#include "about_dlg.h"
#include "adapter_slot.h"
#include "app_start.h"

#include "control_set_doc.h"
#include "control_set_form_view.h"
#include "main_frame.h"
#include "ravlan_ids.h"

UINT CheckRavlanIsRunningMessage = 0;
UINT CloseExitRavlanMessage = 0;

CControlSetApp::CControlSetApp() : CWinApp("Ravlan") {}

BOOL CControlSetApp::InitInstance() {
    SetRegistryKey("Kestrin Networking Inc.");
    os = ReadOsInfo();
    LoadStdProfileSettings(4);
    Enable3dControls();

    // The system gives each process the same number for the same string, so two instances
    // understand each other. Registration must come before the handshake, which sends the first
    // message.
    CheckRavlanIsRunningMessage = RegisterWindowMessageA("CheckRavlanIsRunning");
    CloseExitRavlanMessage = RegisterWindowMessageA("CloseExitRavlan");
    if (CheckRavlanIsRunningMessage != 0 && AnotherInstanceAnswers()) {
        return FALSE;
    }

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CControlSetDoc),
                                          RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CControlSetFormView)));
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    return OpenDocumentAndShow(*this);
}

bool CControlSetApp::AnotherInstanceAnswers() {
    CString title;
    title.LoadString(IDS_APP_TITLE);
    // By class as well: a message box of the running utility has the same title.
    const HWND other = FindWindowA(RavlanMainWindowClass, title);
    if (other == nullptr) {
        return false;
    }
    DWORD_PTR reply = 0;
    // A result of 0 means the wait timed out or the send failed. Either that or a reply other than
    // RunningHandshakeValue lets this instance start.
    if (SendMessageTimeoutA(other, CheckRavlanIsRunningMessage, 0, 0, SMTO_ABORTIFHUNG,
                            HandshakeTimeoutMs, &reply) == 0 ||
        static_cast<LRESULT>(reply) != RunningHandshakeValue) {
        return false;
    }
    SetForegroundWindow(other);
    return true;
}

void CControlSetApp::OnAppAbout() {
    // The driver's version and build come from the current slot once the frame has its view;
    // before an adapter is opened they are 0.
    ULONG version = 0;
    ULONG build = 0;
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    AdapterSlot* slot = CurrentSlot.load();
    if (frame != nullptr && frame->GetActiveView() != nullptr && slot != nullptr) {
        // Both numbers are copied under one lock, which is released before the modal box opens, so
        // an open box does not hold the slot.
        SlotLock lock(*slot);
        version = slot->state.driverVersion;
        build = slot->state.driverBuild;
    }
    CAboutDlg about(version, build);
    about.DoModal();
}

OsInfo RavlanOsInfo() {
    if (auto* app = dynamic_cast<CControlSetApp*>(AfxGetApp())) {
        return app->Os();
    }
    return ReadOsInfo();
}

BEGIN_MESSAGE_MAP(CControlSetApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()
