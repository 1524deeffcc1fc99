#include "render/input_runner.h"

#include <atomic>
#include <memory>
#include <thread>

#include "afx/controls/message_box.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace render {

namespace {

struct Running {
    std::atomic<bool> ended{false};
    std::atomic<bool> taken{false};
};

}  // namespace

InputOutcome RunInput(HWND top, std::function<bool()> input, std::chrono::milliseconds patience) {
    const bool topEnabled = IsWindowEnabled(top) != FALSE;
    const std::size_t boxesBefore = afx::OpenMessageBoxes().size();
    auto running = std::make_shared<Running>();
    // Detached: a handler that waits for a person holds only this thread.
    std::thread([running, input = std::move(input)] {
        running->taken = input();
        running->ended = true;
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!running->ended) {
        // A modal window disables its owner, and a message box is listed while it is open.
        const bool modal = (topEnabled && IsWindow(top) && IsWindowEnabled(top) == FALSE) ||
                           afx::OpenMessageBoxes().size() > boxesBefore;
        if (modal || std::chrono::steady_clock::now() >= deadline) {
            return InputOutcome::Waiting;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return running->taken ? InputOutcome::Done : InputOutcome::Refused;
}

void WaitForPostedInput(HWND window, int posted, std::chrono::milliseconds patience) {
    for (int i = 0; i <= posted && IsWindow(window); ++i) {
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                 static_cast<UINT>(patience.count()), &ignored)) {
            return;
        }
    }
}

}  // namespace render
