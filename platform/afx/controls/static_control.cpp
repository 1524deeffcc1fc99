// Statics: text, an icon or a bitmap; a click reaches the parent only with SS_NOTIFY.
#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_look.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"

namespace afx::detail {

// Keeps one image handle per static and swaps it on request, handing the old handle back to the
// caller. Painting asks the parent for colors and then goes on to the default procedure, and a
// click becomes STN_CLICKED for the parent if the control takes input and has SS_NOTIFY.
LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<StaticState>(window, message);
    switch (message) {
        case STM_SETICON:
        case STM_SETIMAGE: {
            HANDLE previous = nullptr;
            // STM_SETICON carries its handle in wParam, STM_SETIMAGE in lParam, where wParam is
            // the image type.
            const HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
            WithControlState<StaticState>(window, [&](StaticState& state) {
                previous = state.image;
                state.image = image;
            });
            InvalidateRect(window, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(previous);
        }
        case STM_GETICON:
        case STM_GETIMAGE: {
            const auto state = ReadControlState<StaticState>(window);
            return reinterpret_cast<LRESULT>(state ? state->image : nullptr);
        }
        case WM_PAINT:
            AskParentColors(window, WM_CTLCOLORSTATIC);
            break;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case AFXM_INPUT_CLICK:
            // FALSE tells the sender that the click had no effect, and the parent hears nothing.
            if (!TakesInput(window) || (StyleOf(window) & SS_NOTIFY) == 0) {
                return FALSE;
            }
            NotifyParentCommand(window, STN_CLICKED);
            return TRUE;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail
