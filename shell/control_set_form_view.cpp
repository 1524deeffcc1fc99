/*
 * Builds the tabbed view, keeps its device list and pages in step with the adapter slots, and
 * takes everything down in order. The plug monitor's thread calls in to fill the list, switch the
 * pages and post WM_ADAPTER_NOTIFY; OnAdapterNotify then acts on the user-interface thread.
 * CurrentSlot names the adapter the pages show, and a click in the device list changes it. Slot
 * fields are read under SlotLock, while the list's count and slot numbers are atomics because both
 * threads use them. Controls, pages and supervisor must exist before the monitor starts, and the
 * monitor must end before they go.
 */
#include "control_set_form_view.h"

#include "adapter_slot.h"
#include "adapter_slots.h"
#include "config_page.h"
#include "control_set_app.h"
#include "ferrox.h"
#include "main_frame.h"
#include "plug_thread.h"
#include "ravlan_ids.h"
#include "signal_page.h"
#include "site_survey_page.h"
#include "statistic_page.h"
#include "status_page.h"
#include "tab_pages.h"
#include "thread_wait.h"
#include "zero_config_system.h"

IMPLEMENT_DYNCREATE(CControlSetFormView, CFormView)

namespace {

// What the tray program's icon shows for the current adapter (WM_USER + 1, lParam).
constexpr UINT kSkyletLinkMessage = WM_USER + 1;
constexpr LPARAM kSkyletAssociated = 0x9A;
constexpr LPARAM kSkyletNotAssociated = 0x9B;
constexpr COLORREF kMaskWhite = 0xFFFFFF;

}  // namespace

CControlSetFormView::CControlSetFormView() : CFormView(IDD) {
    InitializeAdapterSlots();
    for (std::atomic<int>& index : deviceSlotIndex) {
        index.store(0);
    }
    firstUpdate = TRUE;
}

CControlSetFormView::~CControlSetFormView() = default;

// CFormView's OnInitialUpdate triggers this exchange. Until then the three controls have no
// window, which is why OnSize tests them.
void CControlSetFormView::DoDataExchange(CDataExchange* exchange) {
    CFormView::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_DEVICE_GROUP, deviceGroup);
    DDX_Control(exchange, IDC_DEVICE_LIST, deviceList);
    DDX_Control(exchange, IDC_PAGE_TABS, tabs);
}

void CControlSetFormView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    // A single-document template reuses its view, so File New can bring control here again. The
    // pages, image lists and monitor thread must be made only once; later calls just reload what
    // is shown.
    if (!firstUpdate) {
        RefreshFromCurrentSlot();
        return;
    }
    mainWindow = AfxGetMainWnd() != nullptr ? AfxGetMainWnd() : GetParentFrame();
    CreatePages();
    CreateImageLists();
    CRect client;
    GetClientRect(&client);
    // Size messages that came before the pages existed could not place them, so the layout is run
    // once by hand with the present client size.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (frame != nullptr) {
        // Made before the monitor starts, because AfterSlotOpened reads this pointer on the
        // monitor's thread without a lock.
        supervisor = std::make_unique<ZeroConfigSupervisor>(frame->ZeroConfig(), *this, *this,
                                                            ZeroConfigSystemOf(RavlanOsInfo()));
    }
    StartPlugMonitor();
    firstUpdate = FALSE;
}

void CControlSetFormView::CreatePages() {
    statusPage = new CStatusPage;
    configPage = new CConfigPage;
    siteSurveyPage = new CSiteSurveyPage;
    statisticPage = new CStatisticPage;
    signalPage = new CSignalPage;
    siteSurveyPage->SetConfigPage(configPage);
    statisticPage->SetSignalPage(signalPage);
    const struct {
        const char* title;
        CPageDialog* page;
    } pages[PageCount] = {{"Status", statusPage},
                          {"Config", configPage},
                          {"Site Survey", siteSurveyPage},
                          {"Statistic", statisticPage},
                          {"Signal", signalPage}};
    configPage->SetNeighbours(this);
    // The order of the table gives the tab indexes: Status is 0 and Signal is 4. EnableRadioTabs
    // relies on these positions. Each page gets its window before it is added to the tab control.
    for (const auto& entry : pages) {
        entry.page->CreatePage(this, &tabs);
        tabs.AddPage(entry.title, entry.page);
    }
    tabs.EnableAllTabs(true);
    tabs.SelectTab(0);
}

