// The utility on a simulated computer in the test process, on the manual clock: start-up and
// the single-instance handshake, the plug monitor's passes (adapters arriving, leaving, coming
// back and swapped, a fifth one without a slot), the device list choosing the current slot, the
// pages switched off without an adapter, the utility closing itself, the
// link state forwarded to the tray program, power resume, the missing zero-configuration
// library, and stopping while the monitor is changing the device list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapter_slot.h"
#include "afx/controls/automation.h"
#include "afx/controls/control_messages.h"
#include "afx/controls/message_box.h"
#include "afx/menu_input.h"
#include "control_set_app.h"
#include "control_set_form_view.h"
#include "in_process_computer.h"
#include "main_frame.h"
#include "profile_store.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"
#include "status_page.h"
#include "testing/settle.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window_table.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kLobbyMac = "00:0A:1B:00:00:01";
constexpr const char* kSecondMac = "00:0A:1B:00:00:02";
constexpr const char* kThirdMac = "00:0A:1B:00:00:03";
constexpr const char* kFourthMac = "00:0A:1B:00:00:04";
constexpr const char* kFifthMac = "00:0A:1B:00:00:05";
constexpr const char* kDescription = "Halvo AX10 Wireless LAN Adapter";

// The slot's MAC address in the scenario's notation.
std::string MacOf(const AdapterSlotState& slot) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", slot.macAddress[0],
                  slot.macAddress[1], slot.macAddress[2], slot.macAddress[3], slot.macAddress[4],
                  slot.macAddress[5]);
    return text;
}

std::string Adapter(const char* mac, bool plugged = true, const char* model = "AX10") {
    return std::string(R"({"model": ")") + model + R"(", "mac": ")" + mac + R"(", "plugged": )" +
           (plugged ? "true" : "false") + "}";
}

// XP SP2 with the Lobby network and the given adapters. Its clock ticks every millisecond (as
// when a program has asked for a fine timer), so a plug-monitor pass takes 202 ms and the tests
// step through it a millisecond at a time; `os` replaces that.
std::string Scenario(
    const std::vector<std::string>& adapters, const std::string& extra = "",
    const std::string& os = R"({"name": "xp", "servicePack": 2, "timeIncrement": 10000})") {
    std::string list;
    for (const std::string& adapter : adapters) {
        list += (list.empty() ? "" : ", ") + adapter;
    }
    return R"({"os": )" + os + R"(, "adapters": [)" + list +
           R"(], "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}])" +
           extra + "}";
}

class RavlanShellTest : public InProcessComputer {
  protected:
    void SetUp() override {
        // Boxes are answered at once and remembered; a box on the plug monitor's thread would
        // otherwise hold its passes.
        hook =
            std::make_unique<afx::MessageBoxHookScope>([this](const afx::MessageBoxRequest& box) {
                std::lock_guard lock(boxesMutex);
                boxes.push_back(box.text);
                return IDOK;
            });
    }
    void TearDown() override {
        Stop();
        hook.reset();
        if (module != nullptr) {
            AfxSetResourceHandle(nullptr);
            win32::UnregisterResourceBundle(module);
        }
        InProcessComputer::TearDown();
    }

