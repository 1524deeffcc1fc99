// Dialog windows built from the program's dialog tables, and the nested message loop of modal
// dialogs, message boxes and popup menus.
#pragma once

#include <functional>

#include "afx/controls/control_messages.h"
#include "win32/resource.h"

namespace afx {

// Creates the dialog window (class "#32770", a child when `child`) and its controls, positions
// converted from dialog units, combo and list boxes filled with their initial strings. The
// caller sends WM_INITDIALOG (after attaching its own procedure); null on failure.
HWND CreateDialogWindow(HINSTANCE module, const win32::DialogResource& resource, HWND parent,
                        bool child);

// Runs the calling thread's messages until `done` answers true or the window is gone. A WM_QUIT
// ends the loop and is posted again, so the outer loop ends too. Each message goes first to the
// class library's pre-translation (up to `window`), then to the dialog manager of `window`.
void RunModalLoop(HWND window, const std::function<bool()>& done);

// The class library's pre-translation: true when the message was handled.
using PreTranslateHook = bool (*)(MSG* message, HWND stop);
void SetPreTranslateHook(PreTranslateHook hook);
bool RunPreTranslateHook(MSG* message, HWND stop);

// Moves the focus to a dialog's control as the dialog manager does (Tab, WM_NEXTDLGCTL): a
// control that answers DLGC_HASSETSEL (an edit) gets EM_SETSEL 0, -1 first, so its whole text is
// selected and typing replaces it.
void SetDialogFocus(HWND control);

// Puts the focus on the dialog's first control that takes it (WS_TABSTOP, enabled, shown).
void FocusFirstControl(HWND dialog);

}  // namespace afx