void CControlSetFormView::CreateImageLists() {
    // One-click activation also turns on hot tracking, and OnDeviceListClick finds the clicked
    // item by asking for the hot one.
    deviceList.SetExtendedStyle(LVS_EX_ONECLICKACTIVATE);
    CBitmap large;
    CBitmap small;
    largeImages.Create(32, 32, ILC_COLOR8 | ILC_MASK, 1, 1);
    if (large.LoadBitmap(IDB_DEVICES_LARGE)) {
        // White pixels become the transparent part of each image. AddDeviceItem uses image 1, the
        // second in the list.
        largeImages.Add(&large, kMaskWhite);
    }
    smallImages.Create(16, 16, ILC_COLOR8 | ILC_MASK, 1, 1);
    if (small.LoadBitmap(IDB_DEVICES_SMALL)) {
        smallImages.Add(&small, kMaskWhite);
    }
    deviceList.SetImageList(&largeImages, LVSIL_NORMAL);
    deviceList.SetImageList(&smallImages, LVSIL_SMALL);
    deviceList.DeleteAllItems();
}

void CControlSetFormView::StartPlugMonitor() {
    // Created suspended so that auto-delete is off and the view is set before the thread runs.
    // With auto-delete on, the object could be gone, and its handle closed, by the time
    // StopPlugMonitor waits on it.
    plugThread = static_cast<CPlugThread*>(
        AfxBeginThread(RUNTIME_CLASS(CPlugThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (plugThread == nullptr) {
        return;
    }
    plugThread->m_bAutoDelete = FALSE;
    plugThread->SetView(this);
    plugThread->ResumeThread();
}

void CControlSetFormView::OnSize(UINT type, int cx, int cy) {
    CFormView::OnSize(type, cx, cy);
    if (deviceGroup.m_hWnd == nullptr || deviceList.m_hWnd == nullptr || tabs.m_hWnd == nullptr) {
        return;  // before data exchange attached the controls
    }
    // The device column has a fixed width and the tabs take the rest. A client area of 535 x 343
    // gives a group of 95 x 333, a list of 85 x 313 and tabs of 435 x 340.
    deviceGroup.MoveWindow(3, 5, 95, cy - 10);
    deviceList.MoveWindow(8, 20, 85, cy - 30);
    tabs.MoveWindow(100, 1, cx - 100, cy - 3);
    CRect pageRect;
    tabs.GetClientRect(&pageRect);
    // Leaves room for the tab titles above and a 2-pixel margin on the other sides: a tab client
    // area of 435 x 340 gives pages of 431 x 313.
    pageRect.left += 2;
    pageRect.top += 25;
    pageRect.right -= 2;
    pageRect.bottom -= 2;
    for (int index = 0; index < tabs.GetItemCount(); ++index) {
        if (CWnd* page = tabs.PageAt(index); page != nullptr && page->m_hWnd != nullptr) {
            page->MoveWindow(&pageRect);
        }
    }
}

void CControlSetFormView::OnDestroy() {
    // The order matters. The monitor goes first, since it uses the slots and pages; closing the
    // slots still takes their locks, so the locks are deleted after that.
    StopPlugMonitor();
    CloseOpenSlots();
    DestroyPages();
    DeleteAdapterSlotLocks();
    CFormView::OnDestroy();
}

void CControlSetFormView::StopPlugMonitor() {
    if (plugThread == nullptr) {
        return;
    }
    plugThread->RequestStop();
    // The monitor may be changing the device list (a message sent to this thread) right now.
    WaitForThreadAnsweringSends(plugThread->m_hThread);
    delete plugThread;
    plugThread = nullptr;
}

void CControlSetFormView::CloseOpenSlots() {
    for (AdapterSlot& slot : AdapterSlots) {
        CWinThread* poll = nullptr;
        LONG handle = -1;
        {
            // The thread and handle are copied out and the lock released before the wait below.
            // Waiting with the lock held would deadlock against a poll thread that needs it to
            // finish.
            SlotLock lock(slot);
            if (slot.state.open == 0) {
                continue;
            }
            ClearSlotOpenFlag(slot);
            poll = slot.pollThread;
            handle = slot.state.handle;
        }
        if (poll != nullptr) {
            WaitForThreadAnsweringSends(poll->m_hThread);
            delete poll;
        }
        // Both -1 and 0 count as no adapter handle. The close comes after the poll thread has
        // ended, so that thread cannot be using the handle.
        if (handle != -1 && handle != 0) {
            W32N_CloseAdapter(handle);
        }
        SlotLock lock(slot);
        slot.pollThread = nullptr;
        slot.state.handle = -1;
    }
}

// The shared helper also nulls the five pointers, so the null tests in the other methods turn
// later calls into no-ops.
void CControlSetFormView::DestroyPages() {
    ::DestroyPages(statusPage, configPage, siteSurveyPage, statisticPage, signalPage);
}

void CControlSetFormView::RefreshFromCurrentSlot() {
    if (configPage != nullptr) {
        configPage->ReloadFromSlot();
    }
    if (siteSurveyPage != nullptr) {
        siteSurveyPage->RefreshList();
    }
}

LRESULT CControlSetFormView::OnAdapterNotify(WPARAM wParam, LPARAM lParam) {
    // lParam picks the kind of request, and wParam refines it except for kind 3, which ignores it.
    // For example, wParam 5 with lParam 0 selects the Status tab, after a refresh if a slot is
    // open. Pairs not listed do nothing.
    if (lParam == 3) {
        ForwardLinkStateToSkylet();
    } else if (lParam == 0 && wParam == 0) {
        if (configPage != nullptr) {
            configPage->ReloadFromSlot();
        }
    } else if (lParam == 0 && wParam == 5) {
        if (OpenSlotCount.load() != 0) {
            RefreshFromCurrentSlot();
        }
        tabs.SelectTabByText("Status");
    } else if (lParam == 0 && wParam == 6) {
        RefreshFromCurrentSlot();
    } else if (lParam == 1 && wParam == 0) {
        if (configPage != nullptr) {
            configPage->TakeDesiredModeAndApply();
        }
    } else if (lParam == 2 && wParam == 0) {
        if (OpenSlotCount.load() == 0) {  // not when an adapter has been opened since
            CloseTheUtility();
        }
    }
    return 0;
}

void CControlSetFormView::ForwardLinkStateToSkylet() {
    CString title;
    title.LoadString(IDS_SKYLET_TITLE);
    const HWND skylet = FindWindowA(nullptr, title);
    if (skylet == nullptr) {
        return;  // no tray program: the notification is dropped
    }
    // Stays 0 when there is no current slot, so the tray program is then told "not associated".
    // The value is copied under the lock and posted after its release.
    ULONG associated = 0;
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        SlotLock lock(*slot);
        associated = slot->state.associated;
    }
    PostMessageA(skylet, kSkyletLinkMessage, 1,
                 associated != 0 ? kSkyletAssociated : kSkyletNotAssociated);
}

// The last adapter has gone. The close message is posted, not sent: the frame destroys this
// view when it runs it, which must not happen beneath this handler.
void CControlSetFormView::CloseTheUtility() {
    CString title;
    title.LoadString(IDS_APP_TITLE);
    // The search by title serves only when the view has no main window of its own to name.
    HWND target = FindWindowA(nullptr, title);
    if (mainWindow != nullptr && mainWindow->m_hWnd != nullptr) {
        // A foreign window with the same title is not ours to close.
        target = mainWindow->m_hWnd;
    }
    if (target != nullptr) {
        PostMessageA(target, CloseExitRavlanMessage, 0, 0);
    }
}

void CControlSetFormView::OnDeviceListClick(NMHDR*, LRESULT* result) {
    *result = 0;
    const int item = deviceList.GetHotItem();
    if (item < 0 || item >= DeviceItemCount()) {
        return;  // outside every item
    }
    const int index = DeviceSlotIndex(item);
    AdapterSlot* chosen = nullptr;
    // A slot number outside the array falls back to the first open slot. If none is open,
    // CurrentSlot keeps its value and the pages are merely refreshed.
    if (index >= 0 && index < AdapterSlotCount) {
        chosen = &AdapterSlots[index];
    } else {
        for (AdapterSlot& slot : AdapterSlots) {
            SlotLock lock(slot);
            if (slot.state.open != 0) {
                chosen = &slot;
                break;
            }
        }
    }
    if (chosen != nullptr) {
        CurrentSlot.store(chosen);
    }
    RefreshFromCurrentSlot();
}

void CControlSetFormView::EndOfPlugPass() {
    // The exchange consumes the flag, so one closing gives at most one request. In a swap the open
    // count goes 1, 0, 1 within the pass: the flag is cleared and nothing is posted.
    if (lastSlotClosed.exchange(false) && OpenSlotCount.load() == 0 && m_hWnd != nullptr) {
        ::PostMessageA(m_hWnd, WM_ADAPTER_NOTIFY, 0, 2);
    }
}

ULONG CControlSetFormView::PlugPasses() const {
    return plugThread != nullptr ? plugThread->Passes() : 0;
}

int CControlSetFormView::DeviceSlotIndex(int item) const {
    // The 4 is the length of deviceSlotIndex. Testing the count as well keeps numbers left from an
    // earlier list from being returned.
    if (item < 0 || item >= 4 || item >= deviceItemCount.load()) {
        return -1;
    }
    return deviceSlotIndex[item].load();
}

void CControlSetFormView::ClearDeviceList() {
    // The count drops before the items go, so a click handled in between is ignored instead of
    // using an old slot number.
    deviceItemCount.store(0);
    if (deviceList.m_hWnd != nullptr) {
        deviceList.DeleteAllItems();
    }
}

void CControlSetFormView::AddDeviceItem(int item, const std::string& text, int slotNumber) {
    if (item < 0 || item >= 4) {
        return;
    }
    // The slot number is stored before the count is raised, so a reader that sees the item also
    // sees its number. Items should be added in rising order, because the count becomes item + 1
    // whatever was there before.
    deviceSlotIndex[item].store(slotNumber);
    if (deviceList.m_hWnd != nullptr) {
        deviceList.InsertItem(item, text.c_str(), 1);
    }
    deviceItemCount.store(item + 1);
}

void CControlSetFormView::EnablePages(bool enable) {
    tabs.EnableAllTabs(enable);
    // The Config page is left out: its tab is switched with the others, but it gets no SetRefresh
    // call.
    CPageDialog* refreshing[] = {statusPage, siteSurveyPage, statisticPage, signalPage};
    for (CPageDialog* page : refreshing) {
        if (page != nullptr) {
            page->SetRefresh(enable ? TRUE : FALSE);
        }
    }
}

void CControlSetFormView::PostAdapterNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam == 0 && lParam == 2) {
        // The last slot closed, but the same pass may bind the adapter that replaced it: the
        // close waits for the end of the pass.
        lastSlotClosed.store(true);
        return;
    }
    // Posting lets the monitor go on without waiting for the user-interface thread to handle the
    // request.
    if (m_hWnd != nullptr) {
        ::PostMessageA(m_hWnd, WM_ADAPTER_NOTIFY, wParam, lParam);
    }
}