    // Boots the computer and runs the utility on a user-interface thread until it is idle.
    void Start(const std::string& scenario) {
        Boot(scenario);
        StartApp();
    }
    void StartApp() {
        if (module == nullptr) {
            module = win32::RegisterResourceBundle(RavlanResources());
            AfxSetResourceHandle(module);
        }
        thread = win32::testing::StartThread([this] {
            CControlSetApp app;
            application.store(&app);
            exitCode = AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
            application.store(nullptr);
        });
        // Start-up asks the computer (in real time) before the window exists.
        Settle([this] { return Ended() || MainFrame() != nullptr; });
        frame = MainFrame();
        if (frame != nullptr) {
            view = dynamic_cast<CControlSetFormView*>(
                static_cast<CMainFrame*>(application.load()->m_pMainWnd)->GetActiveView());
        }
    }
    HWND MainFrame() {
        CControlSetApp* app = application.load();
        CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
        return main != nullptr && IsWindowVisible(main->m_hWnd) ? main->m_hWnd : nullptr;
    }
    // Requests to the computer take real time while the clock stands: waits (bounded) until
    // `done` holds.
    template <class Done>
    void Settle(Done done, std::chrono::nanoseconds limit = 30s) {
        testing_support::Settle(clock.clock(), done, limit);
    }
    // Ends the utility (if it still runs) and waits for its thread.
    void Stop() {
        if (thread == nullptr) {
            return;
        }
        if (frame != nullptr && IsWindow(frame)) {
            PostMessageA(frame, WM_CLOSE, 0, 0);
        }
        for (int step = 0; step < 1000 && !Ended(); ++step) {
            clock->Advance(1ms);
            Settle([this] { return Ended(); }, 5ms);
        }
        win32::testing::Join(thread);
        thread = nullptr;
    }
    // The view waits for its workers as it goes, and they wake on the clock.
    void RunUntilEnded() {
        for (int step = 0; step < 1000 && !Ended(); ++step) {
            Settle([this] { return Ended(); }, 5ms);
            clock->Advance(1ms);
        }
        Settle([this] { return Ended(); });
    }
    bool Ended() { return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

    // Moves the clock, then lets the requests it set off finish.
    void AdvanceBy(std::chrono::nanoseconds duration) {
        for (auto step = 0ms; step < duration; step += 10ms) {
            ASSERT_TRUE(clock->Advance(std::min<std::chrono::nanoseconds>(10ms, duration - step)));
            Settle([] { return false; }, 2ms);
        }
    }
    // Runs the clock until the plug monitor has finished one more pass (200 sleeps of 1 ms and
    // one of 2 ms, then the pass's requests, which take real time).
    void NextPass() {
        const ULONG before = view->PlugPasses();
        for (int step = 0; step < 400 && view->PlugPasses() == before; ++step) {
            ASSERT_TRUE(clock->Advance(1ms));
            Settle([&] { return view->PlugPasses() != before; }, 3ms);
        }
        Settle([&] { return view->PlugPasses() != before; });
        ASSERT_NE(view->PlugPasses(), before);
    }
    // Runs the clock, 1 ms at a time, until `done` holds or the utility has ended, for at most
    // two passes; reads nothing of the view.
    template <class Done>
    void PassUntil(Done done) {
        for (int step = 0; step < 500 && !done() && !Ended(); ++step) {
            ASSERT_TRUE(clock->Advance(1ms));
            Settle([&] { return done() || Ended(); }, 3ms);
        }
        Settle([&] { return done() || Ended(); });
    }
    void Plug(const char* mac) {
        ASSERT_TRUE(computer->Plug(mac).ok);
        ASSERT_TRUE(clock->RunUntilIdle());
    }
    void Unplug(const char* mac) {
        ASSERT_TRUE(computer->Unplug(mac).ok);
        ASSERT_TRUE(clock->RunUntilIdle());
    }

    std::vector<std::string> DeviceItems() {
        std::vector<std::string> texts;
        for (const auto& row : afx::DescribeWindow(view->DeviceList().m_hWnd).items) {
            texts.push_back(row.empty() ? "" : row[0]);
        }
        return texts;
    }
    std::vector<bool> TabsEnabled() {
        std::vector<bool> enabled;
        for (int tab = 0; tab < CControlSetFormView::PageCount; ++tab) {
            enabled.push_back(view->Tabs().IsTabEnabled(tab));
        }
        return enabled;
    }
    AdapterSlotState Slot(int number) { return AdapterSlots[number].Copy(); }
    std::string StatusRow(int row) {
        const HWND page = view->StatusPage()->m_hWnd;
        const auto rows = afx::DescribeWindow(afx::FindControl(page, IDC_STATUS_LIST)).items;
        return row < static_cast<int>(rows.size()) ? rows[row].back() : "<no row>";
    }

    std::unique_ptr<afx::MessageBoxHookScope> hook;
    std::mutex boxesMutex;
    std::vector<std::string> boxes;
    HINSTANCE module = nullptr;
    std::string commandLine;
    std::atomic<CControlSetApp*> application{nullptr};
    HANDLE thread = nullptr;
    HWND frame = nullptr;
    CControlSetFormView* view = nullptr;
    int exitCode = -1;
};

const std::vector<bool> kAllTabs(5, true);
const std::vector<bool> kNoTabs(5, false);

TEST_F(RavlanShellTest, OneAdapterIsListedOpenedAndItsLinkShownOnTheStatusPage) {
    Start(Scenario({Adapter(kLobbyMac)}));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(win32::WindowTextOf(frame), "Halvo Ravlan");
    EXPECT_EQ(
        static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)) & (WS_THICKFRAME | WS_MAXIMIZEBOX),
        0u);
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, CMainFrame::FixedWidth);

    NextPass();  // the first pass does not wait
    EXPECT_EQ(DeviceItems(), std::vector<std::string>{std::string(kDescription) + " #0"});
    EXPECT_EQ(Slot(0).open, 1u);
    EXPECT_EQ(OpenSlotCount.load(), 1);
    EXPECT_EQ(view->DeviceSlotIndex(0), 0);
    EXPECT_EQ(TabsEnabled(), kAllTabs);

    AdvanceBy(1500ms);  // association, a poll cycle and the page's timer
    EXPECT_EQ(StatusRow(0), "Associated with Lobby");
    EXPECT_TRUE(Slot(0).associated);
    EXPECT_FALSE(Ended());
}

TEST_F(RavlanShellTest, OnAStockClockAPassAndAPollCycleLastTwoHundredTicks) {
    // XP's own 15.625 ms tick: 200 sleeps of 1 ms and one of 2 ms take 201 ticks, 3141 ms; the
    // poll thread's 200 sleeps 3125 ms.
    Start(Scenario({Adapter(kLobbyMac)}, "", R"({"name": "xp", "servicePack": 2})"));
    NextPass();
    ASSERT_EQ(Slot(0).open, 1u);
    const ULONG passes = view->PlugPasses();

    AdvanceBy(3100ms);
    EXPECT_EQ(view->PlugPasses(), passes);
    EXPECT_EQ(Slot(0).pollCycles, 0u);
    EXPECT_EQ(StatusRow(0), "Disconnect") << "no poll cycle yet";

    NextPass();  // within the next 41 ms
    EXPECT_EQ(view->PlugPasses(), passes + 1);
    AdvanceBy(1000ms);  // the first poll cycle (3125 ms after the open) and the page's timer
    EXPECT_EQ(Slot(0).pollCycles, 1u);
    EXPECT_EQ(StatusRow(0), "Associated with Lobby");
}

TEST_F(RavlanShellTest, AdaptersArrivingLeavingAndComingBackKeepTheirSlots) {
    Start(Scenario({Adapter(kLobbyMac), Adapter(kSecondMac, false)}));
    NextPass();
    ASSERT_EQ(Slot(0).open, 1u);

    Plug(kSecondMac);
    NextPass();
    EXPECT_EQ(DeviceItems(), (std::vector<std::string>{std::string(kDescription) + " #0",
                                                       std::string(kDescription) + " #1"}));
    EXPECT_EQ(Slot(1).open, 1u);
    EXPECT_EQ(OpenSlotCount.load(), 2);
    {
        SlotLock lock(AdapterSlots[1]);
        AdapterSlots[1].state.desired.desiredPowerMode = 2;  // what the user chose meanwhile
        AdapterSlots[1].state.desired.defaultKeyIndex = 3;
    }

    Unplug(kSecondMac);
    NextPass();
    EXPECT_EQ(Slot(1).open, 0u);
    EXPECT_EQ(Slot(1).handle, -1);
    EXPECT_EQ(DeviceItems(), std::vector<std::string>{std::string(kDescription) + " #0"});
    EXPECT_EQ(OpenSlotCount.load(), 1);

    Plug(kSecondMac);
    NextPass();
    EXPECT_EQ(Slot(1).open, 1u) << "the same slot again";
    EXPECT_EQ(Slot(2).open, 0u);
    EXPECT_EQ(Slot(1).desired.desiredPowerMode, 2);
    EXPECT_EQ(Slot(1).desired.defaultKeyIndex, 3);
    EXPECT_FALSE(Ended());
}

