// Tab controls: items with text, image and item data, and the selected tab. A person's choice of
// another tab sends TCN_SELCHANGING (which may refuse it) and TCN_SELCHANGE; a program's
// TCM_SETCURSEL sends nothing, as on Win32.
#include <algorithm>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "afx/owner_draw.h"

namespace afx {

namespace {
// Tabs live in a TabState per window, and the messages of TabProcedure edit that record while
// keeping the selection on the same tab as others come and go. Clicks, selections and arrow keys
// go through Choose, which asks the parent, stores the new index and then notifies; TCM_SETCURSEL
// writes the index directly. TabItemRect computes each tab's place from the texts, and both
// TCM_GETITEMRECT and owner drawing use it, so what is reported and what is drawn agree.
constexpr int kTabHeight = 20;
}  // namespace

// Tabs are laid out left to right, each as wide as its text needs.
RECT TabItemRect(const TabState& tab, int index) {
    // Each tab takes 6 units per character plus 12. With tabs "One" and "Setup", the first is 3 *
    // 6 + 12 = 30 wide, so the second runs from 2 + 30 = 32 to 32 + 42 = 74. The index must be
    // that of an existing tab; the callers here check it first.
    int left = 2;
    for (int i = 0; i < index; ++i) {
        left += static_cast<int>(tab.tabs[static_cast<std::size_t>(i)].text.size()) * 6 + 12;
    }
    const int width =
        static_cast<int>(tab.tabs[static_cast<std::size_t>(index)].text.size()) * 6 + 12;
    return RECT{left, 2, left + width, 2 + kTabHeight};
}

}  // namespace afx