// The supervisor is null when the parent frame was not a CMainFrame; opening a slot then has no
// zero-configuration step.
void CControlSetFormView::AfterSlotOpened(AdapterSlot& slot) {
    if (supervisor != nullptr) {
        supervisor->AfterSlotOpened(slot);
    }
}

void CControlSetFormView::SetWzcAvailable(BOOL available) {
    if (configPage != nullptr) {
        configPage->SetWzcAvailable(available);
    }
}

void CControlSetFormView::EnableZeroConfigButtons(bool enable) {
    if (siteSurveyPage != nullptr) {
        siteSurveyPage->EnableZeroConfigButtons(enable);
    }
    if (statisticPage != nullptr) {
        statisticPage->EnableZeroConfigButtons(enable);
    }
}

void CControlSetFormView::ShowMessage(const std::string& text) {
    CString title;
    title.LoadString(IDS_APP_TITLE);
    // The box blocks the calling thread until it is dismissed, so a monitor pass that shows one
    // pauses there.
    const HWND owner = mainWindow != nullptr ? mainWindow->m_hWnd : nullptr;
    ::MessageBoxA(owner, text.c_str(), title, MB_OK | MB_ICONERROR);
}

void CControlSetFormView::EnableRadioTabs(bool enable) {
    // These are positions in the CreatePages table; moving a page there means changing them here.
    constexpr int kRadioTabs[] = {2, 3, 4};  // Site Survey, Statistic, Signal
    for (int index : kRadioTabs) {
        tabs.EnableTab(index, enable);
    }
}

