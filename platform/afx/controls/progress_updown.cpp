// Progress bars (range, position, step) and up-down controls (range, position, a buddy edit that
// shows the number, UDN_DELTAPOS and WM_VSCROLL on a person's step).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"

namespace afx::detail {
namespace {

// Both controls keep their numbers in a state record per window and hold the position inside the
// range, whichever end of it is larger. Progress messages that move the bar go through
// SetProgress, which clamps, repaints and returns the old position. An up-down control also shares
// its position with a buddy window: ReadBuddy takes in what was typed there before the position is
// used, and ShowInBuddy writes the result back. Key and click steps run through StepUpDown, which
// asks the parent first and tells it afterwards, while UDM_SETPOS changes the position without
// either message.
int SetProgress(HWND window, const std::function<int(const ProgressState&)>& next) {
    int previous = 0;
    WithControlState<ProgressState>(window, [&](ProgressState& bar) {
        previous = bar.position;
        // std::clamp needs its lower bound first, and a range may be given high to low, hence min
        // and max. With a range of 100 to 0, a wanted 130 becomes 100.
        bar.position =
            std::clamp(next(bar), std::min(bar.low, bar.high), std::max(bar.low, bar.high));
    });
    InvalidateRect(window, nullptr, FALSE);
    return previous;
}

// Writes the position as decimal text, and does nothing without a buddy or without
// UDS_SETBUDDYINT. Buddy and position are copied out first, because SetWindowTextA sends a message
// to another window and so runs after the state callback has finished.
void ShowInBuddy(HWND window) {
    HWND buddy = nullptr;
    int position = 0;
    WithControlState<UpDownState>(window, [&](UpDownState& updown) {
        buddy = updown.buddy;
        position = updown.position;
    });
    if (buddy != nullptr && (StyleOf(window) & UDS_SETBUDDYINT) != 0) {
        SetWindowTextA(buddy, std::to_string(position).c_str());
    }
}

// The position the buddy shows, when it shows a number.
void ReadBuddy(HWND window) {
    HWND buddy = nullptr;
    WithControlState<UpDownState>(window, [&](UpDownState& updown) { buddy = updown.buddy; });
    if (buddy == nullptr || (StyleOf(window) & UDS_SETBUDDYINT) == 0) {
        return;
    }
    char text[32];
    GetWindowTextA(buddy, text, sizeof text);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol leaves `end` at the start when it finds no digits, so an empty or non-numeric buddy
    // keeps the stored position. A leading number is enough: "12 px" gives 12. In a range of 0 to
    // 10, "25" is stored as 10.
    if (end != text) {
        WithControlState<UpDownState>(window, [&](UpDownState& updown) {
            updown.position = std::clamp(static_cast<int>(value), std::min(updown.low, updown.high),
                                         std::max(updown.low, updown.high));
        });
    }
}

// Returns FALSE when the control takes no input, and TRUE otherwise, even when the parent vetoes
// the step or the position is already at its limit.
LRESULT StepUpDown(HWND window, int delta) {
    if (!TakesInput(window)) {
        return FALSE;
    }
    // A number typed into the buddy becomes the starting point, so the notification below reports
    // the position the person sees.
    ReadBuddy(window);
    int position = 0;
    WithControlState<UpDownState>(window, [&](UpDownState& updown) { position = updown.position; });
    NMUPDOWN notice{};
    notice.iPos = position;
    notice.iDelta = delta;
    // The parent gets the notice itself, not a copy, so a handler can change iDelta; the step
    // below uses notice.iDelta rather than `delta` for that reason.
    if (NotifyParent(window, &notice.hdr, UDN_DELTAPOS) != 0) {
        return TRUE;  // the parent kept the position
    }
    const bool wrap = (StyleOf(window) & UDS_WRAP) != 0;
    WithControlState<UpDownState>(window, [&](UpDownState& updown) {
        const int lowest = std::min(updown.low, updown.high);
        const int highest = std::max(updown.low, updown.high);
        // A range given high to low counts down when the person presses "up".
        const int direction = updown.low <= updown.high ? 1 : -1;
        // Range 0 to 10 at 10 with delta 1 gives 11, which becomes 0 with UDS_WRAP and stays 10
        // without. Range 10 to 0 at 5 with delta 1 gives 4. Wrapping lands on the opposite end
        // whatever the overshoot, so a step of 5 from 8 also gives 0.
        int next = updown.position + notice.iDelta * direction;
        if (next > highest) {
            next = wrap ? lowest : highest;
        } else if (next < lowest) {
            next = wrap ? highest : lowest;
        }
        updown.position = next;
        position = next;
    });
    // The buddy is updated before the parent hears of the step, so a scroll handler that reads the
    // buddy's text finds the new number.
    ShowInBuddy(window);
    InvalidateRect(window, nullptr, FALSE);
    const HWND parent = GetParent(window);
    if (parent != nullptr) {
        const UINT scroll = (StyleOf(window) & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
        // The message has room for the low 16 bits of the position; UDM_GETPOS32 gives the whole
        // value. SB_ENDSCROLL follows at once, since each step is a complete scroll.
        SendMessageA(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)),
                     reinterpret_cast<LPARAM>(window));
        SendMessageA(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(position)),
                     reinterpret_cast<LPARAM>(window));
    }
    return TRUE;
}

}  // namespace

