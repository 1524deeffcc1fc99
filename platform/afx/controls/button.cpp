// Push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_look.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "afx/owner_draw.h"

namespace afx::detail {
namespace {

// Runs the behaviour of the button kinds in one window procedure, with the kind read afresh from
// the style bits whenever it matters. The check mark, pushed flag and image live in the window's
// ButtonState record, which the helpers read and change. BM_CLICK, the space key and the
// automation input messages all end in Click, which updates the check state and then tells the
// parent. BM_SETCHECK changes the state without that notification. Messages that are not finished
// in the switch go on to FocusableControlDefault.
DWORD TypeOf(HWND window) {
    return StyleOf(window) & BS_TYPEMASK;
}

bool IsCheckable(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
           type == BS_3STATE || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void SetCheck(HWND window, int check) {
    WithControlState<ButtonState>(window, [&](ButtonState& button) { button.check = check; });
    // Asks for a repaint without erasing the background; the parent is not told.
    InvalidateRect(window, nullptr, FALSE);
}

int GetCheck(HWND window) {
    const auto button = ReadControlState<ButtonState>(window);
    return button ? button->check : BST_UNCHECKED;
}

// The radio buttons of the window's group: from the group's first control (WS_GROUP) up to the
// next control that starts a group.
std::vector<HWND> GroupOf(HWND window) {
    std::vector<HWND> siblings;
    // Starts at the first sibling in z-order, not at the window, because the group may begin
    // before it.
    for (HWND each = GetWindow(window, GW_HWNDFIRST); each != nullptr;
         each = GetWindow(each, GW_HWNDNEXT)) {
        siblings.push_back(each);
    }
    std::size_t self = 0;
    while (self < siblings.size() && siblings[self] != window) {
        ++self;
    }
    std::size_t first = self;
    // Stops at once if the window itself carries WS_GROUP. For siblings A (group), B, C (group), D
    // and window B, it steps from index 1 back to 0, and the loop below collects A and B and ends
    // at C.
    while (first > 0 && (StyleOf(siblings[first]) & WS_GROUP) == 0) {
        --first;
    }
    std::vector<HWND> group;
    for (std::size_t i = first; i < siblings.size(); ++i) {
        // The test on i keeps the group's own opening WS_GROUP from ending it immediately.
        if (i > first && (StyleOf(siblings[i]) & WS_GROUP) != 0) {
            break;
        }
        group.push_back(siblings[i]);
    }
    return group;
}

// What a click does to the model before BN_CLICKED: the automatic kinds change their state.
void Click(HWND window) {
    const DWORD type = TypeOf(window);
    // A group box is only a frame, so it neither changes nor sends BN_CLICKED.
    if (type == BS_GROUPBOX) {
        return;
    }
    switch (type) {
        case BS_AUTOCHECKBOX:
            // A state other than checked, indeterminate included, becomes checked.
            SetCheck(window, GetCheck(window) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked 0, checked 1, indeterminate 2 and back to 0.
            SetCheck(window, (GetCheck(window) + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            for (HWND each : GroupOf(window)) {
                // The group can hold controls of other kinds, so each is asked through
                // WM_GETDLGCODE whether it is a radio button before it is unchecked.
                const bool radio =
                    (SendMessageA(each, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
                if (each != window && radio) {
                    SendMessageA(each, BM_SETCHECK, BST_UNCHECKED, 0);
                }
            }
            SetCheck(window, BST_CHECKED);
            break;
        // The kinds without automatic behaviour keep their state; the parent decides what to do on
        // BN_CLICKED.
        default:
            break;
    }
    // Sent after the state change, so a handler that reads the check sees the new value.
    NotifyParentCommand(window, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Gets the message before the switch, since many cases return directly and would otherwise
    // hide it.
    KeepControlState<ButtonState>(window, message);
    switch (message) {
        case BM_GETCHECK:
            return IsCheckable(TypeOf(window)) ? GetCheck(window) : BST_UNCHECKED;
        case BM_SETCHECK:
            if (IsCheckable(TypeOf(window))) {
                // Keeps the low two bits only, so a wParam of 5 is stored as 1.
                SetCheck(window, static_cast<int>(wParam) & 3);
            }
            return 0;
        case BM_GETSTATE: {
            const auto button = ReadControlState<ButtonState>(window);
            // The check value sits in the low two bits, so the pushed and focus flags can be added
            // without clashing: checked and focused gives 1 | 8 = 9.
            const LRESULT state = button ? button->check | (button->pushed ? BST_PUSHED : 0) : 0;
            return state | (GetFocus() == window ? BST_FOCUS : 0);
        }
        case BM_SETSTATE:
            WithControlState<ButtonState>(
                window, [&](ButtonState& button) { button.pushed = wParam != 0; });
            return 0;
        case BM_SETSTYLE: {
            // Replaces the low 16 bits, where the button styles are, and keeps the WS_ bits above
            // them. Style 0x50010003 with wParam 9 becomes 0x50010009.
            const DWORD style =
                (StyleOf(window) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
            SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
            return 0;
        }
        case BM_SETIMAGE: {
            // The old handle is handed back to the sender; nothing is freed here, so the button
            // does not own its image.
            HANDLE previous = nullptr;
            WithControlState<ButtonState>(window, [&](ButtonState& button) {
                previous = button.image;
                button.image = reinterpret_cast<HANDLE>(lParam);
            });
            return reinterpret_cast<LRESULT>(previous);
        }
        case BM_GETIMAGE: {
            const auto button = ReadControlState<ButtonState>(window);
            return reinterpret_cast<LRESULT>(button ? button->image : nullptr);
        }
        case BM_CLICK:
            if (TakesInput(window)) {
                Click(window);
            }
            return 0;
        case WM_GETDLGCODE: {
            const DWORD type = TypeOf(window);
            // Click depends on this answer to find the other radio buttons of a group, so both
            // radio kinds must report DLGC_RADIOBUTTON.
            if (IsRadio(type)) {
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            }
            if (type == BS_DEFPUSHBUTTON) {
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            }
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) {
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            }
            return type == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
        }
        case WM_KEYUP:
            // Acting on release means that holding the key, which repeats only WM_KEYDOWN, still
            // gives one click.
            if (wParam == VK_SPACE && TakesInput(window)) {
                Click(window);
            }
            return 0;
        case WM_SETFOCUS:
            // Focus changes are reported only to parents that asked with BS_NOTIFY, whereas
            // BN_CLICKED does not depend on it.
            if ((StyleOf(window) & BS_NOTIFY) != 0) {
                NotifyParentCommand(window, BN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            if ((StyleOf(window) & BS_NOTIFY) != 0) {
                NotifyParentCommand(window, BN_KILLFOCUS);
            }
            return 0;
        case WM_PAINT:
            // The parent draws the whole item, so this path returns without asking for colours;
            // the pushed flag is passed to it as ODS_SELECTED.
            if (TypeOf(window) == BS_OWNERDRAW) {
                OwnerDrawItem item;
                item.state = OwnerDrawState(window);
                const auto button = ReadControlState<ButtonState>(window);
                item.state |= button && button->pushed ? ODS_SELECTED : 0;
                GetClientRect(window, &item.rect);
                PaintOwnerDrawn(window, ODT_BUTTON, {item});
                return 0;
            }
            // As on Win32, only a push button asks as a button; the others are drawn as text.
            AskParentColors(window,
                            TypeOf(window) == BS_PUSHBUTTON || TypeOf(window) == BS_DEFPUSHBUTTON
                                ? WM_CTLCOLORBTN
                                : WM_CTLCOLORSTATIC);
            break;
        case AFXM_INPUT_CLICK:
            // The group box is refused here because Click would ignore it, and the sender would be
            // told that the click had worked.
            if (!TakesInput(window) || TypeOf(window) == BS_GROUPBOX) {
                return FALSE;
            }
            // Focus moves before the click, so the parent's BN_CLICKED handler finds the button
            // focused. BM_CLICK leaves the focus alone.
            SetFocus(window);
            Click(window);
            return TRUE;
        case AFXM_INPUT_CHECK: {
            const DWORD type = TypeOf(window);
            if (!TakesInput(window) || !IsCheckable(type)) {
                return FALSE;
            }
            const int wanted = static_cast<int>(wParam);
            // Already in the wanted state counts as success, without a click and so without
            // BN_CLICKED.
            if (GetCheck(window) == wanted) {
                return TRUE;
            }
            if (IsRadio(type) && wanted != BST_CHECKED) {
                return FALSE;  // a person unchecks a radio button only by choosing another
            }
            SetFocus(window);
            // Goes through Click rather than SetCheck, so the parent is notified and choosing an
            // automatic radio button unchecks the rest of its group.
            Click(window);
            return TRUE;
        }
        default:
            break;
    }
    return FocusableControlDefault(window, message, wParam, lParam);
}

}  // namespace afx::detail
