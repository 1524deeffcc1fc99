// Progress bars (range, position, step) and up-down controls (range, position, a buddy edit that
// shows the number, UDN_DELTAPOS and WM_VSCROLL on a person's step).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "afx/controls/control_input.h"
#include "afx/controls/control_model.h"
#include "afx/controls/control_procedures.h"

namespace afx::detail {
namespace {

int SetProgress(HWND window, const std::function<int(const ControlModel&)>& next) {
    int previous = 0;
    WithControlModel(window, [&](ControlModel& model) {
        previous = model.position;
        model.position = std::clamp(next(model), std::min(model.low, model.high),
                                    std::max(model.low, model.high));
    });
    InvalidateRect(window, nullptr, FALSE);
    return previous;
}

void ShowInBuddy(HWND window) {
    HWND buddy = nullptr;
    int position = 0;
    WithControlModel(window, [&](ControlModel& model) {
        buddy = model.buddy;
        position = model.position;
    });
    if (buddy != nullptr && (StyleOf(window) & UDS_SETBUDDYINT) != 0) {
        SetWindowTextA(buddy, std::to_string(position).c_str());
    }
}

// The position the buddy shows, when it shows a number.
void ReadBuddy(HWND window) {
    HWND buddy = nullptr;
    WithControlModel(window, [&](ControlModel& model) { buddy = model.buddy; });
    if (buddy == nullptr || (StyleOf(window) & UDS_SETBUDDYINT) == 0) {
        return;
    }
    char text[32];
    GetWindowTextA(buddy, text, sizeof text);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text) {
        WithControlModel(window, [&](ControlModel& model) {
            model.position = std::clamp(static_cast<int>(value), std::min(model.low, model.high),
                                        std::max(model.low, model.high));
        });
    }
}

LRESULT StepUpDown(HWND window, int delta) {
    if (!TakesInput(window)) {
        return FALSE;
    }
    ReadBuddy(window);
    int position = 0;
    WithControlModel(window, [&](ControlModel& model) { position = model.position; });
    NMUPDOWN notice{};
    notice.iPos = position;
    notice.iDelta = delta;
    if (NotifyParent(window, &notice.hdr, UDN_DELTAPOS) != 0) {
        return TRUE;  // the parent kept the position
    }
    const bool wrap = (StyleOf(window) & UDS_WRAP) != 0;
    WithControlModel(window, [&](ControlModel& model) {
        const int lowest = std::min(model.low, model.high);
        const int highest = std::max(model.low, model.high);
        // A range given high to low counts down when the person presses "up".
        const int direction = model.low <= model.high ? 1 : -1;
        int next = model.position + notice.iDelta * direction;
        if (next > highest) {
            next = wrap ? lowest : highest;
        } else if (next < lowest) {
            next = wrap ? highest : lowest;
        }
        model.position = next;
        position = next;
    });
    ShowInBuddy(window);
    InvalidateRect(window, nullptr, FALSE);
    const HWND parent = GetParent(window);
    if (parent != nullptr) {
        const UINT scroll = (StyleOf(window) & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
        SendMessageA(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)),
                     reinterpret_cast<LPARAM>(window));
        SendMessageA(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(position)),
                     reinterpret_cast<LPARAM>(window));
    }
    return TRUE;
}

}  // namespace

