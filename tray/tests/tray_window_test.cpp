// The tray program's application and window on a user-interface thread of the test, against an
// in-process computer on the manual clock: the icon and its looks, hiding and the second start,
// the popup menu's two copies chosen by the Run entry, the registration commands, the close
// message, and the monitor started and stopped with the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "afx/controls/control_messages.h"
#include "afx/menu_input.h"
#include "ravlan_handshake.h"
#include "registry_value_path.h"
#include "skylet_ids.h"
#include "skylet_resources.h"
#include "tray_app.h"
#include "tray_fixture.h"
#include "tray_window.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window_desktop.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kRunValue = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Skylet";

class TrayWindowTest : public TrayComputerTest {
  protected:
    void TearDown() override {
        Stop(mainThread);
        if (module != nullptr) {
            AfxSetResourceHandle(nullptr);
            win32::UnregisterResourceBundle(module);
        }
        TrayComputerTest::TearDown();
    }

    // Runs a TrayApp on a thread of its own until it has its window or has ended.
    HANDLE StartApp(std::atomic<TrayApp*>& slot) {
        if (module == nullptr) {
            module = win32::RegisterResourceBundle(SkyletResources());
            AfxSetResourceHandle(module);
        }
        HANDLE thread = win32::testing::StartThread([this, &slot] {
            TrayApp app;
            slot.store(&app);
            AfxWinMain(module, nullptr, commandLine.data(), SW_HIDE);
            slot.store(nullptr);
        });
        // Start-up asks the computer in real time; the window's initialisation waits 100 ms.
        for (int step = 0; step < 300 && !Ended(thread) && Window(slot) == nullptr; ++step) {
            Settle(2ms);
            clock->Advance(1ms);
        }
        return thread;
    }
    void Start(const std::string& scenario) {
        Boot(scenario);
        mainThread = StartApp(app);
        ASSERT_NE(Window(app), nullptr);
        window = Window(app)->m_hWnd;
        NextPass();  // the first pass does not wait
    }
    static TrayWindow* Window(std::atomic<TrayApp*>& slot) {
        TrayApp* running = slot.load();
        return running != nullptr ? static_cast<TrayWindow*>(running->m_pMainWnd) : nullptr;
    }
    bool Ended(HANDLE thread) {
        return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    }
    // Lets the threads finish what they do without moving the clock (requests take real time).
    void Settle(std::chrono::nanoseconds real) {
        const auto deadline = std::chrono::steady_clock::now() + real;
        do {
            clock->RunUntilIdle();
            std::this_thread::sleep_for(200us);
        } while (std::chrono::steady_clock::now() < deadline);
    }
    // Runs the clock until the monitor has finished one more pass.
    void NextPass() {
        TrayWindow* tray = Window(app);
        ASSERT_NE(tray, nullptr);
        ASSERT_NE(tray->Monitor(), nullptr);
        const ULONG before = tray->Monitor()->Passes();
        for (int step = 0; step < 400 && tray->Monitor()->Passes() == before; ++step) {
            clock->Advance(1ms);
            Settle(2ms);
        }
        ASSERT_NE(tray->Monitor()->Passes(), before);
        Settle(20ms);  // the report it posted is handled
    }
    void Stop(HANDLE& thread) {
        if (thread == nullptr) {
            return;
        }
        if (window != nullptr && IsWindow(window)) {
            PostMessageA(window, ShowTrayIconMessage == 0 ? WM_CLOSE : CloseExitSkyletMessage, 0,
                         0);
        }
        RunUntilEnded(thread);
        win32::testing::Join(thread);
        thread = nullptr;
    }
    void RunUntilEnded(HANDLE thread) {
        for (int step = 0; step < 1000 && !Ended(thread); ++step) {
            clock->Advance(1ms);
            Settle(1ms);
        }
    }

