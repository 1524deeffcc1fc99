// RavlanCE on a CE device in the test process, on the manual clock: start-up with the device
// selection (one adapter chosen by itself, several listed by model and address, the fifth one
// refused), the slot filled from the binding and the private read, the stored parameters read,
// the wireless service let go, the tabs, the apply message, Winsock missing, the About box.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "about_dlg.h"
#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "ce_adapter_slot.h"
#include "ce_computer.h"
#include "ce_main_frame.h"
#include "ce_pages.h"
#include "control_set_form_view.h"
#include "kestrin_ids.h"
#include "ravlance_app.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"
#include "testing/settle.h"
#include "win32/debug_output.h"
#include "win32/tests/thread_helpers.h"
#include "win32/utf.h"
#include "win32/window_table.h"
#include "wzc_control.h"

namespace {

using namespace std::chrono_literals;

// Describes one adapter as scenario JSON, with the MAC and device name derived from n: Maker(2)
// gives 00:0A:1B:20:A2:B2 and AXCE2. Text in `more` is placed before the closing brace and so has
// to start with a comma.
std::string Maker(int n, const char* model = "AX10", const std::string& more = "") {
    char mac[18];
    // The result fits the 18 bytes while n is at most 15; from 16 on the fourth byte would print
    // as three digits and the end would be lost.
    std::snprintf(mac, sizeof mac, "00:0A:1B:%02X:%02X:%02X", 0x10 * n, 0xA0 + n, 0xB0 + n);
    return R"({"model": ")" + std::string(model) + R"(", "mac": ")" + mac +
           R"(", "deviceName": "AXCE)" + std::to_string(n) + "\"" + more + "}";
}
// An adapter of another maker, used to show that the selection list leaves such devices out.
const std::string kForeign =
    R"({"model": "foreign", "mac": "00:40:96:11:22:33", "deviceName": "WLAN1"})";

// Runs the program on its own thread and drives it from the test's through messages, control input
// and the manual clock. Start leaves it in the device selection; NextEnumeration fills the list,
// and View() turns non-null once a choice or a cancel has let start-up finish.
class RavlanCeShellTest : public CeComputer {
  protected:
    void SetUp() override {
        hook =
            std::make_unique<afx::MessageBoxHookScope>([this](const afx::MessageBoxRequest& box) {
                // Called on the program's thread while the test may be reading the list, so both
                // sides take the lock.
                std::lock_guard lock(boxesMutex);
                boxes.push_back(box.caption + ": " + box.text);
                return IDOK;
            });
        module = win32::RegisterResourceBundle(RavlanCeResources());
        AfxSetResourceHandle(module);
        win32::ClearDebugOutput();
    }
    void TearDown() override {
        // Ends the program's thread before the hook and the resources it relies on are taken away.
        Stop();
        hook.reset();
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        CeComputer::TearDown();
    }