LRESULT ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            RunCreationHook(window);
            AddControlModel(window, ControlKind::Progress);
            break;
        case WM_NCDESTROY:
            RemoveControlModel(window);
            break;
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            LRESULT previous = 0;
            WithControlModel(window, [&](ControlModel& model) {
                previous = MAKELRESULT(static_cast<WORD>(model.low), static_cast<WORD>(model.high));
                if (message == PBM_SETRANGE) {
                    model.low = LOWORD(static_cast<DWORD_PTR>(lParam));
                    model.high = HIWORD(static_cast<DWORD_PTR>(lParam));
                } else {
                    model.low = static_cast<int>(wParam);
                    model.high = static_cast<int>(lParam);
                }
                model.position = std::clamp(model.position, std::min(model.low, model.high),
                                            std::max(model.low, model.high));
            });
            return previous;
        }
        case PBM_GETRANGE: {
            LRESULT result = 0;
            WithControlModel(window, [&](ControlModel& model) {
                if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                    range->iLow = model.low;
                    range->iHigh = model.high;
                }
                result = wParam != 0 ? model.low : model.high;
            });
            return result;
        }
        case PBM_SETPOS:
            return SetProgress(window,
                               [&](const ControlModel&) { return static_cast<int>(wParam); });
        case PBM_DELTAPOS:
            return SetProgress(window, [&](const ControlModel& model) {
                return model.position + static_cast<int>(wParam);
            });
        case PBM_STEPIT:
            // Stepping past the end starts again from the bottom, as the control does.
            return SetProgress(window, [](const ControlModel& model) {
                const int next = model.position + model.step;
                return next > std::max(model.low, model.high) ? std::min(model.low, model.high)
                                                              : next;
            });
        case PBM_SETSTEP: {
            int previous = 0;
            WithControlModel(window, [&](ControlModel& model) {
                previous = model.step;
                model.step = static_cast<int>(wParam);
            });
            return previous;
        }
        case PBM_GETPOS: {
            int position = 0;
            WithControlModel(window, [&](ControlModel& model) { position = model.position; });
            return position;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            RunCreationHook(window);
            AddControlModel(window, ControlKind::UpDown);
            WithControlModel(window, [](ControlModel& model) {
                model.low = 100;  // the control's own default range runs from 100 down to 0
                model.high = 0;
                model.position = 0;
            });
            break;
        case WM_CREATE:
            if ((StyleOf(window) & UDS_AUTOBUDDY) != 0) {
                const HWND buddy = GetWindow(window, GW_HWNDPREV);
                WithControlModel(window, [&](ControlModel& model) { model.buddy = buddy; });
            }
            break;
        case WM_NCDESTROY:
            RemoveControlModel(window);
            break;
        case UDM_SETRANGE:
        case UDM_SETRANGE32:
            WithControlModel(window, [&](ControlModel& model) {
                if (message == UDM_SETRANGE) {
                    model.low = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
                    model.high = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
                } else {
                    model.low = static_cast<int>(wParam);
                    model.high = static_cast<int>(lParam);
                }
                model.position = std::clamp(model.position, std::min(model.low, model.high),
                                            std::max(model.low, model.high));
            });
            return 0;
        case UDM_GETRANGE: {
            LRESULT range = 0;
            WithControlModel(window, [&](ControlModel& model) {
                range = MAKELRESULT(static_cast<WORD>(model.high), static_cast<WORD>(model.low));
            });
            return range;
        }
        case UDM_GETRANGE32:
            WithControlModel(window, [&](ControlModel& model) {
                if (wParam != 0) {
                    *reinterpret_cast<int*>(wParam) = model.low;
                }
                if (lParam != 0) {
                    *reinterpret_cast<int*>(lParam) = model.high;
                }
            });
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int previous = 0;
            const int wanted = message == UDM_SETPOS
                                   ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)))
                                   : static_cast<int>(lParam);
            WithControlModel(window, [&](ControlModel& model) {
                previous = model.position;
                model.position = std::clamp(wanted, std::min(model.low, model.high),
                                            std::max(model.low, model.high));
            });
            ShowInBuddy(window);
            InvalidateRect(window, nullptr, FALSE);
            return previous;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            ReadBuddy(window);
            int position = 0;
            WithControlModel(window, [&](ControlModel& model) { position = model.position; });
            return message == UDM_GETPOS ? MAKELRESULT(static_cast<WORD>(position), 0) : position;
        }
        case UDM_SETBUDDY: {
            HWND previous = nullptr;
            WithControlModel(window, [&](ControlModel& model) {
                previous = model.buddy;
                model.buddy = reinterpret_cast<HWND>(wParam);
            });
            ShowInBuddy(window);
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY: {
            HWND buddy = nullptr;
            WithControlModel(window, [&](ControlModel& model) { buddy = model.buddy; });
            return reinterpret_cast<LRESULT>(buddy);
        }
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN) {
                StepUpDown(window, wParam == VK_UP ? 1 : -1);
                return 0;
            }
            break;
        case AFXM_INPUT_CLICK:
            return StepUpDown(window, static_cast<LONG_PTR>(wParam) < 0 ? -1 : 1);
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail
