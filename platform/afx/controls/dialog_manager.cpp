// The dialog class's procedure, the dialog manager's keyboard handling, the dialog item calls,
// dialogs built from tables and the modal message loop.
#include "afx/controls/dialog_manager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/controls/control_base.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "win32/window_text.h"

namespace afx {
namespace {

std::atomic<PreTranslateHook> preTranslateHook{nullptr};

std::vector<HWND> ChildrenOf(HWND dialog) {
    std::vector<HWND> children;
    for (HWND each = GetWindow(dialog, GW_CHILD); each != nullptr;
         each = GetWindow(each, GW_HWNDNEXT)) {
        children.push_back(each);
    }
    return children;
}

bool TakesFocus(HWND control) {
    return (StyleOf(control) & WS_TABSTOP) != 0 && IsWindowEnabled(control) &&
           IsWindowVisible(control);
}

// The control that had the focus when the dialog was last deactivated, if it can take it back.
HWND SavedFocusOf(HWND dialog) {
    const auto state = ReadControlState<DialogState>(dialog);
    const HWND last = state ? state->lastFocus : nullptr;
    return last != nullptr && IsChild(dialog, last) && IsWindowEnabled(last) ? last : nullptr;
}

// The dialog a control belongs to: its nearest ancestor of the dialog class that is not a
// DS_CONTROL child (a form view's page is part of its parent's navigation).
HWND DefaultButtonOf(HWND dialog) {
    const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    const int id = HIWORD(static_cast<DWORD_PTR>(answer)) == DC_HASDEFID ? LOWORD(answer) : IDOK;
    return GetDlgItem(dialog, id);
}

}  // namespace

void SetPreTranslateHook(PreTranslateHook hook) {
    preTranslateHook.store(hook);
}

bool RunPreTranslateHook(MSG* message, HWND stop) {
    const PreTranslateHook hook = preTranslateHook.load();
    return hook != nullptr && hook(message, stop);
}

void SetDialogFocus(HWND control) {
    // The dialog manager selects the whole text of an edit it moves the focus into, so typing
    // replaces it, as on Win32.
    if ((SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        SendMessageA(control, EM_SETSEL, 0, -1);
    }
    SetFocus(control);
}

void FocusFirstControl(HWND dialog) {
    for (HWND control : ChildrenOf(dialog)) {
        if (TakesFocus(control)) {
            SetFocus(control);
            return;
        }
    }
}

HWND CreateDialogWindow(HINSTANCE module, const win32::DialogResource& resource, HWND parent,
                        bool child) {
    RegisterControlClasses();
    DWORD style = resource.style;
    if (child) {
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD;
    }
    const bool visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;
    const RECT units{resource.x, resource.y, resource.x + resource.cx, resource.y + resource.cy};
    RECT pixels = win32::DialogUnitsToPixels(units);
    RECT frame{0, 0, pixels.right - pixels.left, pixels.bottom - pixels.top};
    AdjustWindowRectEx(&frame, style, FALSE, resource.exStyle);
    int x = pixels.left;
    int y = pixels.top;
    if (!child) {
        RECT ownerRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent != nullptr) {
            GetWindowRect(parent, &ownerRect);
        }
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        if ((resource.style & DS_CENTER) != 0) {
            x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
            y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
        } else if ((resource.style & DS_ABSALIGN) == 0 && parent != nullptr) {
            x += ownerRect.left;
            y += ownerRect.top;
        }
    }
    const HWND dialog = CreateWindowExA(
        resource.exStyle | (child ? WS_EX_CONTROLPARENT : 0), kDialogClassName,
        resource.caption.c_str(), style, x, y, frame.right - frame.left, frame.bottom - frame.top,
        parent, child ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(resource.id)) : nullptr,
        module, nullptr);
    if (dialog == nullptr) {
        return nullptr;
    }
    for (const win32::DialogItemResource& item : resource.items) {
        const RECT at =
            win32::DialogUnitsToPixels(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy});
        const HWND control = CreateWindowExA(
            item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, at.left,
            at.top, at.right - at.left, at.bottom - at.top, dialog,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<WORD>(item.id))), module,
            nullptr);
        if (control == nullptr) {
            DestroyWindow(dialog);
            return nullptr;
        }
        for (const std::string& text : item.initialItems) {
            const bool combo = win32::FoldName(item.className) == "COMBOBOX";
            SendMessageA(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    if (visible) {
        SetWindowLongA(dialog, GWL_STYLE, static_cast<LONG>(StyleOf(dialog) | WS_VISIBLE));
    }
    return dialog;
}

void RunModalLoop(HWND window, const std::function<bool()>& done) {
    while (!done() && IsWindow(window)) {
        MSG message;
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (RunPreTranslateHook(&message, window)) {
            continue;
        }
        if (IsDialogMessageA(window, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

namespace detail {

LRESULT DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(window, message, wParam, lParam);
}

}  // namespace detail
}  // namespace afx

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    afx::KeepControlState<afx::DialogState>(dialog, message);
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case DM_GETDEFID: {
            const auto state = afx::ReadControlState<afx::DialogState>(dialog);
            const int id = state ? state->defaultId : IDOK;
            return MAKELRESULT(static_cast<WORD>(id), DC_HASDEFID);
        }
        case DM_SETDEFID:
            afx::WithControlState<afx::DialogState>(dialog, [&](afx::DialogState& state) {
                state.defaultId = static_cast<int>(wParam);
            });
            return TRUE;
        case WM_CLOSE:
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case WM_NEXTDLGCTL: {
            const HWND next = LOWORD(lParam) != 0
                                  ? reinterpret_cast<HWND>(wParam)
                                  : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
            if (next != nullptr) {
                afx::SetDialogFocus(next);
            }
            return 0;
        }
        case WM_ACTIVATE: {
            // A dialog keeps its control's focus while another window is active and gives it
            // back on activation; it never takes the focus itself.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(dialog, focus)) {
                    afx::WithControlState<afx::DialogState>(
                        dialog, [&](afx::DialogState& state) { state.lastFocus = focus; });
                }
            } else if (HIWORD(wParam) == 0) {
                const HWND last = afx::SavedFocusOf(dialog);
                if (last != nullptr) {
                    SetFocus(last);
                }
            }
            return 0;
        }
        case WM_SETFOCUS: {
            // Given the focus itself, a dialog hands it to its saved or first control, the way
            // Tab would.
            HWND target = afx::SavedFocusOf(dialog);
            if (target == nullptr) {
                target = GetNextDlgTabItem(dialog, nullptr, FALSE);
            }
            if (target != nullptr) {
                afx::SetDialogFocus(target);
            }
            return 0;
        }
        case WM_GETDLGCODE:
            return 0;
        default:
            break;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND each : afx::ChildrenOf(dialog)) {
        if (afx::TakesFocus(each) || each == control) {
            stops.push_back(each);
        }
    }
    if (stops.empty()) {
        return nullptr;
    }
    std::size_t at = 0;
    while (at < stops.size() && stops[at] != control) {
        ++at;
    }
    if (at == stops.size()) {
        return previous ? stops.back() : stops.front();
    }
    for (std::size_t step = 1; step <= stops.size(); ++step) {
        const std::size_t next =
            previous ? (at + stops.size() - step) % stops.size() : (at + step) % stops.size();
        if (afx::TakesFocus(stops[next])) {
            return stops[next];
        }
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    return GetNextDlgTabItem(dialog, control, previous);
}