    // The tray's icon: its resource number, or 0 when it is not in the notification area.
    UINT IconShown() {
        for (const win32::NotifyIconEntry& icon : win32::CurrentDesktop().NotifyIcons()) {
            if (icon.owner == window && icon.id == TrayIconId) {
                win32::ImageKind kind{};
                SIZE size{};
                UINT id = 0;
                return win32::DescribeImage(icon.icon, &kind, &size, &id) ? id : 1;
            }
        }
        return 0;
    }
    void Notify(WPARAM wParam, LPARAM lParam) {
        PostMessageA(window, WM_USER + 1, wParam, lParam);
        Settle(20ms);
    }
    // A right click on the icon; the popup's commands as a person sees them.
    HWND OpenPopup() {
        Notify(TrayIconId, WM_RBUTTONUP);
        const HWND popup = FindWindowA("#32768", nullptr);
        EXPECT_NE(popup, nullptr);
        return popup;
    }
    std::vector<UINT> Commands(HWND popup) {
        std::vector<UINT> ids;
        for (const afx::MenuSnapshot& item : afx::DescribeMenu(popup)) {
            ids.push_back(item.id);
        }
        return ids;
    }
    void Choose(HWND popup, UINT command) {
        ASSERT_TRUE(afx::ChooseMenuCommand(popup, command));
        Settle(30ms);
    }
    std::string RunEntry() {
        std::string text;
        return RegistryValuePath(HKEY_LOCAL_MACHINE, kRunValue).ReadString(&text) ? text : "<none>";
    }

    HINSTANCE module = nullptr;
    std::string commandLine;
    std::atomic<TrayApp*> app{nullptr};
    HANDLE mainThread = nullptr;
    HWND window = nullptr;
};

TEST_F(TrayWindowTest, TheHiddenWindowShowsTheIconWhileAnAdapterIsThere) {
    Start(TrayScenario({TrayAdapter(1)}));
    EXPECT_EQ(FindWindowA(nullptr, "Skylet"), window);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(SendMessageA(window, RegisterWindowMessageA("CheckSkyletIsRunning"), 0, 0),
              RunningHandshakeValue);
    EXPECT_EQ(IconShown(), 120u);
    const auto icons = win32::CurrentDesktop().NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "Double click to launch Ravlan");
    EXPECT_EQ(icons[0].callbackMessage, WM_USER + 1u);

    // The utility's link reports switch the look; the monitor's next add keeps it.
    Notify(1, 0x9A);
    EXPECT_EQ(IconShown(), 121u);
    NextPass();
    EXPECT_EQ(IconShown(), 121u);
    Notify(1, 0x9B);
    EXPECT_EQ(IconShown(), 120u);

    ASSERT_TRUE(computer->Unplug("00:0A:1B:00:00:01").ok);
    NextPass();
    EXPECT_EQ(IconShown(), 120u) << "the pass that finds an adapter gone changes nothing";
    NextPass();
    EXPECT_EQ(IconShown(), 0u);
    Notify(1, 0x9A);  // no icon to change
    EXPECT_EQ(IconShown(), 0u);
    ASSERT_TRUE(computer->Plug("00:0A:1B:00:00:01").ok);
    NextPass();
    EXPECT_EQ(IconShown(), 120u);
}

TEST_F(TrayWindowTest, WithoutAnAdapterThereIsNoIconWhateverThePersonChooses) {
    Start(TrayScenario({TrayAdapter(1, false)}));
    EXPECT_EQ(IconShown(), 0u);
    PostMessageA(window, ShowTrayIconMessage, 0, 0);  // what a second start asks
    Settle(20ms);
    NextPass();
    EXPECT_EQ(IconShown(), 0u);
}

TEST_F(TrayWindowTest, AHiddenIconStaysAwayUntilSkyletIsStartedAgain) {
    Start(TrayScenario({TrayAdapter(1)}));
    Choose(OpenPopup(), ID_HIDE_TRAY_ICON);
    EXPECT_EQ(IconShown(), 0u);
    NextPass();
    NextPass();
    EXPECT_EQ(IconShown(), 0u);

    // A second start finds the first, asks it to show the icon, and ends.
    std::atomic<TrayApp*> second{nullptr};
    HANDLE secondThread = StartApp(second);
    RunUntilEnded(secondThread);
    EXPECT_TRUE(Ended(secondThread));
    win32::testing::Join(secondThread);
    Settle(20ms);
    EXPECT_EQ(IconShown(), 120u);
    NextPass();
    EXPECT_EQ(IconShown(), 120u);
    EXPECT_EQ(FindWindowA(nullptr, "Skylet"), window);
}