    // Boots the device and starts the program; start-up stops in the device selection.
    void Start(const std::string& scenario) {
        Boot(scenario);
        thread = win32::testing::StartThread(
            [this] {
                CRavlanCEApp app;
                // Published for the test thread only while `app` is alive on this stack; the store
                // of null comes before its destructor.
                application.store(&app);
                AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
                application.store(nullptr);
            },
            0, &threadId);
        // Waits for either outcome, the dialog or an early exit, so a failed start-up is noticed
        // without running into the limit.
        Settle([this] { return DeviceDialog() != nullptr || Ended(); });
    }
    // The program's window once start-up has shown it.
    CControlSetFormView* View() {
        CRavlanCEApp* app = application.load();
        CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
        // Null until the frame is visible, so a test can wait on View() for the end of start-up.
        if (main == nullptr || !IsWindowVisible(main->m_hWnd)) {
            return nullptr;
        }
        return dynamic_cast<CControlSetFormView*>(static_cast<CMainFrame*>(main)->GetActiveView());
    }
    HWND DeviceDialog() { return TopWindowTitled("Halvo Wireless Device Lists"); }
    std::vector<std::string> DeviceItems() {
        std::vector<std::string> texts;
        const HWND dialog = DeviceDialog();
        if (dialog != nullptr) {
            for (const auto& row :
                 afx::DescribeWindow(afx::FindControl(dialog, IDC_DEVICE_LIST)).items) {
                texts.push_back(row.empty() ? "" : row[0]);
            }
        }
        return texts;
    }
    // One enumeration of the device selection dialog (its timer), and what it set off.
    void NextEnumeration() {
        ASSERT_TRUE(clock->Advance(1000ms));
        // Nothing particular is awaited; the pause lets the program's thread work through what the
        // timer set off.
        Settle([] { return false; }, 20ms);
    }
    template <class Done>
    void Settle(Done done, std::chrono::nanoseconds limit = 30s) {
        // Returns at the limit even when `done` never held, so tests check the state again
        // afterwards.
        testing_support::Settle(clock.clock(), done, limit);
    }
    bool Ended() { return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
    void Stop() {
        if (thread == nullptr) {
            return;
        }
        // Start-up is held in this dialog while it is open, so it is cancelled before the main
        // window is asked to close.
        if (HWND dialog = DeviceDialog()) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            Settle([this] { return DeviceDialog() == nullptr; }, 5s);
        }
        if (CRavlanCEApp* app = application.load(); app != nullptr && app->m_pMainWnd != nullptr) {
            PostMessageA(app->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
        }
        // Advances the clock in 10 ms steps so timers can run while the program closes, and stops
        // as soon as the thread has ended or after 200 steps.
        for (int step = 0; step < 200 && !Ended(); ++step) {
            clock->Advance(10ms);
            Settle([this] { return Ended(); }, 5ms);
        }
        win32::testing::Join(thread);
        thread = nullptr;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard lock(boxesMutex);
        return boxes;
    }
    HWND TopWindowTitled(const std::string& title) {
        std::vector<HWND> windows;
        {
            // The window table is the application thread's to change while it runs.
            win32::WindowLock lock = win32::LockWindows();
            // Only the list is copied under the lock. Titles are read after its release, so the
            // lock is not held while the windows are queried.
            windows = win32::WindowsOfThread(threadId);
        }
        for (HWND window : windows) {
            if (win32::WindowTextOf(window) == title && IsWindowVisible(window)) {
                return window;
            }
        }
        return nullptr;
    }

    std::unique_ptr<afx::MessageBoxHookScope> hook;
    std::mutex boxesMutex;
    std::vector<std::string> boxes;
    HINSTANCE module = nullptr;
    std::string commandLine;
    // Written by the program's thread and read by the test's, hence atomic.
    std::atomic<CRavlanCEApp*> application{nullptr};
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};

// Follows one adapter from the scenario to its slot: the foreign one does not count, so the
// remaining one is the only candidate and needs no click. The values checked come from three
// sources: the binding, the private read and the stored parameters.
TEST_F(RavlanCeShellTest, OneAdapterIsChosenByItselfAboutASecondAfterStart) {
    Start(CeScenario({kForeign, Maker(1, "AX10", R"(, "parameters": {"OperationMode": "0",
        "Channel": "11", "ConnectionRate": "3", "RadioControl": "1", "FragThreshold": "512",
        "RTSThreshold": "1000"})")}));
    ASSERT_NE(DeviceDialog(), nullptr);
    EXPECT_EQ(View(), nullptr) << "the window shows after the selection";
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(DeviceDialog(), nullptr);
    EXPECT_EQ(view->CurrentDeviceIndex(), 0);

    // The slot: the binding record, the private read's MAC and the stored parameters.
    const CeAdapterSlot& slot = *CurrentCeSlot;
    EXPECT_EQ(CurrentCeSlot, &CeAdapterSlots[0]);
    EXPECT_EQ(slot.present, 1u);
    EXPECT_EQ(std::u16string(slot.deviceName), u"AXCE1");
    EXPECT_EQ(std::u16string(slot.deviceDescription), u"Halvo AX10 Wireless LAN Adapter");
    EXPECT_EQ(slot.adapterId, AdapterIdAX10);
    // The bytes Maker(1) formats: 0x10 * 1, 0xA0 + 1 and 0xB0 + 1 after the fixed 00:0A:1B.
    EXPECT_EQ(std::vector<BYTE>(slot.macAddress, slot.macAddress + 6),
              (std::vector<BYTE>{0x00, 0x0A, 0x1B, 0x10, 0xA1, 0xB1}));
    EXPECT_GT(std::strlen(slot.vendorDescription), 0u);
    // The scenario stores these as strings and the slot holds numbers: "11" becomes channel 11,
    // "3" rate index 3 and "512" a threshold of 512.
    EXPECT_EQ(slot.operationMode, 0);
    EXPECT_EQ(slot.channel, 11);
    EXPECT_EQ(slot.dataRateIndex, 3);
    EXPECT_EQ(slot.radioOff, 1);
    EXPECT_EQ(slot.fragThreshold, 512u);
    EXPECT_EQ(slot.rtsThreshold, 1000u);
    // The other slots keep their start-up values.
    EXPECT_EQ(CeAdapterSlots[1].desiredSsid.SsidLength, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CeAdapterSlots[1].desiredSsid.Ssid), 3),
              "ANY");
    EXPECT_EQ(CeAdapterSlots[1].dataRateIndex, 4);

    // The start-up sequence: Winsock, the wireless service let go, the four pages in order.
    EXPECT_TRUE(view->WinsockReady());
    EXPECT_NE(view->WzcModule(), nullptr);
    // Starts as TRUE so that the FALSE expected below can only have been written by the query.
    BOOL managed = TRUE;
    ASSERT_EQ(WzcQueryEnabled(u"AXCE1", &managed), 0u);
    EXPECT_EQ(managed, FALSE);
    const afx::ControlSnapshot tabs = afx::DescribeWindow(view->Tabs().m_hWnd);
    ASSERT_EQ(tabs.items.size(), 4u);
    EXPECT_EQ(tabs.items[0][0], "Status");
    EXPECT_EQ(tabs.items[1][0], "Config");
    EXPECT_EQ(tabs.items[2][0], "Site Survey");
    EXPECT_EQ(tabs.items[3][0], "Statistic");
    // The first tab added is the one whose page is shown; the others start hidden.
    EXPECT_TRUE(IsWindowVisible(view->StatusPage()->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(view->ConfigPage()->m_hWnd));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 0) << "the first selection applies nothing";
}

// With more than one candidate the dialog stays open, and each line shows the model and the last
// three MAC bytes, as in 10-a1-b1 for 00:0A:1B:10:A1:B1. A model without a known name is listed as
// "Unknow".
TEST_F(RavlanCeShellTest, SeveralAdaptersAreListedByModelAndAddressUntilOneIsClicked) {
    Start(CeScenario({Maker(1, "AX20"), kForeign, Maker(2, "AX10"), Maker(3, "11b")}));
    NextEnumeration();
    EXPECT_EQ(DeviceItems(),
              (std::vector<std::string>{"Kestrin AX20 USB Wireless LAN Adapter Addr:10-a1-b1",
                                        "Kestrin AX10 PCI Wireless LAN Adapter Addr:20-a2-b2",
                                        "Unknow Addr:30-a3-b3"}));
    NextEnumeration();
    EXPECT_EQ(DeviceItems().size(), 3u) << "rebuilt every second, not added to";
    // Index 1 is the second line of the list, AXCE2: the foreign adapter between the two takes up
    // no line.
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 1));
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->CurrentDeviceIndex(), 1);
    EXPECT_EQ(CurrentCeSlot, &CeAdapterSlots[1]);
    EXPECT_EQ(std::u16string(CurrentCeSlot->deviceName), u"AXCE2");
    EXPECT_EQ(CurrentCeSlot->adapterId, AdapterIdAX10);
    // The slot follows the position in the list, so slot 0 stays unused although only one adapter
    // was chosen.
    EXPECT_EQ(CeAdapterSlots[0].present, 0u);
}

