// A person's input on a control runs on the control's thread, and its handler may open a modal
// window (a message box, a dialog) that waits for the person. Whoever gives the input (the
// automation, the text view) must not wait for that person: the input is sent from a thread of
// its own, and the giver waits only until the handler has ended or is waiting in a modal loop.
#pragma once

#include <chrono>
#include <functional>

#include "render/text_input.h"
#include "win32/types.h"

namespace render {

enum class InputOutcome {
    Done,     // the control took the input and its handlers have run
    Refused,  // the control refused it (disabled, hidden, read-only, no such item)
    Waiting,  // its handler opened a modal window, or is still running after `patience`
};

// Sends `input` (a call that sends to a control in `top`) from a thread of its own, and waits
// until it has returned, or `top`'s process opened a modal window meanwhile, or `patience`
// passed.
InputOutcome RunInput(HWND top, std::function<bool()> input,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));

// Waits until `window`'s thread has handled `posted` messages posted to it before the call: its
// loop runs messages sent from other threads before each posted one, so each answered send
// shows one more posted message handled. Bounded by `patience` per message.
void WaitForPostedInput(HWND window, int posted,
                        std::chrono::milliseconds patience = std::chrono::seconds(2));

// Gives `action` (what a key or a click means, decided on a snapshot of `top`) as a person's
// input: through RunInput, or, for a key, through the window's own loop. Renderers call it on a
// thread of their own, in the order the person acted.
void GiveAction(HWND top, const KeyAction& action);

// A shown, enabled window `mainWindow` owns (directly or through others): the modal dialog a
// handler opened. Topmost first, so the newest one; null when there is none.
HWND ModalDialogOf(HWND mainWindow);
// The window a person answers now: the newest message box, else the modal dialog the disabled
// main window waits on, else the main window itself.
HWND AnsweringWindow(HWND mainWindow);

}  // namespace render
