// Tab controls: items with text, image and item data, and the selected tab. A person's choice of
// another tab sends TCN_SELCHANGING (which may refuse it) and TCN_SELCHANGE; a program's
// TCM_SETCURSEL sends nothing, as on Win32.
#include <algorithm>
#include <cstring>

#include "afx/controls/control_input.h"
#include "afx/controls/control_model.h"
#include "afx/controls/control_procedures.h"
#include "afx/owner_draw.h"

namespace afx::detail {
namespace {

constexpr int kTabHeight = 20;

// Tabs are laid out left to right, each as wide as its text needs.
RECT TabRect(const ControlModel& model, int index) {
    int left = 2;
    for (int i = 0; i < index; ++i) {
        left += static_cast<int>(model.items[static_cast<std::size_t>(i)].cells[0].size()) * 6 + 12;
    }
    const int width =
        static_cast<int>(model.items[static_cast<std::size_t>(index)].cells[0].size()) * 6 + 12;
    return RECT{left, 2, left + width, 2 + kTabHeight};
}

LRESULT Choose(HWND window, WPARAM index) {
    if (!TakesInput(window)) {
        return FALSE;
    }
    int current = -1;
    bool valid = false;
    WithControlModel(window, [&](ControlModel& model) {
        valid = index < model.items.size();
        current = model.selection;
    });
    if (!valid) {
        return FALSE;
    }
    SetFocus(window);
    if (static_cast<int>(index) == current) {
        return TRUE;
    }
    NMHDR changing{};
    if (NotifyParent(window, &changing, TCN_SELCHANGING) != 0) {
        return TRUE;  // the parent refused the change; the person's click still happened
    }
    WithControlModel(window, [&](ControlModel& model) {
        model.selection = static_cast<int>(index);
        model.focusItem = static_cast<int>(index);
    });
    InvalidateRect(window, nullptr, FALSE);
    NMHDR changed{};
    NotifyParent(window, &changed, TCN_SELCHANGE);
    return TRUE;
}

}  // namespace

LRESULT TabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            RunCreationHook(window);
            AddControlModel(window, ControlKind::Tab);
            break;
        case WM_NCDESTROY:
            RemoveControlModel(window);
            break;
        case TCM_INSERTITEMA: {
            const auto* request = reinterpret_cast<const TCITEMA*>(lParam);
            if (request == nullptr) {
                return -1;
            }
            LRESULT index = -1;
            WithControlModel(window, [&](ControlModel& model) {
                ControlItem item;
                item.cells.push_back((request->mask & TCIF_TEXT) != 0 && request->pszText != nullptr
                                         ? request->pszText
                                         : "");
                if ((request->mask & TCIF_PARAM) != 0) {
                    item.data = request->lParam;
                }
                if ((request->mask & TCIF_IMAGE) != 0) {
                    item.image = request->iImage;
                }
                const int at =
                    std::clamp(static_cast<int>(wParam), 0, static_cast<int>(model.items.size()));
                model.items.insert(model.items.begin() + at, item);
                if (model.selection == -1) {
                    model.selection = 0;  // the first tab inserted is selected
                    model.focusItem = 0;
                } else if (model.selection >= at) {
                    ++model.selection;
                }
                index = at;
            });
            InvalidateRect(window, nullptr, FALSE);
            return index;
        }
        case TCM_SETITEMA:
        case TCM_GETITEMA: {
            auto* request = reinterpret_cast<TCITEMA*>(lParam);
            bool found = false;
            WithControlModel(window, [&](ControlModel& model) {
                if (request == nullptr || wParam >= model.items.size()) {
                    return;
                }
                found = true;
                ControlItem& item = model.items[wParam];
                if (message == TCM_SETITEMA) {
                    if ((request->mask & TCIF_TEXT) != 0 && request->pszText != nullptr) {
                        item.cells[0] = request->pszText;
                    }
                    if ((request->mask & TCIF_PARAM) != 0) {
                        item.data = request->lParam;
                    }
                    if ((request->mask & TCIF_IMAGE) != 0) {
                        item.image = request->iImage;
                    }
                    return;
                }
                if ((request->mask & TCIF_TEXT) != 0 && request->pszText != nullptr &&
                    request->cchTextMax > 0) {
                    const std::size_t length = std::min(
                        item.cells[0].size(), static_cast<std::size_t>(request->cchTextMax - 1));
                    std::memcpy(request->pszText, item.cells[0].data(), length);
                    request->pszText[length] = '\0';
                }
                if ((request->mask & TCIF_PARAM) != 0) {
                    request->lParam = item.data;
                }
                if ((request->mask & TCIF_IMAGE) != 0) {
                    request->iImage = item.image;
                }
            });
            if (found && message == TCM_SETITEMA) {
                InvalidateRect(window, nullptr, FALSE);
            }
            return found ? TRUE : FALSE;
        }
        case TCM_DELETEITEM:
        case TCM_DELETEALLITEMS: {
            bool found = false;
            WithControlModel(window, [&](ControlModel& model) {
                if (message == TCM_DELETEALLITEMS) {
                    model.items.clear();
                    model.selection = model.focusItem = -1;
                    found = true;
                    return;
                }
                if (wParam >= model.items.size()) {
                    return;
                }
                found = true;
                model.items.erase(model.items.begin() + static_cast<std::ptrdiff_t>(wParam));
                if (model.selection == static_cast<int>(wParam)) {
                    model.selection = -1;
                } else if (model.selection > static_cast<int>(wParam)) {
                    --model.selection;
                }
                model.focusItem = model.selection;
            });
            InvalidateRect(window, nullptr, FALSE);
            return found ? TRUE : FALSE;
        }
        case TCM_GETITEMCOUNT: {
            LRESULT count = 0;
            WithControlModel(window, [&](ControlModel& model) {
                count = static_cast<LRESULT>(model.items.size());
            });
            return count;
        }
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS: {
            int selection = -1;
            WithControlModel(window, [&](ControlModel& model) {
                selection = message == TCM_GETCURSEL ? model.selection : model.focusItem;
            });
            return selection;
        }
        case TCM_SETCURSEL:
        case TCM_SETCURFOCUS: {
            int previous = -1;
            WithControlModel(window, [&](ControlModel& model) {
                previous = model.selection;
                if (wParam >= model.items.size()) {
                    previous = -1;
                    return;
                }
                model.selection = static_cast<int>(wParam);
                model.focusItem = static_cast<int>(wParam);
            });
            InvalidateRect(window, nullptr, FALSE);
            return previous;
        }
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            bool found = false;
            WithControlModel(window, [&](ControlModel& model) {
                if (rect != nullptr && wParam < model.items.size()) {
                    *rect = TabRect(model, static_cast<int>(wParam));
                    found = true;
                }
            });
            return found ? TRUE : FALSE;
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr) {
                return 0;
            }
            const int sign = wParam != 0 ? -1 : 1;  // TRUE: display area to window rectangle
            rect->left += sign * 4;
            rect->top += sign * (kTabHeight + 6);
            rect->right -= sign * 4;
            rect->bottom -= sign * 4;
            return 0;
        }
        case TCM_SETIMAGELIST:
        case TCM_GETIMAGELIST: {
            HIMAGELIST previous = nullptr;
            WithControlModel(window, [&](ControlModel& model) {
                previous = model.imageLists[0];
                if (message == TCM_SETIMAGELIST) {
                    model.imageLists[0] = reinterpret_cast<HIMAGELIST>(lParam);
                }
            });
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_PAINT:
            if ((StyleOf(window) & TCS_OWNERDRAWFIXED) != 0) {
                std::vector<OwnerDrawItem> tabs;
                const UINT state = OwnerDrawState(window);
                WithControlModel(window, [&](ControlModel& model) {
                    for (std::size_t i = 0; i < model.items.size(); ++i) {
                        OwnerDrawItem tab;
                        tab.itemID = static_cast<UINT>(i);
                        tab.state =
                            state | (model.selection == static_cast<int>(i) ? ODS_SELECTED : 0);
                        tab.rect = TabRect(model, static_cast<int>(i));
                        tab.data = static_cast<ULONG_PTR>(model.items[i].data);
                        tabs.push_back(tab);
                    }
                });
                PaintOwnerDrawn(window, ODT_TAB, tabs);
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (wParam == VK_LEFT || wParam == VK_RIGHT) {
                int next = -1;
                WithControlModel(window, [&](ControlModel& model) {
                    const int count = static_cast<int>(model.items.size());
                    if (count > 0) {
                        next = std::clamp(model.selection + (wParam == VK_RIGHT ? 1 : -1), 0,
                                          count - 1);
                    }
                });
                if (next >= 0) {
                    Choose(window, static_cast<WPARAM>(next));
                }
                return 0;
            }
            break;
        case AFXM_INPUT_CLICK:
        case AFXM_INPUT_SELECT:
            return Choose(window, wParam);
        case AFXM_INPUT_FOCUS:
            return FocusByInput(window);
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail
