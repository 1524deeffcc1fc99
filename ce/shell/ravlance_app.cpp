#include "ravlance_app.h"

#include "about_dlg.h"
#include "ce_adapter_slot.h"
#include "ce_main_frame.h"
#include "control_set_form_view.h"
#include "ravlance_doc.h"
#include "ravlance_ids.h"

CRavlanCEApp::CRavlanCEApp() : CWinApp("RavlanCE") {}

BOOL CRavlanCEApp::InitInstance() {
    SetRegistryKey("Kestrin Wireless LAN CARD");
    LoadStdProfileSettings(4);
    icon = LoadIcon(IDR_MAINFRAME);
    InitializeCeAdapterSlots();

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CRavlanCEDoc),
                                          RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CControlSetFormView)));
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    if (!ProcessShellCommand(commandLine)) {
        return FALSE;
    }
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CRavlanCEApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

BEGIN_MESSAGE_MAP(CRavlanCEApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()
