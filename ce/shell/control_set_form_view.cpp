/*
 * Starts the program's services, builds the four pages and ties them to the adapter chosen in the
 * selection dialog. Choosing an adapter fills its slot from the saved profile and the stored
 * parameters, then takes it from the wireless service. The pages work on that slot through
 * CurrentCeSlot, and changes reach the adapter when a posted WM_CE_APPLY_SETTINGS makes the Config
 * page apply them. OnDestroy saves the slot and releases everything in turn.
 */
#include "control_set_form_view.h"

#include <cstdio>

#include "adapter_parms.h"
#include "ce_adapter_slot.h"
#include "ce_pages.h"
#include "ce_profile_dlg.h"
#include "ce_profile_store.h"
#include "device_select_dlg.h"
#include "ravlance_ids.h"
#include "tab_pages.h"
#include "uio_requests.h"
#include "winsock/winsock.h"
#include "wzc_control.h"

IMPLEMENT_DYNCREATE(CControlSetFormView, CFormView)

CControlSetFormView::CControlSetFormView() : CFormView(IDD) {}

void CControlSetFormView::DoDataExchange(CDataExchange* exchange) {
    CFormView::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PAGE_TABS, tabs);
}

void CControlSetFormView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    // The framework can call this more than once for a view; a second pass would create the pages
    // and start Winsock again.
    if (started) {
        return;
    }
    started = true;
    // Winsock starts before the pages are created because CreatePages hands its result to the
    // Status page.
    StartWinsock();
    LoadWzcApi(&wzcModule);  // without the library the adapter stays with the wireless service
    CreatePages();
    CRect client;
    GetClientRect(&client);
    // Sizing messages that came before the pages existed could not place them, so the layout is
    // run once by hand.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    SelectDevice();
    if (ReadAutoConnectFlag()) {
        ApplyDefaultProfileIfUnassociated();
        return;
    }
    configPage->ReadAdapterSettings();
    configPage->RefreshConfigPage();
}

void CControlSetFormView::StartWinsock() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) == 0) {
        winsockReady = TRUE;
        return;
    }
    CString format;
    CString caption;
    format.LoadString(IDS_WINSOCK_FAILED);
    caption.LoadString(IDS_ERROR_CAPTION);
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(WSAGetLastError()));
    MessageBox(text, caption, MB_OK);
    winsockReady = FALSE;
}

void CControlSetFormView::CreatePages() {
    statusPage = new CCeStatusPage;
    configPage = new CCeConfigPage;
    siteSurveyPage = new CCeSiteSurveyPage;
    statisticPage = new CCeStatisticPage;
    const struct {
        CCePage* page;
        const char* title;
    } pages[] = {{statusPage, "Status"},
                 {configPage, "Config"},
                 {siteSurveyPage, "Site Survey"},
                 {statisticPage, "Statistic"}};
    statusPage->SetWinsockReady(winsockReady);
    int index = 0;
    for (const auto& entry : pages) {
        // AddTab places and shows only a page that already has a window, so the page is created
        // first. Status gets index 0 and is the one left visible.
        entry.page->CreatePage(this, &tabs);
        tabs.AddTab(entry.page, entry.title, index++);
    }
}

void CControlSetFormView::SelectDevice() {
    const int previous = currentDeviceIndex;
    // The old slot is saved before the dialog opens, because choosing there moves CurrentCeSlot.
    // The index is -1 at start-up, when there is nothing to save.
    if (previous != -1) {
        SaveAdapterProfile(previous);
    }
    DeviceSelectDlg dialog(this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    currentDeviceIndex = dialog.ChosenIndex();
    LoadAdapterProfile(currentDeviceIndex);
    ReadStoredParameters();
    TakeAdapterFromWirelessService();
    // At start-up the start-up sequence reads and applies by itself.
    if (previous == -1) {
        return;
    }
    configPage->SetWepState(2);
    const int read = configPage->ReadAdapterSettings();
    configPage->RefreshConfigPage();
    // The apply is posted, not called, so it runs after this command has returned to the message
    // loop.
    if (read == 1) {
        PostMessage(WM_CE_APPLY_SETTINGS, 0, 1);
    }
}

void CControlSetFormView::ReadStoredParameters() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    const LPCWSTR name = slot.deviceName;
    ULONG value = 0;
    // One variable serves four reads because a missing value stores the default: without a stored
    // OperationMode it becomes 1, and nothing carries over from the read before. The narrow fields
    // keep the low byte only.
    ReadAdapterParm(name, u"OperationMode", &value, 1);
    slot.operationMode = static_cast<BYTE>(value);
    ReadAdapterParm(name, u"RadioControl", &value, 0);
    slot.radioOff = static_cast<BYTE>(value);
    ReadAdapterParm(name, u"Channel", &value, 0);
    slot.channel = static_cast<BYTE>(value);
    ReadAdapterParm(name, u"ConnectionRate", &value, 12);
    slot.dataRateIndex = static_cast<BYTE>(value);
    // The thresholds exceed a byte, so they are read straight into the slot's ULONG fields.
    ReadAdapterParm(name, u"FragThreshold", &slot.fragThreshold, 2346);
    ReadAdapterParm(name, u"RTSThreshold", &slot.rtsThreshold, 2347);
}