namespace afx::detail {
namespace {

// Returns FALSE when the control takes no input or the index names no tab, and TRUE otherwise,
// including a click on the tab already selected and a change the parent refused.
LRESULT Choose(HWND window, WPARAM index) {
    if (!TakesInput(window)) {
        return FALSE;
    }
    int current = -1;
    bool valid = false;
    WithControlState<TabState>(window, [&](TabState& tab) {
        // The index is unsigned, so a negative value turns into a huge one and fails this test
        // too.
        valid = index < tab.tabs.size();
        current = tab.selection;
    });
    if (!valid) {
        return FALSE;
    }
    // Focus moves before the comparison with the current tab, so clicking the selected tab still
    // focuses the control, but sends no selection notifications.
    SetFocus(window);
    if (static_cast<int>(index) == current) {
        return TRUE;
    }
    NMHDR changing{};
    // The selection is still the old one here, so a handler that asks for TCM_GETCURSEL learns
    // which tab is being left.
    if (NotifyParent(window, &changing, TCN_SELCHANGING) != 0) {
        return TRUE;  // the parent refused the change; the person's click still happened
    }
    WithControlState<TabState>(window, [&](TabState& tab) {
        tab.selection = static_cast<int>(index);
        tab.focusItem = static_cast<int>(index);
    });
    InvalidateRect(window, nullptr, FALSE);
    NMHDR changed{};
    // Sent after the new index is stored, so the parent's handler can read the new tab with
    // TCM_GETCURSEL and show its page.
    NotifyParent(window, &changed, TCN_SELCHANGE);
    return TRUE;
}

}  // namespace

LRESULT TabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<TabState>(window, message);
    switch (message) {
        case TCM_INSERTITEMA: {
            const auto* request = reinterpret_cast<const TCITEMA*>(lParam);
            if (request == nullptr) {
                return -1;
            }
            LRESULT index = -1;
            WithControlState<TabState>(window, [&](TabState& tab) {
                TabItem item;
                // Fields not named in the mask are not read from the request: the text becomes
                // empty, and item data and image keep the defaults of TabItem.
                item.text = (request->mask & TCIF_TEXT) != 0 && request->pszText != nullptr
                                ? request->pszText
                                : "";
                if ((request->mask & TCIF_PARAM) != 0) {
                    item.data = request->lParam;
                }
                if ((request->mask & TCIF_IMAGE) != 0) {
                    item.image = request->iImage;
                }
                // A position past the end appends: with 3 tabs, 10 becomes 3. The clamped position
                // is what the caller gets back, so it may differ from wParam.
                const int at =
                    std::clamp(static_cast<int>(wParam), 0, static_cast<int>(tab.tabs.size()));
                tab.tabs.insert(tab.tabs.begin() + at, item);
                if (tab.selection == -1) {
                    tab.selection = 0;  // the first tab inserted is selected
                    tab.focusItem = 0;
                } else if (tab.selection >= at) {
                    // A tab inserted at or before the selected one pushes it right: selection 1
                    // with an insert at 0 becomes 2, which is still the same tab.
                    ++tab.selection;
                }
                index = at;
            });
            InvalidateRect(window, nullptr, FALSE);
            return index;
        }
        case TCM_SETITEMA:
        case TCM_GETITEMA: {
            auto* request = reinterpret_cast<TCITEMA*>(lParam);
            if (request == nullptr) {
                return FALSE;
            }
            const LRESULT found =
                WithControlEntry(window, wParam, &TabState::tabs, [&](TabState&, TabItem& item) {
                    // One lookup serves both directions, and the mask decides which fields are
                    // copied; when setting, fields outside it keep their values.
                    if (message == TCM_SETITEMA) {
                        if ((request->mask & TCIF_TEXT) != 0 && request->pszText != nullptr) {
                            item.text = request->pszText;
                        }
                        if ((request->mask & TCIF_PARAM) != 0) {
                            item.data = request->lParam;
                        }
                        if ((request->mask & TCIF_IMAGE) != 0) {
                            item.image = request->iImage;
                        }
                        return;
                    }
                    if ((request->mask & TCIF_TEXT) != 0) {
                        // The caller provides the buffer in pszText and its size in cchTextMax, so
                        // both go to the copy.
                        CopyTextOut(item.text, request->pszText, request->cchTextMax);
                    }
                    if ((request->mask & TCIF_PARAM) != 0) {
                        request->lParam = item.data;
                    }
                    if ((request->mask & TCIF_IMAGE) != 0) {
                        request->iImage = item.image;
                    }
                });
            // Reading an item changes nothing on screen, so just a successful set repaints.
            if (found && message == TCM_SETITEMA) {
                InvalidateRect(window, nullptr, FALSE);
            }
            return found;
        }
        case TCM_DELETEITEM:
        case TCM_DELETEALLITEMS: {
            bool found = false;
            WithControlState<TabState>(window, [&](TabState& tab) {
                if (message == TCM_DELETEALLITEMS) {
                    tab.tabs.clear();
                    tab.selection = tab.focusItem = -1;
                    found = true;
                    return;
                }
                // An index out of range leaves the tabs and the selection as they were, and the
                // result is FALSE.
                if (wParam >= tab.tabs.size()) {
                    return;
                }
                found = true;
                tab.tabs.erase(tab.tabs.begin() + static_cast<std::ptrdiff_t>(wParam));
                // Deleting the selected tab leaves none selected, and no neighbor takes over; the
                // program has to pick one. Deleting an earlier tab shifts the index: selection 2
                // with tab 0 deleted becomes 1.
                if (tab.selection == static_cast<int>(wParam)) {
                    tab.selection = -1;
                } else if (tab.selection > static_cast<int>(wParam)) {
                    --tab.selection;
                }
                tab.focusItem = tab.selection;
            });
            InvalidateRect(window, nullptr, FALSE);
            return found ? TRUE : FALSE;
        }
        case TCM_GETITEMCOUNT: {
            LRESULT count = 0;
            WithControlState<TabState>(
                window, [&](TabState& tab) { count = static_cast<LRESULT>(tab.tabs.size()); });
            return count;
        }
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS: {
            int selection = -1;
            WithControlState<TabState>(window, [&](TabState& tab) {
                selection = message == TCM_GETCURSEL ? tab.selection : tab.focusItem;
            });
            return selection;
        }
        case TCM_SETCURSEL:
        case TCM_SETCURFOCUS: {
            int previous = -1;
            WithControlState<TabState>(window, [&](TabState& tab) {
                previous = tab.selection;
                // An index out of range keeps the current selection and returns -1. The same -1
                // comes back from a successful call when no tab was selected before, so it does
                // not by itself mean failure.
                if (wParam >= tab.tabs.size()) {
                    previous = -1;
                    return;
                }
                tab.selection = static_cast<int>(wParam);
                tab.focusItem = static_cast<int>(wParam);
            });
            InvalidateRect(window, nullptr, FALSE);
            return previous;
        }
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            bool found = false;
            WithControlState<TabState>(window, [&](TabState& tab) {
                if (rect != nullptr && wParam < tab.tabs.size()) {
                    *rect = TabItemRect(tab, static_cast<int>(wParam));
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
            // For a window rectangle of 0, 0, 200, 100 and wParam 0, the display area is 4, 26,
            // 196, 96: 4 on three sides and kTabHeight + 6 = 26 on top. The opposite sign undoes
            // exactly that, so the two directions are inverses.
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
            WithControlState<TabState>(window, [&](TabState& tab) {
                // Both messages return the list held on entry, so the setter hands the old list
                // back to the caller.
                previous = tab.imageList;
                if (message == TCM_SETIMAGELIST) {
                    tab.imageList = reinterpret_cast<HIMAGELIST>(lParam);
                }
            });
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_PAINT:
            if ((StyleOf(window) & TCS_OWNERDRAWFIXED) != 0) {
                // The items are collected first and painted after the state callback has returned,
                // because owner drawing calls on the parent, which may send messages back to this
                // control.
                std::vector<OwnerDrawItem> drawn;
                const UINT state = OwnerDrawState(window);
                WithControlState<TabState>(window, [&](TabState& tab) {
                    for (std::size_t i = 0; i < tab.tabs.size(); ++i) {
                        OwnerDrawItem item;
                        item.itemID = static_cast<UINT>(i);
                        // The flags shared by the whole control are combined with ODS_SELECTED for
                        // the selected tab.
                        item.state =
                            state | (tab.selection == static_cast<int>(i) ? ODS_SELECTED : 0);
                        item.rect = TabItemRect(tab, static_cast<int>(i));
                        item.data = static_cast<ULONG_PTR>(tab.tabs[i].data);
                        drawn.push_back(item);
                    }
                });
                PaintOwnerDrawn(window, ODT_TAB, drawn);
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            // Without this a dialog would use the arrow keys to move between controls, and
            // WM_KEYDOWN below would not see them.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (wParam == VK_LEFT || wParam == VK_RIGHT) {
                int next = -1;
                WithControlState<TabState>(window, [&](TabState& tab) {
                    const int count = static_cast<int>(tab.tabs.size());
                    if (count > 0) {
                        // The clamp stops at both ends without wrapping: on the last of 3 tabs,
                        // Right gives 3 and then 2 again, which Choose treats as no change. With
                        // no selection (-1), either arrow gives tab 0.
                        next =
                            std::clamp(tab.selection + (wParam == VK_RIGHT ? 1 : -1), 0, count - 1);
                    }
                });
                // With no tabs `next` stays -1 and Choose is not called; the key still counts as
                // handled.
                if (next >= 0) {
                    Choose(window, static_cast<WPARAM>(next));
                }
                return 0;
            }
            break;
        case AFXM_INPUT_CLICK:
        case AFXM_INPUT_SELECT:
            return Choose(window, wParam);
        default:
            break;
    }
    return FocusableControlDefault(window, message, wParam, lParam);
}

}  // namespace afx::detail

namespace afx {

// Records the flag on the tab without a repaint or a notification. An index that is negative or
// past the last tab changes nothing and returns false.
bool SetTabEnabled(HWND window, int index, bool enabled) {
    bool found = false;
    WithControlState<TabState>(window, [&](TabState& tab) {
        if (index >= 0 && index < static_cast<int>(tab.tabs.size())) {
            tab.tabs[static_cast<std::size_t>(index)].enabled = enabled;
            found = true;
        }
    });
    return found;
}

}  // namespace afx
