// A window class for tests whose procedure hands every message to a per-window handler, and a
// user-interface thread that runs the usual message loop.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win32/messages.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window.h"

namespace win32::testing {

// Returns a result to answer the message, nothing to leave it to DefWindowProc.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    std::optional<LRESULT> result;
    if (handler != nullptr && *handler) {
        result = (*handler)(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete handler;
    }
    return result ? *result : DefWindowProcA(window, message, wParam, lParam);
}

inline const char* TestWindowClass() {
    static const char* const name = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = TestWindowProcedure;
        windowClass.cbWndExtra = 16;
        windowClass.lpszClassName = "TestWindow";
        RegisterClassA(&windowClass);
        return "TestWindow";
    }();
    return name;
}

struct WindowOptions {
    const char* title = "";
    DWORD style = WS_OVERLAPPEDWINDOW;
    HWND parent = nullptr;
    int id = 0;
    RECT rect{0, 0, 100, 50};
    DWORD exStyle = 0;
};

inline HWND CreateTestWindow(Handler handler, const WindowOptions& options = {}) {
    return CreateWindowExA(options.exStyle, TestWindowClass(), options.title, options.style,
                           options.rect.left, options.rect.top,
                           options.rect.right - options.rect.left,
                           options.rect.bottom - options.rect.top, options.parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(options.id)), nullptr,
                           new Handler(std::move(handler)));
}

inline HWND CreateChild(HWND parent, int id, Handler handler = {}) {
    return CreateTestWindow(std::move(handler),
                            WindowOptions{"", WS_CHILD | WS_VISIBLE, parent, id, {0, 0, 10, 10}});
}

// Runs `setup` and then the message loop on a new thread; the thread's exit code is the quit
// code. The thread id is stored through `threadId`.
template <class Setup>
HANDLE StartUiThread(Setup setup, DWORD* threadId = nullptr) {
    return StartThread(
        [setup = std::move(setup)]() mutable -> DWORD {
            setup();
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            return static_cast<DWORD>(message.wParam);
        },
        0, threadId);
}

// Messages seen, written from any thread.
class MessageLog {
  public:
    void Add(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() {
        std::lock_guard lock(mutex);
        return entries;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        entries.clear();
    }

  private:
    std::mutex mutex;
    std::vector<std::string> entries;
};

}  // namespace win32::testing