TEST_F(RavlanCeShellTest, TheFifthAdapterHasNoSlotAndTheChoiceIsRefused) {
    std::vector<std::string> adapters;
    for (int n = 1; n <= 5; ++n) {
        // Odd numbers become AX10 and even ones AX20, giving five adapters in all, one more than
        // there are slots.
        adapters.push_back(Maker(n, n % 2 ? "AX10" : "AX20"));
    }
    Start(CeScenario(adapters));
    NextEnumeration();
    ASSERT_EQ(DeviceItems().size(), 5u);
    // Index 4 is the fifth line; slots exist for indexes 0 to 3.
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 4));
    Settle([this] { return View() != nullptr; });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Selection Card Error: Too many devices!"}));
    ASSERT_NE(View(), nullptr) << "the dialog ended with Cancel; start-up goes on";
    // -1 means no device was chosen. CurrentCeSlot still points at slot 0, so code reading through
    // it finds an absent adapter and not a null pointer.
    EXPECT_EQ(View()->CurrentDeviceIndex(), -1);
    EXPECT_EQ(CurrentCeSlot, &CeAdapterSlots[0]);
    EXPECT_EQ(CurrentCeSlot->present, 0u);
}

TEST_F(RavlanCeShellTest, WithoutAnAdapterTheListStaysEmptyAndClosingLeavesSlotZero) {
    Start(CeScenario({kForeign}));
    NextEnumeration();
    // A second enumeration shows that an empty list neither picks anything nor closes the dialog,
    // however often it is rebuilt.
    NextEnumeration();
    ASSERT_NE(DeviceDialog(), nullptr);
    EXPECT_TRUE(DeviceItems().empty());
    // Cancelling ends the selection but not the program: start-up continues to the main window
    // with no device.
    PostMessageA(DeviceDialog(), WM_COMMAND, IDCANCEL, 0);
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->CurrentDeviceIndex(), -1);
    EXPECT_EQ(CurrentCeSlot->deviceName[0], 0);
}

