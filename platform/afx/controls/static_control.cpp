// Statics: text, an icon or a bitmap; a click reaches the parent only with SS_NOTIFY.
#include "afx/controls/control_input.h"
#include "afx/controls/control_model.h"
#include "afx/controls/control_procedures.h"

namespace afx::detail {

LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            RunCreationHook(window);
            AddControlModel(window, ControlKind::Static);
            break;
        case WM_NCDESTROY:
            RemoveControlModel(window);
            break;
        case STM_SETICON:
        case STM_SETIMAGE: {
            HANDLE previous = nullptr;
            const HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
            WithControlModel(window, [&](ControlModel& model) {
                previous = model.image;
                model.image = image;
            });
            InvalidateRect(window, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(previous);
        }
        case STM_GETICON:
        case STM_GETIMAGE: {
            HANDLE image = nullptr;
            WithControlModel(window, [&](ControlModel& model) { image = model.image; });
            return reinterpret_cast<LRESULT>(image);
        }
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case AFXM_INPUT_CLICK:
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
