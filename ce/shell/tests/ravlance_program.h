// RavlanCE running in the test process on a CE device, on the manual clock: the program's thread,
// its window once start-up has shown it, the device selection dialog, the message boxes it
// showed (answered OK), and settling the program's work between steps.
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
#include "ce_computer.h"
#include "ce_main_frame.h"
#include "control_set_form_view.h"
#include "ravlance_app.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"
#include "win32/debug_output.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window_table.h"

class RavlanCeProgram : public CeComputer {
  protected:
    void SetUp() override {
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
                application.store(&app);
                AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
                application.store(nullptr);
            },
            0, &threadId);
        Settle([this] { return DeviceDialog() != nullptr || Ended(); });
    }
    // The program's window once start-up has shown it.
    CControlSetFormView* View() {
        CRavlanCEApp* app = application.load();
        CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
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
        ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(1000)));
        Settle([] { return false; }, std::chrono::milliseconds(20));
    }
    template <class Done>
    void Settle(Done done, std::chrono::nanoseconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            clock->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        clock->RunUntilIdle();
    }
    bool Ended() { return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
    void Stop() {
        if (thread == nullptr) {
            return;
        }
        if (HWND dialog = DeviceDialog()) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            Settle([this] { return DeviceDialog() == nullptr; }, std::chrono::seconds(5));
        }
        if (CRavlanCEApp* app = application.load(); app != nullptr && app->m_pMainWnd != nullptr) {
            PostMessageA(app->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
        }
        for (int step = 0; step < 200 && !Ended(); ++step) {
            clock->Advance(std::chrono::milliseconds(10));
            Settle([this] { return Ended(); }, std::chrono::milliseconds(5));
        }
        win32::testing::Join(thread);
        thread = nullptr;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard lock(boxesMutex);
        return boxes;
    }
    // The program thread's windows, listed under the window mutex (its thread creates them).
    std::vector<HWND> WindowsOfProgram() {
        const win32::WindowLock lock = win32::LockWindows();
        return win32::WindowsOfThread(threadId);
    }
    HWND TopWindowTitled(const std::string& title) {
        for (HWND window : WindowsOfProgram()) {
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
    std::atomic<CRavlanCEApp*> application{nullptr};
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};