TEST_F(RavlanShellTest, RemovingTheLastAdapterClosesTheUtility) {
    Start(Scenario({Adapter(kLobbyMac)}));
    NextPass();
    ASSERT_EQ(Slot(0).open, 1u);
    Unplug(kLobbyMac);
    // The pass that finds the adapter gone closes the utility, view and all: wait on the slot.
    PassUntil([this] { return Slot(0).open == 0; });
    RunUntilEnded();
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(FindWindowA(nullptr, "Halvo Ravlan"), nullptr);
}

TEST_F(RavlanShellTest, WithoutAdaptersThePagesAreOffAndTheUtilityKeepsRunning) {
    Start(Scenario({Adapter(kLobbyMac, false)}));
    EXPECT_EQ(TabsEnabled(), kAllTabs);  // enabled on creation
    NextPass();
    EXPECT_EQ(TabsEnabled(), kNoTabs);
    // What the automation and the text view read says so too.
    const std::vector<bool> off = afx::DescribeWindow(view->Tabs().m_hWnd).itemEnabled;
    EXPECT_TRUE(!off.empty() && std::none_of(off.begin(), off.end(), [](bool on) { return on; }))
        << off.size();
    EXPECT_FALSE(view->StatusPage()->Refresh());
    // A person's choice of a disabled tab is undone.
    ASSERT_TRUE(afx::SelectItem(view->Tabs().m_hWnd, 2));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(view->Tabs().GetCurSel(), 0);
    EXPECT_TRUE(IsWindowVisible(view->StatusPage()->m_hWnd));
    AdvanceBy(3s);
    EXPECT_FALSE(Ended());

    Plug(kLobbyMac);
    NextPass();
    EXPECT_EQ(TabsEnabled(), kAllTabs);
    EXPECT_TRUE(view->StatusPage()->Refresh());
    ASSERT_TRUE(afx::SelectItem(view->Tabs().m_hWnd, 2));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(view->Tabs().GetCurSel(), 2);
    EXPECT_FALSE(IsWindowVisible(view->StatusPage()->m_hWnd));
}

TEST_F(RavlanShellTest, TheTrayProgramHearsTheLinkStateOncePerPass) {
    Boot(Scenario({Adapter(kLobbyMac)}));
    InitCommonControls();
    const HWND skylet = CreateWindowExA(0, "STATIC", "Skylet", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(skylet, nullptr);
    StartApp();
    auto take = [&] {
        std::vector<std::pair<WPARAM, LPARAM>> posts;
        MSG message;
        while (PeekMessageA(&message, skylet, WM_USER + 1, WM_USER + 1, PM_REMOVE)) {
            posts.emplace_back(message.wParam, message.lParam);
        }
        return posts;
    };
    NextPass();
    const auto first = take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (std::pair<WPARAM, LPARAM>{1, 0x9B}));  // not associated yet
    AdvanceBy(1s);
    take();
    NextPass();
    EXPECT_EQ(take(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0x9A}}));
    DestroyWindow(skylet);
}

TEST_F(RavlanShellTest, ResumingFromSuspendClosesTheUtility) {
    Start(Scenario({Adapter(kLobbyMac)}));
    NextPass();
    EXPECT_EQ(SendMessageA(frame, WM_POWERBROADCAST, 4, 0), TRUE);  // suspending: nothing
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(SendMessageA(frame, WM_POWERBROADCAST, 7, 0), TRUE);
    RunUntilEnded();
    EXPECT_TRUE(Ended());
}

