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
#include "win32/messages.h"
#include "win32/resource.h"
#include "win32/window.h"

namespace {

constexpr UINT kRemake = WM_APP + 1;  // the host makes a fresh dialog and returns it

HWND MakeDialog() {
    win32::DialogResource resource;
    resource.caption = "Settings";
    resource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    resource.cx = 200;
    resource.cy = 120;
    constexpr DWORD kStop = WS_TABSTOP | WS_VISIBLE;
    resource.items = {
        {11, "EDIT", "abc", kStop, 0, 5, 5, 60, 12, {}},
        {12, "BUTTON", "&Log", kStop | BS_AUTOCHECKBOX, 0, 5, 20, 60, 10, {}},
        {13, "BUTTON", "Fast", kStop | WS_GROUP | BS_AUTORADIOBUTTON, 0, 5, 32, 60, 10, {}},
        {14, "BUTTON", "Slow", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 44, 60, 10, {}},
        {15, "COMBOBOX", "", kStop | CBS_DROPDOWNLIST, 0, 5, 56, 60, 40, {"one", "two"}},
        {16, "EDIT", "hidden", WS_TABSTOP, 0, 5, 70, 60, 12, {}},
        {17, "BUTTON", "Off", kStop | WS_DISABLED, 0, 70, 5, 40, 14, {}},
        {18, "BUTTON", "&Apply", kStop, 0, 70, 25, 40, 14, {}},
        {19, "SysListView32", "", kStop | LVS_REPORT, 0, 70, 45, 100, 50, {}},
        {20, "LISTBOX", "", kStop, 0, 70, 95, 100, 30, {"a", "b", "c"}},
    };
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