TEST_F(TrayWindowTest, TheMenuOffersTheStartUpCommandTheRunEntryCallsFor) {
    Start(TrayScenario({TrayAdapter(1)}));
    ASSERT_TRUE(
        RegistryValuePath(HKEY_LOCAL_MACHINE, kRunValue).WriteString("C:\\Elsewhere\\Skylet.exe"));
    HWND popup = OpenPopup();
    const std::vector<UINT> notRegistered = {ID_LAUNCH_RAVLAN, ID_HIDE_TRAY_ICON, 0, ID_TRAY_EXIT,
                                             ID_START_AT_STARTUP};
    EXPECT_EQ(Commands(popup), notRegistered);
    // Each item has its picture from toolbar 115.
    std::vector<win32::MenuItemModel> items;
    ASSERT_TRUE(win32::ReadMenu(afx::MenuOfWindow(popup), &items));
    EXPECT_EQ(items[4].image, 4);

    Choose(popup, ID_START_AT_STARTUP);
    EXPECT_EQ(RunEntry(), "Skylet.exe");
    popup = OpenPopup();
    EXPECT_EQ(Commands(popup), (std::vector<UINT>{ID_LAUNCH_RAVLAN, ID_HIDE_TRAY_ICON, 0,
                                                  ID_TRAY_EXIT, ID_EXIT_NO_STARTUP}));
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, kRunValue).WriteString("SKYLET.EXE"));
    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    Settle(20ms);
    EXPECT_EQ(Commands(OpenPopup()).back(), static_cast<UINT>(ID_EXIT_NO_STARTUP))
        << "letters' case does not count";
    Choose(FindWindowA("#32768", nullptr), ID_EXIT_NO_STARTUP);
    RunUntilEnded(mainThread);
    EXPECT_TRUE(Ended(mainThread));
    EXPECT_EQ(RunEntry(), "<none>");
    EXPECT_EQ(IconShown(), 0u);
}

// "CloseExitSkylet": wParam nonzero also removes the Run entry, 0 keeps it; either way the
// monitor is stopped and the icon goes.
class CloseExit : public TrayWindowTest, public ::testing::WithParamInterface<WPARAM> {};

TEST_P(CloseExit, EndsSkyletAndRemovesTheRunEntryOnlyWhenAsked) {
    Start(TrayScenario({TrayAdapter(1)}));
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, kRunValue).WriteString("Skylet.exe"));
    PostMessageA(window, RegisterWindowMessageA("CloseExitSkylet"), GetParam(), 0);
    RunUntilEnded(mainThread);
    EXPECT_TRUE(Ended(mainThread));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(IconShown(), 0u);
    EXPECT_EQ(RunEntry(), GetParam() != 0 ? "<none>" : "Skylet.exe");
}

INSTANTIATE_TEST_SUITE_P(WParam, CloseExit, ::testing::Values(WPARAM{1}, WPARAM{0}));

TEST_F(TrayWindowTest, WithoutTheRightToWriteHklmTheRegistrationCommandsDoNothing) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2, "timeIncrement": 10000},
             "user": {"name": "guest", "administrator": false},
             "adapters": [)" +
         TrayAdapter(1) + "]}");
    mainThread = StartApp(app);
    ASSERT_NE(Window(app), nullptr);
    window = Window(app)->m_hWnd;
    NextPass();
    HWND popup = OpenPopup();
    Choose(popup, ID_START_AT_STARTUP);
    EXPECT_EQ(RunEntry(), "<none>");
    EXPECT_EQ(Commands(OpenPopup()).back(), static_cast<UINT>(ID_START_AT_STARTUP));
    PostMessageA(FindWindowA("#32768", nullptr), WM_KEYDOWN, VK_ESCAPE, 0);
    Settle(20ms);
}

}  // namespace