TEST_F(RavlanShellTest, TheRunningUtilityAnswersTheHandshakeAndTheCloseMessage) {
    Start(Scenario({Adapter(kLobbyMac)}));
    const UINT check = RegisterWindowMessageA("CheckRavlanIsRunning");
    const UINT close = RegisterWindowMessageA("CloseExitRavlan");
    EXPECT_EQ(check, CheckRavlanIsRunningMessage);
    EXPECT_EQ(SendMessageA(FindWindowA(nullptr, "Halvo Ravlan"), check, 0, 0),
              RunningHandshakeValue);
    // Sent, the test would wait for a view that waits for its workers on the clock.
    PostMessageA(frame, close, 0, 0);
    RunUntilEnded();
    EXPECT_TRUE(Ended());
}

// A window of the same title that never answers: start-up gives up on it and goes on.
TEST_F(RavlanShellTest, AForeignWindowWithTheTitleDoesNotStopTheStart) {
    Boot(Scenario({Adapter(kLobbyMac)}));
    InitCommonControls();
    const HWND foreign = CreateWindowExA(0, "STATIC", "Halvo Ravlan", WS_POPUP, 0, 0, 10, 10,
                                         nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    StartApp();
    // This thread does not look at its queue, so the handshake waits for its time-out.
    Settle([] { return false; }, 200ms);
    AdvanceBy(std::chrono::milliseconds(HandshakeTimeoutMs + 10));
    Settle([this] { return Ended() || MainFrame() != nullptr; });
    frame = MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame, foreign);
    EXPECT_FALSE(Ended());
    DestroyWindow(foreign);
}

TEST_F(RavlanShellTest, WithoutTheZeroConfigurationLibraryOnXpTheUtilityDoesNotStart) {
    Start(Scenario({Adapter(kLobbyMac)},
                   R"(, "files": [{"name": "SETUPAPI.DLL", "location": "system"}])"));
    Settle([this] { return Ended(); });
    EXPECT_TRUE(Ended());
    EXPECT_EQ(boxes, std::vector<std::string>{"ERROR: Unable to import Wzcsapi.dll. (126)"});
    EXPECT_EQ(FindWindowA(nullptr, "Halvo Ravlan"), nullptr);
    EXPECT_EQ(view, nullptr);
}

// The monitor's pass after its last wait may still rebuild the device list (a message sent to
// the user-interface thread) while that thread waits for the monitor to end.
TEST_F(RavlanShellTest, ClosingWhileThePlugMonitorChangesTheDeviceListDoesNotHang) {
    Start(Scenario({Adapter(kLobbyMac), Adapter(kSecondMac, false)}));
    NextPass();
    Plug(kSecondMac);
    AdvanceBy(201ms);  // inside the 2 ms sleep before the next pass
    PostMessageA(frame, WM_CLOSE, 0, 0);
    Settle([] { return false; }, 50ms);
    EXPECT_FALSE(Ended());  // waiting for the monitor
    ASSERT_TRUE(clock->Advance(2ms));
    RunUntilEnded();
    EXPECT_TRUE(Ended());
    for (int number = 0; number < AdapterSlotCount; ++number) {
        EXPECT_EQ(AdapterSlots[number].state.open, 0u);
        EXPECT_EQ(AdapterSlots[number].pollThread, nullptr);
    }
}

