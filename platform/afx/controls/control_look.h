// How a control looks beyond its own state record, chosen by others at run time: the text and
// background colours its parent picks when the control paints (WM_CTLCOLOR*), the cursor set
// while the pointer is over it (WM_SETCURSOR), and the tip a tooltip control holds for it. Kept
// beside the control's record, so the text view, the automation (`simhost ui dump`) and the
// graphical renderer show what a Win32 screen would.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "afx/controls/control_messages.h"

namespace afx {

struct ControlLook {
    // The parent's choice at the control's latest paint; empty when it left the standard look.
    std::optional<COLORREF> textColor;
    std::optional<COLORREF> backColor;  // the brush it returned; empty for a hollow brush
    // What WM_SETCURSOR set when the pointer last came over the control; null: the arrow.
    HCURSOR cursor = nullptr;
    std::string tooltip;  // the text of the tool a tooltip control keeps for this window
};

// A copy of the window's look; an untouched window reads as the standard look. Any thread.
ControlLook ReadControlLook(HWND window);

// Asks the parent for the control's colours as Win32 does before painting: `message` is the
// WM_CTLCOLOR* of the control's kind, wParam a context of the control, lParam the control. The
// answer (a brush, or 0 for no choice) and the context's text colour are kept. Runs on the
// control's thread, from its WM_PAINT.
void AskParentColors(HWND control, UINT message);

// The cursor the pointer shows over the window (afx::MovePointer keeps it).
void KeepControlCursor(HWND window, HCURSOR cursor);

// A tooltip control holds `text` for the window (empty: the tool was taken away).
void KeepControlTooltip(HWND window, const std::string& text);

// Changes the window's look under the records' mutex; nothing for a window without a state
// record (control_state.h), whose look would outlive it. `change` must not send a message.
void ChangeControlLook(HWND window, const std::function<void(ControlLook&)>& change);

}  // namespace afx
