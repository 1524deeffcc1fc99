/*
 * Gives a person's input to a control without being held by a handler that waits for an answer.
 * GiveAction sends most actions through RunInput, where a detached thread makes the call and the
 * caller polls for its end, a modal window or a deadline. Keys go through PressKey and then
 * WaitForPostedInput. ModalDialogOf and AnsweringWindow find the window that now wants the answer.
 */
#include "render/input_runner.h"

#include <atomic>
#include <memory>
#include <thread>

#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "afx/pointer.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace render {

namespace {

// Shared by the caller and the input's thread. The shared_ptr keeps it alive for whichever
// finishes last, as the caller may give up first.
struct Running {
    std::atomic<bool> ended{false};
    std::atomic<bool> taken{false};
};

}  // namespace

InputOutcome RunInput(HWND top, std::function<bool()> input, std::chrono::milliseconds patience) {
    // Both are noted before the input starts, so that only a change counts. With one box open
    // already, one box means nothing new and two mean the handler opened another; a window
    // disabled from the start gives no sign.
    const bool topEnabled = IsWindowEnabled(top) != FALSE;
    const std::size_t boxesBefore = afx::OpenMessageBoxes().size();
    auto running = std::make_shared<Running>();
    // Detached: a handler that waits for a person holds only this thread.
    std::thread([running, input = std::move(input)] {
        // Stored before `ended`, so a caller that sees `ended` reads the final result.
        running->taken = input();
        running->ended = true;
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!running->ended) {
        // A modal window disables its owner, and a message box is listed while it is open.
        const bool modal = (topEnabled && IsWindow(top) && IsWindowEnabled(top) == FALSE) ||
                           afx::OpenMessageBoxes().size() > boxesBefore;
        // Giving up does not cancel the input: its thread runs on, and the input may still take
        // effect later. The IsWindow test above keeps a window the handler destroyed from passing
        // for a disabled one.
        if (modal || std::chrono::steady_clock::now() >= deadline) {
            return InputOutcome::Waiting;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return running->taken ? InputOutcome::Done : InputOutcome::Refused;
}

void WaitForPostedInput(HWND window, int posted, std::chrono::milliseconds patience) {
    // One send more than `posted`: the first may be answered before any posted message is handled,
    // and each later one shows one more done. For 3 messages that is four sends. A window closed
    // by the input ends the loop.
    for (int i = 0; i <= posted && IsWindow(window); ++i) {
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                 static_cast<UINT>(patience.count()), &ignored)) {
            return;
        }
    }
}

void GiveAction(HWND top, const KeyAction& action) {
    // The values are copied into each lambda, because after a Waiting outcome the detached thread
    // can outlive `action`.
    const HWND control = action.control;
    switch (action.kind) {
        case KeyAction::Kind::Focus:
            RunInput(top, [control] { return afx::FocusControl(control); });
            break;
        case KeyAction::Kind::Click:
            RunInput(top,
                     [control, item = action.index] { return afx::ClickControl(control, item); });
            break;
        case KeyAction::Kind::Select:
            RunInput(top,
                     [control, index = action.index] { return afx::SelectItem(control, index); });
            break;
        case KeyAction::Kind::Check:
            RunInput(top, [control, checked = action.checked] {
                return afx::CheckControl(control, checked);
            });
            break;
        case KeyAction::Kind::SetText:
            RunInput(top,
                     [control, text = action.text] { return afx::SetControlText(control, text); });
            break;
        case KeyAction::Kind::PressKey:
            // A refused key has nothing to wait for.
            if (afx::PressKey(control, action.virtualKey)) {
                WaitForPostedInput(control, 3);
            }
            break;
        case KeyAction::Kind::Point:
            // WM_SETCURSOR reaches the control and its parent; the cursor they set is kept.
            RunInput(top,
                     [control, point = action.point] { return afx::MovePointer(control, point); });
            break;
        case KeyAction::Kind::None:
            break;
    }
}

// A shown, enabled window the main window owns (directly or through others): the modal dialog
// a handler opened. Topmost first, so the newest one.
HWND ModalDialogOf(HWND mainWindow) {
    struct Search {
        HWND main;
        HWND found;
    } search{mainWindow, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            if (IsWindow(window) == FALSE || IsWindowVisible(window) == FALSE ||
                IsWindowEnabled(window) == FALSE) {
                return TRUE;  // another process's window, or not one a person can use
            }
            // Climbs the owners, so a dialog owned by another dialog of the main window is found
            // too.
            for (HWND owner = GetWindow(window, GW_OWNER); owner != nullptr;
                 owner = GetWindow(owner, GW_OWNER)) {
                if (owner == search->main) {
                    search->found = window;
                    // Stops the enumeration, so the topmost match is kept.
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND AnsweringWindow(HWND mainWindow) {
    const std::vector<HWND> boxes = afx::OpenMessageBoxes();
    if (!boxes.empty()) {
        return boxes.front();
    }
    // An enabled main window is answered itself, even beside an open modeless dialog. A disabled
    // one without a usable dialog is returned as well.
    if (IsWindowEnabled(mainWindow) == FALSE) {
        if (const HWND dialog = ModalDialogOf(mainWindow)) {
            return dialog;
        }
    }
    return mainWindow;
}

}  // namespace render