// One adapter swapped for another while the monitor sleeps: the next pass sees the same count
// and a stranger's MAC address. The old slot closes and the newcomer takes the first slot that is
// not open; the utility does not take the moment with no slot open for the last adapter's
// removal.
TEST_F(RavlanShellTest, SwappingTheOnlyAdapterBetweenTwoPassesRebindsItsSlot) {
    Start(Scenario({Adapter(kLobbyMac), Adapter(kSecondMac, false)}));
    NextPass();
    ASSERT_EQ(Slot(0).open, 1u);
    const std::string oldName = Slot(0).boundInfo.name;

    // Both changes while the monitor sleeps on the clock, finished before it moves.
    ASSERT_TRUE(computer->Unplug(kLobbyMac).ok);
    ASSERT_TRUE(computer->Plug(kSecondMac).ok);
    ASSERT_TRUE(clock->RunUntilIdle());
    // Waited for through the slot table, not the view: should the utility close, the view is
    // deleted beneath the test.
    PassUntil([&] { return Slot(0).open == 1 && MacOf(Slot(0)) == kSecondMac; });
    ASSERT_FALSE(Ended());
    ASSERT_EQ(OpenSlotCount.load(), 1);
    const AdapterSlotState slot = Slot(0);
    EXPECT_EQ(slot.open, 1u);
    EXPECT_EQ(MacOf(slot), kSecondMac);
    EXPECT_NE(std::string(slot.boundInfo.name), oldName);
    EXPECT_NE(slot.handle, -1);
    EXPECT_NE(AdapterSlots[0].pollThread, nullptr);
    EXPECT_EQ(Slot(1).open, 0u);
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[0]);

    // The close that the emptied slot asked for must not end the utility.
    AdvanceBy(500ms);
    ASSERT_FALSE(Ended());
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_EQ(DeviceItems(), std::vector<std::string>{std::string(kDescription) + " #0"});
    EXPECT_EQ(view->DeviceSlotIndex(0), 0);
    EXPECT_EQ(TabsEnabled(), kAllTabs);
    EXPECT_TRUE(view->StatusPage()->Refresh());
}

// The only adapter pulled out and put back while the monitor sleeps: the next pass finds the same
// count and address, but the slot's handle was opened on the driver's binding that the unplug
// took away, so nothing reaches the adapter through it. The pass closes and reopens the slot as
// for a swap, and the Status page shows the link again instead of "Disconnect" for ever.
TEST_F(RavlanShellTest, ReplugOfTheOnlyAdapterBetweenTwoPassesReopensItsSlot) {
    Start(Scenario({Adapter(kLobbyMac)}));
    NextPass();
    AdvanceBy(1500ms);
    ASSERT_EQ(StatusRow(0), "Associated with Lobby");

    ASSERT_TRUE(computer->Unplug(kLobbyMac).ok);
    ASSERT_TRUE(computer->Plug(kLobbyMac).ok);
    ASSERT_TRUE(clock->RunUntilIdle());
    NextPass();
    EXPECT_EQ(OpenSlotCount.load(), 1);
    EXPECT_EQ(Slot(0).pollCycles, 0u) << "opened again in this pass";
    AdvanceBy(1500ms);  // association, a poll cycle and the page's timer
    ASSERT_FALSE(Ended());
    EXPECT_EQ(StatusRow(0), "Associated with Lobby");
    EXPECT_EQ(DeviceItems(), std::vector<std::string>{std::string(kDescription) + " #0"});
}

// The device list chooses the current slot; the Status page shows that adapter at its next
// refresh. A click below the last item changes nothing.
TEST_F(RavlanShellTest, AClickOnADeviceItemMakesItsSlotCurrent) {
    Start(Scenario({Adapter(kLobbyMac), Adapter(kSecondMac)}));
    NextPass();
    ASSERT_EQ(OpenSlotCount.load(), 2);
    ASSERT_EQ(CurrentSlot.load(), &AdapterSlots[1]);  // the last one opened
    AdvanceBy(1500ms);
    const std::string secondRow = StatusRow(13);  // "Local MAC Address"
    EXPECT_EQ(secondRow, StatusValues(Slot(1)).values[13]);

    const HWND list = view->DeviceList().m_hWnd;
    ASSERT_TRUE(afx::ClickControl(list, 0));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[0]);
    AdvanceBy(1100ms);
    EXPECT_EQ(StatusRow(13), StatusValues(Slot(0)).values[13]);
    EXPECT_NE(StatusRow(13), secondRow);

    afx::ClickControl(list, -1);  // outside every item
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[0]);

    ASSERT_TRUE(afx::ClickControl(list, 1));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[1]);
}

