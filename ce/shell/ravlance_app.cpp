/*
 * Starts the application: InitInstance names the registry key, gives the adapter slots their start
 * values, registers the document template and returns what OpenDocumentAndShow reports, which
 * decides whether the message loop runs.
 */
#include "ravlance_app.h"

#include "about_dlg.h"
#include "app_start.h"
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
    // Done before the template can create the form view, which works on these slots.
    InitializeCeAdapterSlots();

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CRavlanCEDoc),
                                          RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CControlSetFormView)));
    return OpenDocumentAndShow(*this);
}

void CRavlanCEApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

BEGIN_MESSAGE_MAP(CRavlanCEApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()