BOOL IsDialogMessageA(HWND dialog, MSG* message) {
    if (message == nullptr || dialog == nullptr ||
        (message->hwnd != dialog && !IsChild(dialog, message->hwnd))) {
        return FALSE;
    }
    const LRESULT code = SendMessageA(message->hwnd, WM_GETDLGCODE, message->wParam,
                                      reinterpret_cast<LPARAM>(message));
    if (message->message == WM_KEYDOWN && (code & DLGC_WANTALLKEYS) == 0) {
        switch (message->wParam) {
            case VK_TAB:
                if ((code & DLGC_WANTTAB) == 0) {
                    // Through the dialog, as on Win32: a dialog may answer WM_NEXTDLGCTL itself.
                    SendMessageA(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
                    return TRUE;
                }
                break;
            case VK_RETURN: {
                HWND button = message->hwnd;
                const LRESULT buttonCode = SendMessageA(button, WM_GETDLGCODE, 0, 0);
                if ((buttonCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0) {
                    button = afx::DefaultButtonOf(dialog);
                }
                if (button != nullptr && !IsWindowEnabled(button)) {
                    MessageBeep(MB_OK);
                    return TRUE;
                }
                const int id = button != nullptr ? GetDlgCtrlID(button) : IDOK;
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_ESCAPE:
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            default:
                break;
        }
    }
    if (message->message == WM_CHAR && (code & DLGC_WANTALLKEYS) == 0 &&
        (message->wParam == '\r' || message->wParam == 0x1B ||
         (message->wParam == '\t' && (code & DLGC_WANTTAB) == 0))) {
        return TRUE;
    }
    TranslateMessage(message);
    DispatchMessageA(message);
    return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    const HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) {
        return FALSE;
    }
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    const HWND button = GetDlgItem(dialog, id);
    return button == nullptr ? 0 : static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        if (const HWND button = GetDlgItem(dialog, id)) {
            SendMessageA(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char text[64] = {0};
    if (translated != nullptr) {
        *translated = FALSE;
    }
    if (GetDlgItem(dialog, id) == nullptr) {
        return 0;
    }
    GetDlgItemTextA(dialog, id, text, sizeof text);
    const char* start = text;
    while (*start == ' ') {
        ++start;
    }
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    while (end != nullptr && *end == ' ') {
        ++end;
    }
    if (end == start || end == nullptr || *end != '\0' || (!isSigned && value < 0) ||
        value > 0xFFFFFFFFLL || value < -0x80000000LL) {
        return 0;
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    const std::string text =
        isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? 0 : SendMessageA(control, message, wParam, lParam);
}

BOOL MapDialogRect(HWND, LPRECT rect) {
    if (rect == nullptr) {
        return FALSE;
    }
    *rect = win32::DialogUnitsToPixels(*rect);
    return TRUE;
}