// Four slots are all there is: a fifth adapter of the maker is not enumerated, listed, bound or
// asked anything, and the four keep their slots.
TEST_F(RavlanShellTest, AFifthAdapterGetsNoSlotAndIsNotListed) {
    constexpr const char* kFifthDevice = "{00000000-0000-0000-0000-0000000F0005}";
    Start(
        Scenario({Adapter(kLobbyMac), Adapter(kSecondMac), Adapter(kThirdMac), Adapter(kFourthMac),
                  R"({"model": "AX20", "mac": ")" + std::string(kFifthMac) +
                      R"(", "deviceName": ")" + kFifthDevice + R"(", "plugged": false})"}));
    NextPass();
    ASSERT_EQ(OpenSlotCount.load(), 4);
    const std::vector<std::string> four = DeviceItems();
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3], std::string(kDescription) + " #3");

    Plug(kFifthMac);
    const TraceSnapshot before = computer->TraceSnapshotOf();
    const ULONGLONG after = before.entries.empty() ? 0 : before.entries.back().sequence;
    NextPass();
    NextPass();
    ASSERT_EQ(OpenSlotCount.load(), 4);
    EXPECT_EQ(DeviceItems(), four);
    for (int number = 0; number < AdapterSlotCount; ++number) {
        EXPECT_NE(MacOf(Slot(number)), kFifthMac) << "slot " << number;
        EXPECT_EQ(Slot(number).open, 1u) << "slot " << number;
    }
    TraceFilter fifth;
    fifth.adapter = kFifthDevice;
    fifth.afterSequence = after;
    EXPECT_TRUE(computer->TraceSnapshotOf(fifth).entries.empty());
}

// "&Profile" opens the profile dialog only while an adapter is open; its Default mark is keyed
// by the name the slot was bound with, the one the slot's opening loads the default profile by.
TEST_F(RavlanShellTest, TheProfileCommandOpensTheProfileDialogWhileAnAdapterIsOpen) {
    // Left to the utility: while the system's zero-configuration service is in charge, the
    // Config page greys the command.
    Start(Scenario(
        {std::string(R"({"model": "AX10", "mac": ")") + kLobbyMac + R"(", "zeroConfig": false})"}));
    ASSERT_EQ(OpenSlotCount.load(), 0);
    // A command on the menu bar itself, chosen as a person (or the text view) would.
    ASSERT_TRUE(afx::ChooseMenuCommand(frame, ID_PROFILE));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(FindWindowA(nullptr, "Profile"), nullptr);
    EnableMenuItem(GetMenu(frame), ID_PROFILE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(afx::ChooseMenuCommand(frame, ID_PROFILE)) << "greyed";
    EnableMenuItem(GetMenu(frame), ID_PROFILE, MF_BYCOMMAND | MF_ENABLED);

    NextPass();
    ASSERT_EQ(OpenSlotCount.load(), 1);
    DesiredSettings desired;
    desired.desiredSsid = {5, {'L', 'o', 'b', 'b', 'y'}};
    ASSERT_TRUE(WriteProfileRecord(0, MakeProfileRecord("Lobby", desired)));
    ASSERT_TRUE(WriteDefaultProfileName(Slot(0).boundInfo.name, "Lobby"));
    ASSERT_TRUE(afx::ChooseMenuCommand(frame, ID_PROFILE));
    Settle([] { return FindWindowA(nullptr, "Profile") != nullptr; });
    const HWND dialog = FindWindowA(nullptr, "Profile");
    ASSERT_NE(dialog, nullptr);
    const auto rows = afx::DescribeWindow(afx::FindControl(dialog, IDC_PROFILE_GRID)).items;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "Lobby");
    EXPECT_EQ(rows[1][1], "      O");
    EXPECT_FALSE(IsWindowEnabled(frame)) << "modal";
    ASSERT_TRUE(afx::PressKey(dialog, VK_ESCAPE));
    Settle([&] { return !IsWindow(dialog); });
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(frame));
}

}  // namespace
