// A program for the desktop's end-to-end tests: joins simhost's desktop, makes a top-level
// window titled argv[1], says "ready <number of the registered message>" and runs its message
// loop. What its window does with each message is in the procedure below; it reports what it
// saw on stdout, one line each, for the test to read.
#include <cstdio>
#include <string>

#include "simclient/sim_desktop.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/shell_notify.h"
#include "win32/thread.h"
#include "win32/window.h"

namespace {

UINT registered = 0;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == registered && registered != 0) {
        return 0x5EED;
    }
    switch (message) {
        case WM_USER + 1:  // answer with a value the sender can check
            return lParam + 1;
        case WM_USER + 2: {
            // Call back into the sender's window while the sender waits for us.
            const HWND test = FindWindowA(nullptr, "desktop-e2e-test");
            return SendMessageA(test, WM_USER + 3, 0, lParam) + 100;
        }
        case WM_USER + 4: {
            NOTIFYICONDATAA data{};
            data.cbSize = 488;  // the record as the 32-bit programs filled it in
            data.hWnd = window;
            data.uID = 120;
            data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            data.uCallbackMessage = WM_USER + 5;
            data.hIcon = reinterpret_cast<HICON>(120);
            std::snprintf(data.szTip, sizeof(data.szTip), "Wireless");
            return Shell_NotifyIconA(NIM_ADD, &data);
        }
        case WM_USER + 5:
            Say("tray " + std::to_string(wParam) + " " + std::to_string(lParam));
            return 0;
        case WM_USER + 6:
            // A window that never answers: only its process's end frees the sender.
            Say("hanging");
            for (;;) {
                Sleep(1000);
            }
        case WM_POWERBROADCAST:
            Say("power " + std::to_string(wParam));
            return TRUE;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_test_client TITLE\n");
        return 2;
    }
    std::string why;
    if (!simclient::InstallProcessDesktop(&why)) {
        std::fprintf(stderr, "no desktop: %s\n", why.c_str());
        return 1;
    }
    registered = RegisterWindowMessageA("DesktopTestMessage");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "DesktopTestClient";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, "DesktopTestClient", argv[1], WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no window: %u\n", GetLastError());
        return 1;
    }
    Say("ready " + std::to_string(registered));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}