void CControlSetFormView::EnableJoinNetwork(bool enable) {
    if (siteSurveyPage != nullptr && siteSurveyPage->m_hWnd != nullptr) {
        if (CWnd* join = siteSurveyPage->GetDlgItem(IDOK); join != nullptr) {
            join->EnableWindow(enable);
        }
    }
}

NDIS_802_11_SSID CControlSetFormView::RememberedSsid() {
    // Without a Status page the result is a zeroed SSID, whose length is 0.
    return statusPage != nullptr ? statusPage->LastSsid() : NDIS_802_11_SSID{};
}

void CControlSetFormView::RememberSsid(const NDIS_802_11_SSID& ssid) {
    if (statusPage != nullptr) {
        statusPage->RememberSsid(ssid);
    }
}

void CControlSetFormView::EnableProfileCommand(bool enable) {
    if (mainWindow == nullptr || mainWindow->m_hWnd == nullptr) {
        return;
    }
    // The menu bar is redrawn by hand because changing an item's state does not repaint the bar.
    if (HMENU menu = ::GetMenu(mainWindow->m_hWnd); menu != nullptr) {
        ::EnableMenuItem(menu, ID_PROFILE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
        ::DrawMenuBar(mainWindow->m_hWnd);
    }
}

BEGIN_MESSAGE_MAP(CControlSetFormView, CFormView)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_ADAPTER_NOTIFY, OnAdapterNotify)
ON_NOTIFY(NM_CLICK, IDC_DEVICE_LIST, OnDeviceListClick)
END_MESSAGE_MAP()
