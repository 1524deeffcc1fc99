// RavlanCE run whole on a CE device in the test process, on the manual clock: the program's
// thread, its device selection, its window and pages, and the boxes it shows (answered OK).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "ce_adapter_slot.h"
#include "ce_computer.h"
#include "ce_main_frame.h"
#include "ce_pages.h"
#include "control_set_form_view.h"
#include "ravlance_app.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"
#include "testing/settle.h"
#include "win32/debug_output.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window_table.h"

namespace ravlance_testing {

using namespace std::chrono_literals;

// Builds the scenario JSON of one adapter. Maker(1) gives MAC 00:0A:1B:10:A1:B1 and device name
// AXCE1. `more` goes in just before the closing brace, so it must begin with a comma.
inline std::string Maker(int n, const char* model = "AX10", const std::string& more = "") {
    // Room for 17 characters and the null, which holds for n up to 15; at 16, 0x10 * n needs three
    // hex digits and the text would be cut off.
    char mac[18];
    std::snprintf(mac, sizeof mac, "00:0A:1B:%02X:%02X:%02X", 0x10 * n, 0xA0 + n, 0xB0 + n);
    return R"({"model": ")" + std::string(model) + R"(", "mac": ")" + mac +
           R"(", "deviceName": "AXCE)" + std::to_string(n) + "\"" + more + "}";
}
inline const std::string kForeign =
    R"({"model": "foreign", "mac": "00:40:96:11:22:33", "deviceName": "WLAN1"})";

// Two threads meet here: the test's, which drives and checks, and the program's, which owns the
// windows. They share `application` as an atomic and `boxes` under boxesMutex; the rest goes
// through window messages and the clock.
class RavlanCeShellTest : public CeComputer {
  protected:
    void SetUp() override {
        // The hook is in place before the program starts. It runs on the thread that shows the
        // box, hence the lock, and its IDOK stands for the user's answer.
        hook =
            std::make_unique<afx::MessageBoxHookScope>([this](const afx::MessageBoxRequest& box) {
                std::lock_guard lock(boxesMutex);
                boxes.push_back(box.caption + ": " + box.text);
                return IDOK;
            });
        module = win32::RegisterResourceBundle(RavlanCeResources());
        AfxSetResourceHandle(module);
        win32::ClearDebugOutput();
    }
    void TearDown() override {
        // The program's thread must end first, because it uses the hook and the resource module
        // released below.
        Stop();
        hook.reset();
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        CeComputer::TearDown();
    }
    // The program thread's windows, listed under the window mutex (its thread creates them).
    std::vector<HWND> WindowsOfProgram() {
        const win32::WindowLock lock = win32::LockWindows();
        return win32::WindowsOfThread(threadId);
    }

    // Boots the device and starts the program; start-up stops in the device selection.
    void Start(const std::string& scenario) {
        Boot(scenario);
        Launch();
    }
    // Starts the program on the device booted already.
    void Launch() {
        thread = win32::testing::StartThread(
            [this] {
                // The application object lives on this thread's stack, so its pointer is published
                // only while the object exists and is cleared before it is destroyed.
                CRavlanCEApp app;
                application.store(&app);
                AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
                application.store(nullptr);
            },
            0, &threadId);
        // Ended() is part of the condition so that a program that quits during start-up does not
        // cost the whole limit.
        Settle([this] { return DeviceDialog() != nullptr || Ended(); });
    }
    // The program's window once start-up has shown it.
    CControlSetFormView* View() {
        CRavlanCEApp* app = application.load();
        CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
        // The frame can exist before start-up shows it; testing visibility keeps View() null until
        // then.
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
        // The predicate never holds: this only gives the program's thread time to handle the
        // timer.
        Settle([] { return false; }, 20ms);
    }
    template <class Done>
    void Settle(Done done, std::chrono::nanoseconds limit = 30s) {
        testing_support::Settle(clock.clock(), done, limit);
    }
    // A timeout of zero makes this a poll: a thread handle is signalled once its thread has
    // finished. No thread counts as ended too.
    bool Ended() { return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
    void Stop() {
        if (thread == nullptr) {
            return;
        }
        // The selection dialog is cancelled first, since start-up waits in it and the main window
        // is shown only afterwards.
        if (HWND dialog = DeviceDialog()) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            Settle([this] { return DeviceDialog() == nullptr; }, 5s);
        }
        if (CRavlanCEApp* app = application.load(); app != nullptr && app->m_pMainWnd != nullptr) {
            PostMessageA(app->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
        }
        // Shutdown may depend on timers, so the clock moves in small steps, at most 200 of 10 ms,
        // or 2 seconds of simulated time.
        for (int step = 0; step < 200 && !Ended(); ++step) {
            clock->Advance(10ms);
            Settle([this] { return Ended(); }, 5ms);
        }
        win32::testing::Join(thread);
        // With the handle null a second Stop, such as TearDown's after a test's own, returns at
        // once.
        thread = nullptr;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard lock(boxesMutex);
        return boxes;
    }
    HWND TopWindowTitled(const std::string& title) {
        for (HWND window : WindowsOfProgram()) {
            // Hidden windows with the same title are skipped; the first visible match is returned.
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
    // A member, so that the buffer handed to AfxWinMain outlives the program's thread.
    std::string commandLine;
    std::atomic<CRavlanCEApp*> application{nullptr};
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};

// The whole program as the page tests drive it.
using RavlanCeProgram = RavlanCeShellTest;

}  // namespace ravlance_testing