// The edition takes the adapter away from the system's wireless service whenever that service is
// reachable: the settings it sends would otherwise be overruled.
void CControlSetFormView::TakeAdapterFromWirelessService() {
    BOOL enabled = FALSE;
    const DWORD queried = WzcQueryEnabled(CurrentCeSlot->deviceName, &enabled);
    // A query can fail on a later interface after it has already found this one enabled; testing
    // the flag as well lets the adapter be released even then. With no library loaded the query
    // gives -1, the flag stays FALSE and nothing is sent.
    if (queried == 0 || enabled) {
        WzcSetEnabled(CurrentCeSlot->deviceName, FALSE);
    }
}

void CControlSetFormView::ApplyDefaultProfileIfUnassociated() {
    CeProfileEntry profile;
    ReadDefaultProfileEntry(&profile);
    configPage->SetWepState(2);
    // Any result other than 1 only refreshes the page: the default profile is not copied and no
    // apply is posted.
    if (configPage->ReadAdapterSettings() != 1) {
        configPage->RefreshConfigPage();
        return;
    }
    // The copy comes after the read, so the profile's values replace whatever the read left in the
    // slot, and the refresh then shows them.
    CopyProfileEntryToSlot(profile, CurrentCeSlot);
    configPage->RefreshConfigPage();
    PostMessage(WM_CE_APPLY_SETTINGS, 0, 1);
}

LRESULT CControlSetFormView::OnApplySettings(WPARAM wParam, LPARAM lParam) {
    // Other parameter values are ignored without an error, and so is a message that finds no
    // Config page.
    if (lParam == 1 && (wParam == 0 || wParam == 2) && configPage != nullptr) {
        configPage->ApplySettings();
    }
    return 0;
}

void CControlSetFormView::OnProfileSetting() {
    CeProfileDlg dialog(this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // The slot holds the chosen profile (or is unchanged); its keys are the slot's own.
    configPage->SetWepState(2);
    configPage->RefreshConfigPage();
    PostMessage(WM_CE_APPLY_SETTINGS, 0, 1);
}

void CControlSetFormView::OnSize(UINT type, int cx, int cy) {
    CFormView::OnSize(type, cx, cy);
    if (tabs.m_hWnd == nullptr) {
        return;  // before data exchange attached the tab control
    }
    // The numbers leave a thin margin round the tab control and, inside it, 25 pixels for the row
    // of tabs. A client area of 535 x 300 gives tabs of 534 x 297; if their client area is as
    // large, a page runs from (2, 25) to (532, 295).
    tabs.MoveWindow(1, 1, cx - 1, cy - 3);
    CRect pageRect;
    tabs.GetClientRect(&pageRect);
    pageRect.left += 2;
    pageRect.right -= 2;
    pageRect.bottom -= 2;
    pageRect.top += 25;
    for (CCePage* page : {static_cast<CCePage*>(statusPage), static_cast<CCePage*>(configPage),
                          static_cast<CCePage*>(siteSurveyPage)}) {
        if (page != nullptr && page->m_hWnd != nullptr) {
            page->MoveWindow(&pageRect);
        }
    }
}

void CControlSetFormView::OnDestroy() {
    CFormView::OnDestroy();
    WSACleanup();
    if (currentDeviceIndex != -1) {
        SaveAdapterProfile(currentDeviceIndex);
    }
    // The pages go before the driver handle is closed and before the library is freed.
    DestroyPages();
    UioClose(UioHandle);
    // The handle is global, and the selection dialog closes it whenever it is not this value; the
    // reset keeps it from being closed twice.
    UioHandle = INVALID_HANDLE_VALUE;
    UnloadWzcApi();
    if (wzcModule != nullptr) {
        FreeLibrary(wzcModule);
        wzcModule = nullptr;
    }
}

void CControlSetFormView::DestroyPages() {
    ::DestroyPages(statusPage, configPage, siteSurveyPage, statisticPage);
}

BEGIN_MESSAGE_MAP(CControlSetFormView, CFormView)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_CE_APPLY_SETTINGS, OnApplySettings)
ON_COMMAND(ID_SELECT_CARD, SelectDevice)
ON_COMMAND(ID_PROFILE_SETTING, OnProfileSetting)
END_MESSAGE_MAP()
