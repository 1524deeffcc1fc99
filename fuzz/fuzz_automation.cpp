// Automation requests (`simhost ui`'s JSON, docs/automation.md) as a program answers them on its
// side: any text at all, against a dialog with one control of each kind the programs use. The
// answer must come back (an error for what is malformed or refused), and a request must never
// take the program down. The dialog lives on a thread of its own running its message loop, as a
// program's window does, and is made afresh for every input.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "afx/controls/control_base.h"
#include "afx/controls/dialog_manager.h"
#include "render/automation_provider.h"
#include "testing/settings_dialog.h"
#include "win32/messages.h"
#include "win32/resource.h"
#include "win32/window.h"

namespace {

constexpr UINT kRemake = WM_APP + 1;  // the host makes a fresh dialog and returns it

HWND MakeDialog() {
    const win32::DialogResource resource = suite_testing::SettingsDialog();
    return afx::CreateDialogWindow(nullptr, resource, nullptr, false);
}

LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static HWND dialog = nullptr;
    if (message == kRemake) {
        if (dialog != nullptr) {
            DestroyWindow(dialog);
        }
        dialog = MakeDialog();
        return reinterpret_cast<LRESULT>(dialog);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The program's thread: its host window and message loop, for the life of the fuzzer.
HWND StartProgram() {
    static HWND host = nullptr;
    std::atomic<bool> ready{false};
    std::thread([&ready] {
        afx::RegisterControlClasses();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProcedure;
        windowClass.lpszClassName = "FuzzProgramHost";
        RegisterClassA(&windowClass);
        host = CreateWindowExA(0, "FuzzProgramHost", "host", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
        ready = true;
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }).detach();
    while (!ready) {
        std::this_thread::yield();
    }
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HWND host = StartProgram();
    if (host == nullptr) {
        std::abort();
    }
    const auto dialog = reinterpret_cast<HWND>(SendMessageA(host, kRemake, 0, 0));
    const std::string request(reinterpret_cast<const char*>(data), size);
    const simclient::AutomationReplyText reply = render::AnswerAutomation(dialog, request);
    if (reply.error != 0 && reply.text.empty()) {
        std::abort();  // a refusal says why
    }
    return 0;
}