LRESULT ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<ProgressState>(window, message);
    switch (message) {
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            LRESULT previous = 0;
            WithControlState<ProgressState>(window, [&](ProgressState& bar) {
                // The old range is returned packed as two 16-bit words for both messages, so ends
                // set by PBM_SETRANGE32 that do not fit a word are cut.
                previous = MAKELRESULT(static_cast<WORD>(bar.low), static_cast<WORD>(bar.high));
                if (message == PBM_SETRANGE) {
                    // The short form reads both ends as unsigned words, low end in the low word:
                    // MAKELPARAM(0, 100) gives 0 to 100. Negative ends need PBM_SETRANGE32.
                    bar.low = LOWORD(static_cast<DWORD_PTR>(lParam));
                    bar.high = HIWORD(static_cast<DWORD_PTR>(lParam));
                } else {
                    bar.low = static_cast<int>(wParam);
                    bar.high = static_cast<int>(lParam);
                }
                // A narrower range pulls the position in with it: 80 becomes 50 when the range
                // changes to 0 to 50.
                bar.position = std::clamp(bar.position, std::min(bar.low, bar.high),
                                          std::max(bar.low, bar.high));
            });
            return previous;
        }
        case PBM_GETRANGE: {
            LRESULT result = 0;
            WithControlState<ProgressState>(window, [&](ProgressState& bar) {
                // The PBRANGE is optional; a caller that passes null still gets one end of the
                // range as the result, the low one when wParam is nonzero.
                if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                    range->iLow = bar.low;
                    range->iHigh = bar.high;
                }
                result = wParam != 0 ? bar.low : bar.high;
            });
            return result;
        }
        case PBM_SETPOS:
            return SetProgress(window,
                               [&](const ProgressState&) { return static_cast<int>(wParam); });
        case PBM_DELTAPOS:
            return SetProgress(window, [&](const ProgressState& bar) {
                // The cast to int restores the sign of a negative delta: 30 with -10 gives 20.
                return bar.position + static_cast<int>(wParam);
            });
        case PBM_STEPIT:
            // Stepping past the end starts again from the bottom, as the control does.
            return SetProgress(window, [](const ProgressState& bar) {
                // With range 0 to 100 and step 10, 90 goes to 100 and stays there, and the next
                // step gives 110 and so 0. A negative step that passes the bottom is not wrapped;
                // SetProgress clamps it.
                const int next = bar.position + bar.step;
                return next > std::max(bar.low, bar.high) ? std::min(bar.low, bar.high) : next;
            });
        case PBM_SETSTEP: {
            int previous = 0;
            WithControlState<ProgressState>(window, [&](ProgressState& bar) {
                previous = bar.step;
                bar.step = static_cast<int>(wParam);
            });
            return previous;
        }
        case PBM_GETPOS: {
            int position = 0;
            WithControlState<ProgressState>(window,
                                            [&](ProgressState& bar) { position = bar.position; });
            return position;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<UpDownState>(window, message);
    switch (message) {
        case WM_CREATE:
            if ((StyleOf(window) & UDS_AUTOBUDDY) != 0) {
                // The buddy is the window just before this one in the z-order, so it has to exist
                // before the up-down control is created.
                const HWND buddy = GetWindow(window, GW_HWNDPREV);
                WithControlState<UpDownState>(window,
                                              [&](UpDownState& updown) { updown.buddy = buddy; });
            }
            break;
        case UDM_SETRANGE:
        case UDM_SETRANGE32:
            WithControlState<UpDownState>(window, [&](UpDownState& updown) {
                if (message == UDM_SETRANGE) {
                    // The short form packs the ends the other way round from PBM_SETRANGE, high
                    // end in the low word, and as signed shorts: MAKELPARAM(100, 0) gives low 0
                    // and high 100.
                    updown.low = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
                    updown.high = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
                } else {
                    updown.low = static_cast<int>(wParam);
                    updown.high = static_cast<int>(lParam);
                }
                updown.position = std::clamp(updown.position, std::min(updown.low, updown.high),
                                             std::max(updown.low, updown.high));
            });
            return 0;
        case UDM_GETRANGE: {
            LRESULT range = 0;
            WithControlState<UpDownState>(window, [&](UpDownState& updown) {
                range = MAKELRESULT(static_cast<WORD>(updown.high), static_cast<WORD>(updown.low));
            });
            return range;
        }
        case UDM_GETRANGE32:
            WithControlState<UpDownState>(window, [&](UpDownState& updown) {
                // Either pointer may be null when the caller wants just one end.
                if (wParam != 0) {
                    *reinterpret_cast<int*>(wParam) = updown.low;
                }
                if (lParam != 0) {
                    *reinterpret_cast<int*>(lParam) = updown.high;
                }
            });
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int previous = 0;
            // UDM_SETPOS takes a signed 16-bit value, so a low word of 0xFFFF means -1;
            // UDM_SETPOS32 uses lParam as an int.
            const int wanted = message == UDM_SETPOS
                                   ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)))
                                   : static_cast<int>(lParam);
            WithControlState<UpDownState>(window, [&](UpDownState& updown) {
                previous = updown.position;
                updown.position = std::clamp(wanted, std::min(updown.low, updown.high),
                                             std::max(updown.low, updown.high));
            });
            ShowInBuddy(window);
            InvalidateRect(window, nullptr, FALSE);
            return previous;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            // Typing in the buddy does not update the stored position by itself, so the text is
            // read when the position is asked for.
            ReadBuddy(window);
            int position = 0;
            WithControlState<UpDownState>(window,
                                          [&](UpDownState& updown) { position = updown.position; });
            // The short form returns the position in the low word with a zero high word, so -1
            // comes back as 65535 and the caller has to cast to SHORT.
            return message == UDM_GETPOS ? MAKELRESULT(static_cast<WORD>(position), 0) : position;
        }
        case UDM_SETBUDDY: {
            HWND previous = nullptr;
            WithControlState<UpDownState>(window, [&](UpDownState& updown) {
                previous = updown.buddy;
                updown.buddy = reinterpret_cast<HWND>(wParam);
            });
            // The new buddy shows the current position at once; the old one keeps the text it had.
            ShowInBuddy(window);
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY: {
            HWND buddy = nullptr;
            WithControlState<UpDownState>(window,
                                          [&](UpDownState& updown) { buddy = updown.buddy; });
            return reinterpret_cast<LRESULT>(buddy);
        }
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN) {
                StepUpDown(window, wParam == VK_UP ? 1 : -1);
                return 0;
            }
            break;
        case AFXM_INPUT_CLICK:
            // Just the sign of wParam counts: negative steps down, zero or positive steps up, by
            // one either way.
            return StepUpDown(window, static_cast<LONG_PTR>(wParam) < 0 ? -1 : 1);
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail
