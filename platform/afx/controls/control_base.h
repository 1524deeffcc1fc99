// What every control procedure stands on: notifications to the parent, the class library's
// creation hook, a window's style and whether it takes input, UTF-8 text helpers, and the
// registration of the control classes. Each kind's own state is in control_state.h.
#pragma once

#include <string>

#include "afx/controls/control_messages.h"

namespace afx {

// Sends WM_COMMAND with the control's id and `code` to its parent.
void NotifyParentCommand(HWND control, WORD code);
// Fills the header and sends WM_NOTIFY to the parent; returns the parent's answer.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);

// The class library's hook, called by every control and dialog procedure at WM_NCCREATE before
// anything else, so a C++ window object that is being created is attached to its handle in time
// for WM_NCCREATE and WM_CREATE.
using CreationHook = void (*)(HWND window);
void SetCreationHook(CreationHook hook);
void RunCreationHook(HWND window);

// Style bits of a window (GWL_STYLE), and whether it takes a person's input: enabled (with every
// ancestor) and shown.
DWORD StyleOf(HWND window);
bool TakesInput(HWND window);
// A person's move of the focus to the control (AFXM_INPUT_FOCUS): TRUE when it took the focus,
// FALSE when it does not take input.
LRESULT FocusByInput(HWND window);
// The tail of the procedures of controls a person can focus: AFXM_INPUT_FOCUS moves the focus
// there (FocusByInput), every other message goes to DefWindowProcA.
LRESULT FocusableControlDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// UTF-8 helpers: characters counted, a text cut to `count` characters, the last one dropped.
int CharacterCount(const std::string& text);
std::string FirstCharacters(const std::string& text, int count);
void DropLastCharacter(std::string& text);
// Copies `text` into a caller's buffer of `size` bytes, cut to fit and always terminated (the
// ...A requests that read an item's text: LVM_GETITEMTEXTA, LVM_GETCOLUMNA, TCM_GETITEMA).
void CopyTextOut(const std::string& text, LPSTR buffer, int size);

// Registers the control classes once per process (InitCommonControls calls it).
void RegisterControlClasses();

}  // namespace afx
