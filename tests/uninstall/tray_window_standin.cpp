// A stand-in of the tray program's window for the uninstall helper's end-to-end test: a
// top-level window titled "Skylet" on the computer's desktop that ends the program when it gets
// "CloseExitSkylet", printing the wParam it came with ("close 0": keep the Run entry).
#include <cstdio>
#include <string>

#include "simclient/sim_desktop.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace {

UINT closeExitSkylet = 0;

LRESULT TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (closeExitSkylet != 0 && message == closeExitSkylet) {
        std::printf("close %lu\n", static_cast<unsigned long>(wParam));
        std::fflush(stdout);
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main() {
    std::string why;
    if (!simclient::InstallProcessDesktop(&why)) {
        std::fprintf(stderr, "tray_window_standin: %s\n", why.c_str());
        return 1;
    }
    closeExitSkylet = RegisterWindowMessageA("CloseExitSkylet");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TrayProc;
    windowClass.lpszClassName = "TrayWindowStandIn";
    RegisterClassA(&windowClass);
    if (CreateWindowExA(0, "TrayWindowStandIn", "Skylet", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                        nullptr, nullptr) == nullptr) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}