TEST_F(RavlanCeShellTest, WithoutWinsockStartUpSaysSoAndGoesOn) {
    // The scenario's file list names wzcsapi.dll alone, which leaves the device without its
    // Winsock DLL.
    Start(CeScenario({Maker(1)}, R"(, "files": [{"name": "wzcsapi.dll"}])"));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    // 10091 is Winsock's WSASYSNOTREADY, the error for a network subsystem that is not ready.
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"RavlanCE Error: Failed to load Window Socket Dll 10091"}));
    EXPECT_FALSE(View()->WinsockReady());
}

TEST_F(RavlanCeShellTest, ADisabledTabCannotBeChosenAndAChangeTellsBothPages) {
    Start(CeScenario({Maker(1)}));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    const HWND tabs = view->Tabs().m_hWnd;
    view->Tabs().EnableTab(2, FALSE);
    // Either outcome passes, a refused selection or one that did not stay; && reads the current
    // tab only if SelectItem reported success.
    EXPECT_FALSE(afx::SelectItem(tabs, 2) && view->Tabs().GetCurSel() == 2);
    Settle([] { return false; }, 5ms);
    // Read after the settle, because the tab control may put the old selection back only while
    // handling its messages.
    EXPECT_EQ(view->Tabs().GetCurSel(), 0);
    ASSERT_TRUE(afx::SelectItem(tabs, 1));
    Settle([] { return false; }, 5ms);
    EXPECT_EQ(view->Tabs().GetCurSel(), 1);
    // The change from tab 0 to tab 1 has to reach both pages: the old one hidden, the new one
    // shown.
    EXPECT_FALSE(IsWindowVisible(view->StatusPage()->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(view->ConfigPage()->m_hWnd));
}

// Four value pairs are posted and two of them run the apply. The total starts from zero, since the
// first device selection applies nothing, so 2 counts these messages alone; which two they were is
// not checked.
TEST_F(RavlanCeShellTest, TheApplyMessageRunsTheConfigPagesApplyOnlyForItsValues) {
    Start(CeScenario({Maker(1)}));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    for (auto [wParam, lParam] :
         {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 1}, std::pair{0, 0}}) {
        // Posted messages keep their order and are handled on the view's thread; the settle below
        // lets all four through before the count is read.
        view->PostMessage(WM_CE_APPLY_SETTINGS, wParam, lParam);
    }
    Settle([] { return false; }, 10ms);
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 2);
}

TEST_F(RavlanCeShellTest, ChoosingAgainRereadsAndAppliesWhenNotAssociated) {
    // AXCE2 looks for a network that is not there, and no wireless service steers it to Lobby.
    Start(CeScenario({Maker(1), Maker(2, "AX20", R"(, "zeroConfig": false,
        "parameters": {"DesiredSSID": "Nowhere"})")}));
    NextEnumeration();
    // With two adapters nothing is chosen automatically, so even the first one takes a click.
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 0));
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    view->PostMessage(WM_COMMAND, ID_SELECT_CARD, 0);
    Settle([this] { return DeviceDialog() != nullptr; });
    // The reopened dialog fills its list on its timer, so a second must pass before there is a
    // line to click.
    NextEnumeration();
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 1));
    Settle([this] { return DeviceDialog() == nullptr; });
    Settle([] { return false; }, 10ms);
    EXPECT_EQ(view->CurrentDeviceIndex(), 1);
    EXPECT_EQ(std::u16string(CurrentCeSlot->deviceName), u"AXCE2");
    EXPECT_EQ(view->ConfigPage()->WepState(), 2);
    // The first selection ran no apply, so this single one belongs to the second choice.
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 1) << "AXCE2 is not associated";
}

TEST_F(RavlanCeShellTest, TheAboutBoxShowsTheUtilitysAndTheDriversVersions) {
    Start(CeScenario({Maker(1)}));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    // Posted because OnAppAbout stays in DoModal until the box closes; a sent message would block
    // this thread, which still has to read the box and close it.
    PostMessageA(application.load()->m_pMainWnd->m_hWnd, WM_COMMAND, ID_APP_ABOUT, 0);
    Settle([this] { return TopWindowTitled("About RavlanCE") != nullptr; });
    const HWND about = TopWindowTitled("About RavlanCE");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(about, IDC_ABOUT_VERSION)), "1.03");
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(about, IDC_ABOUT_DRIVER_VERSION)), "2.1.015");
    // The box is closed here because Stop cancels only the device dialog before it asks the main
    // window to close.
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    Settle([this] { return TopWindowTitled("About RavlanCE") == nullptr; });
}

}  // namespace
