// List controls in report view: columns with widths, items with subitems, item data, images,
// selection and focus row, hot item and selection mark. Every change of an item's state sends
// LVN_ITEMCHANGED, as the control does for a program's changes as well as a person's.
#include <algorithm>
#include <cstring>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"

namespace afx::detail {
namespace {

// Keeps the rows, columns and markers of a report list in a ListViewState per window and answers
// the list's messages from it. ListViewProcedure unpacks each message and either handles it in
// place or passes it to a helper such as Insert, SetItem or Click. These edit the state inside a
// WithControlState callback and gather state changes in a vector. Only after the callback has
// returned do they notify the parent, whose handler may send this list further messages. Mouse
// input and arrow keys both end in Click, so they select rows by the same rules.
struct StateChange {
    int item;
    UINT oldState;
    UINT newState;
    LPARAM data;
};

// Call this only after the WithControlState callback has returned, because a parent handling the
// notice may query or change the list. An empty vector sends nothing and causes no repaint.
void SendChanges(HWND window, const std::vector<StateChange>& changes) {
    for (const StateChange& change : changes) {
        NMLISTVIEW notice{};
        notice.iItem = change.item;
        notice.uOldState = change.oldState;
        notice.uNewState = change.newState;
        notice.uChanged = LVIF_STATE;
        // The data was copied when the change was made, so it still belongs to the right row even
        // if the handler of an earlier notice deleted or moved rows.
        notice.lParam = change.data;
        NotifyParent(window, &notice.hdr, LVN_ITEMCHANGED);
    }
    if (!changes.empty()) {
        InvalidateRect(window, nullptr, FALSE);
    }
}

// Sets `mask` bits of item `index` (-1: every item) to `state`; a single-selection list and the
// focus keep one item each. The records' mutex is held; the changes are returned for notification.
void ApplyState(ListViewState& list, DWORD style, int index, UINT state, UINT mask,
                std::vector<StateChange>& changes) {
    const int count = static_cast<int>(list.items.size());
    // The old states are saved first and compared at the end. Each row therefore yields at most
    // one record holding its net change, and a row set to the state it already had yields none.
    std::vector<UINT> before(list.items.size());
    for (int i = 0; i < count; ++i) {
        before[static_cast<std::size_t>(i)] = list.items[static_cast<std::size_t>(i)].state;
    }
    for (int i = 0; i < count; ++i) {
        if (index != -1 && i != index) {
            continue;
        }
        UINT& item = list.items[static_cast<std::size_t>(i)].state;
        // Bits outside the mask survive. A row that is focused and selected, given state 0 with
        // mask LVIS_SELECTED, stays focused and loses only its selection.
        item = (item & ~mask) | (state & mask);
    }
    if (index >= 0 && index < count) {
        // Only bits being switched on can take them from other rows. Clearing the focus or
        // selection of one row leaves the rest untouched.
        const UINT set = state & mask;
        for (int i = 0; i < count; ++i) {
            if (i == index) {
                continue;
            }
            UINT& other = list.items[static_cast<std::size_t>(i)].state;
            if ((set & LVIS_FOCUSED) != 0) {
                other &= ~LVIS_FOCUSED;
            }
            if ((set & LVIS_SELECTED) != 0 && (style & LVS_SINGLESEL) != 0) {
                other &= ~LVIS_SELECTED;
            }
        }
    }
    // Records come out in row order, not in the order of cause: moving the selection from row 3 to
    // row 1 reports row 1 gaining it before row 3 losing it.
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (before[at] != list.items[at].state) {
            changes.push_back({i, before[at], list.items[at].state, list.items[at].data});
        }
    }
}

// The parts of `request` its mask names, stored in `column` (LVM_INSERTCOLUMNA, LVM_SETCOLUMNA).
void StoreColumn(const LVCOLUMNA& request, ListViewColumn& column) {
    // A null text pointer leaves the column's present title alone, even when the mask names the
    // text.
    if ((request.mask & LVCF_TEXT) != 0 && request.pszText != nullptr) {
        column.text = request.pszText;
    }
    if ((request.mask & LVCF_WIDTH) != 0) {
        column.width = request.cx;
    }
    if ((request.mask & LVCF_FMT) != 0) {
        column.format = request.fmt;
    }
}

// Rows get cells only when they are needed. Writing subitem 3 of a row with one cell grows it to
// four, with empty texts at 1 and 2. The subitem must not be negative, which SetItem checks
// beforehand, and the reference lasts only until the row's cells are next resized.
std::string& Cell(ListViewItem& item, int subItem) {
    if (item.cells.size() <= static_cast<std::size_t>(subItem)) {
        item.cells.resize(static_cast<std::size_t>(subItem) + 1);
    }
    return item.cells[static_cast<std::size_t>(subItem)];
}

// Estimates a width from character counts instead of measuring a font. The column must be a valid
// index, since its title is read without a check when the header counts too.
int AutoWidth(const ListViewState& list, int column, bool header) {
    std::size_t widest = 0;
    for (const ListViewItem& item : list.items) {
        // A row may have fewer cells than there are columns; a missing cell adds nothing to the
        // width.
        if (item.cells.size() > static_cast<std::size_t>(column)) {
            widest = std::max(widest, item.cells[static_cast<std::size_t>(column)].size());
        }
    }
    if (header) {
        widest = std::max(widest, list.columns[static_cast<std::size_t>(column)].text.size());
    }
    // Six units for each byte of the longest text plus 12 of padding: "Total" gives 5 * 6 + 12 =
    // 42, and a column with no text gives 12.
    return static_cast<int>(widest) * 6 + 12;
}

// Returns the index where the row really landed, or -1. Only whole rows can be inserted, so a
// request for a subitem is refused.
LRESULT Insert(HWND window, const LVITEMA* request) {
    if (request == nullptr || request->iSubItem != 0) {
        return -1;
    }
    LRESULT index = -1;
    std::vector<StateChange> changes;
    const DWORD style = StyleOf(window);
    WithControlState<ListViewState>(window, [&](ListViewState& list) {
        ListViewItem item;
        // A first cell is stored even without text, so each row starts with its own label at cell
        // 0.
        item.cells.push_back((request->mask & LVIF_TEXT) != 0 && request->pszText != nullptr
                                 ? request->pszText
                                 : "");
        if ((request->mask & LVIF_PARAM) != 0) {
            item.data = request->lParam;
        }
        if ((request->mask & LVIF_IMAGE) != 0) {
            item.image = request->iImage;
        }
        // Out-of-range positions are pulled to the nearest end: in a list of 3 rows, 100 appends
        // at 3 and -5 inserts at 0.
        const int at = std::clamp(request->iItem, 0, static_cast<int>(list.items.size()));
        list.items.insert(list.items.begin() + at, item);
        // The markers must keep pointing at the same rows. With an insertion at 2, a hot item of 2
        // becomes 3 while one of 1 stays; an unset marker of -1 is below every position and is
        // never moved.
        for (int* marker : {&list.hotItem, &list.selectionMark}) {
            if (*marker >= at) {
                ++*marker;
            }
        }
        // Applied once the row is in place, so that rows which lose focus or selection to it are
        // reported under their new indexes.
        if ((request->mask & LVIF_STATE) != 0 && request->stateMask != 0) {
            ApplyState(list, style, at, request->state, request->stateMask, changes);
        }
        index = at;
    });
    if (index >= 0) {
        NMLISTVIEW notice{};
        notice.iItem = static_cast<int>(index);
        // The insertion is announced before the state changes, so the parent hears of the row
        // before it is told that the row is selected or focused.
        NotifyParent(window, &notice.hdr, LVN_INSERTITEM);
        SendChanges(window, changes);
        InvalidateRect(window, nullptr, FALSE);
    }
    return index;
}

// Text belongs to one cell, while data, image and state belong to the whole row and are taken only
// from a request for subitem 0. Returns FALSE, with nothing changed, for a bad row or a negative
// subitem.
LRESULT SetItem(HWND window, const LVITEMA* request) {
    if (request == nullptr) {
        return FALSE;
    }
    bool found = false;
    std::vector<StateChange> changes;
    const DWORD style = StyleOf(window);
    WithControlState<ListViewState>(window, [&](ListViewState& list) {
        if (request->iItem < 0 || request->iItem >= static_cast<int>(list.items.size()) ||
            request->iSubItem < 0) {
            return;
        }
        found = true;
        ListViewItem& item = list.items[static_cast<std::size_t>(request->iItem)];
        if ((request->mask & LVIF_TEXT) != 0) {
            // Unlike a column title, a null text here empties the cell.
            Cell(item, request->iSubItem) = request->pszText != nullptr ? request->pszText : "";
        }
        if (request->iSubItem == 0) {
            if ((request->mask & LVIF_PARAM) != 0) {
                item.data = request->lParam;
            }
            if ((request->mask & LVIF_IMAGE) != 0) {
                item.image = request->iImage;
            }
            if ((request->mask & LVIF_STATE) != 0) {
                // Comes after the data has been stored, so the change record carries the new data
                // when one request sets both.
                ApplyState(list, style, request->iItem, request->state, request->stateMask,
                           changes);
            }
        }
    });
    SendChanges(window, changes);
    // A new text or image produces no state change, so SendChanges alone would not repaint for it.
    if (found) {
        InvalidateRect(window, nullptr, FALSE);
    }
    return found ? TRUE : FALSE;
}

// Fills only the fields named by the mask. Success depends on the row alone: a subitem with no
// stored cell reads as empty text.
LRESULT GetItem(HWND window, LVITEMA* request) {
    if (request == nullptr) {
        return FALSE;
    }
    bool found = false;
    WithControlState<ListViewState>(window, [&](ListViewState& list) {
        if (request->iItem < 0 || request->iItem >= static_cast<int>(list.items.size())) {
            return;
        }
        found = true;
        ListViewItem& item = list.items[static_cast<std::size_t>(request->iItem)];
        if ((request->mask & LVIF_TEXT) != 0) {
            CopyTextOut(request->iSubItem >= 0 &&
                                static_cast<std::size_t>(request->iSubItem) < item.cells.size()
                            ? item.cells[static_cast<std::size_t>(request->iSubItem)]
                            : std::string(),
                        request->pszText, request->cchTextMax);
        }
        if ((request->mask & LVIF_PARAM) != 0) {
            request->lParam = item.data;
        }
        if ((request->mask & LVIF_IMAGE) != 0) {
            request->iImage = item.image;
        }
        if ((request->mask & LVIF_STATE) != 0) {
            // Only the bits asked for in stateMask are returned, so a zero stateMask reads as
            // state 0 whatever the row holds.
            request->state = item.state & request->stateMask;
        }
    });
    return found ? TRUE : FALSE;
}

// Searches forward from the row after start, so start itself is not returned. Passing -1 and then
// each result in turn walks through all matching rows until -1 comes back.
LRESULT NextItem(HWND window, int start, UINT flags) {
    LRESULT found = -1;
    WithControlState<ListViewState>(window, [&](ListViewState& list) {
        const int count = static_cast<int>(list.items.size());
        for (int i = start < 0 ? 0 : start + 1; i < count; ++i) {
            const UINT state = list.items[static_cast<std::size_t>(i)].state;
            // Every requested bit must be set: asking for selected and focused finds only a row
            // that is both. With neither bit requested, both sides are 0 and the very next row
            // matches.
            if ((state & flags & (LVNI_SELECTED | LVNI_FOCUSED)) ==
                (flags & (LVNI_SELECTED | LVNI_FOCUSED))) {
                found = i;
                return;
            }
        }
    });
    return found;
}

// An index of -1 empties the list. The row's data is copied before the erase because the notice,
// sent after the callback, still has to carry it.
LRESULT DeleteItems(HWND window, int index) {
    bool removed = false;
    std::vector<LPARAM> gone;
    WithControlState<ListViewState>(window, [&](ListViewState& list) {
        const int count = static_cast<int>(list.items.size());
        // Emptying a list that has no rows also counts as success and still sends
        // LVN_DELETEALLITEMS.
        if (index == -1) {
            for (const ListViewItem& item : list.items) {
                gone.push_back(item.data);
            }
            list.items.clear();
            list.hotItem = list.selectionMark = -1;
            removed = true;
            return;
        }
        if (index < 0 || index >= count) {
            return;
        }
        gone.push_back(list.items[static_cast<std::size_t>(index)].data);
        list.items.erase(list.items.begin() + index);
        // Keeps the markers on their rows: after deleting row 2, a marker at 2 becomes -1, one at
        // 5 becomes 4 and one at 1 stays.
        for (int* marker : {&list.hotItem, &list.selectionMark}) {
            if (*marker == index) {
                *marker = -1;
            } else if (*marker > index) {
                --*marker;
            }
        }
        removed = true;
    });
    if (!removed) {
        return FALSE;
    }
    if (index == -1) {
        NMLISTVIEW notice{};
        notice.iItem = -1;
        NotifyParent(window, &notice.hdr, LVN_DELETEALLITEMS);
    } else {
        NMLISTVIEW notice{};
        notice.iItem = index;
        // In this branch gone holds exactly one entry, the data of the deleted row.
        notice.lParam = gone.front();
        NotifyParent(window, &notice.hdr, LVN_DELETEITEM);
    }
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

// A person's click on row `row` (-1: below the last row): the row becomes the hot, selected and
// focused item and the selection mark, then NM_CLICK (and LVN_ITEMACTIVATE with one-click
// activation). A click outside every row clears the selection, as the control does.
LRESULT Click(HWND window, int row, bool notifyClick) {
    // A window that takes no input refuses the click before any state, focus or notice is touched.
    if (!TakesInput(window)) {
        return FALSE;
    }
    bool valid = true;
    std::vector<StateChange> changes;
    DWORD extended = 0;
    LPARAM data = 0;
    const DWORD style = StyleOf(window);
    WithControlState<ListViewState>(window, [&](ListViewState& list) {
        const int count = static_cast<int>(list.items.size());
        if (row < -1 || row >= count) {
            valid = false;
            return;
        }
        extended = list.extendedStyle;
        if (row == -1) {
            list.hotItem = -1;
            // Only the selected bit is in the mask, so the focused row keeps its focus and arrow
            // keys go on from there.
            ApplyState(list, style, -1, 0, LVIS_SELECTED, changes);
            return;
        }
        list.hotItem = row;
        list.selectionMark = row;
        // Copied now for the click notices below, because by then a handler of the state notices
        // may have removed the row.
        data = list.items[static_cast<std::size_t>(row)].data;
        // LVS_SINGLESEL is added for this call whatever the window's own style, so a plain click
        // also deselects all other rows in a multiple-selection list.
        ApplyState(list, style | LVS_SINGLESEL, row, LVIS_SELECTED | LVIS_FOCUSED,
                   LVIS_SELECTED | LVIS_FOCUSED, changes);
    });
    if (!valid) {
        return FALSE;
    }
    // Done outside the callback, since gaining the focus sends WM_SETFOCUS to this window, which
    // notifies the parent at once. The parent then hears of the state changes, and of the click
    // last.
    SetFocus(window);
    SendChanges(window, changes);
    // Arrow keys and AFXM_INPUT_SELECT pass false: they move the selection with its state notices
    // but report no click or activation.
    if (notifyClick) {
        NMITEMACTIVATE click{};
        click.iItem = row;
        click.lParam = data;
        NotifyParent(window, &click.hdr, NM_CLICK);
        if (row >= 0 && (extended & LVS_EX_ONECLICKACTIVATE) != 0) {
            NMITEMACTIVATE activate{};
            activate.iItem = row;
            activate.lParam = data;
            NotifyParent(window, &activate.hdr, LVN_ITEMACTIVATE);
        }
    }
    return TRUE;
}

}  // namespace

LRESULT ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs ahead of the switch for each message, so the cases below can ask for the window's
    // ListViewState.
    KeepControlState<ListViewState>(window, message);
    switch (message) {
        case LVM_INSERTCOLUMNA: {
            const auto* request = reinterpret_cast<const LVCOLUMNA*>(lParam);
            if (request == nullptr) {
                return -1;
            }
            LRESULT index = -1;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                ListViewColumn column;
                StoreColumn(*request, column);
                // As with rows, the position is clamped: with 2 columns, 9 appends at 2 and a
                // negative value inserts at 0. The sender gets the real index back.
                const int at =
                    std::clamp(static_cast<int>(wParam), 0, static_cast<int>(list.columns.size()));
                list.columns.insert(list.columns.begin() + at, column);
                index = at;
            });
            InvalidateRect(window, nullptr, FALSE);
            return index;
        }
        case LVM_SETCOLUMNA:
        case LVM_GETCOLUMNA: {
            auto* request = reinterpret_cast<LVCOLUMNA*>(lParam);
            if (request == nullptr) {
                return FALSE;
            }
            // One callback serves both messages. When reading, width and format are filled in
            // whatever the mask says, but text is copied only on request because it needs the
            // sender's buffer.
            const auto exchange = [&](ListViewState&, ListViewColumn& column) {
                if (message == LVM_SETCOLUMNA) {
                    StoreColumn(*request, column);
                    return;
                }
                if ((request->mask & LVCF_TEXT) != 0) {
                    CopyTextOut(column.text, request->pszText, request->cchTextMax);
                }
                request->cx = column.width;
                request->fmt = column.format;
            };
            return WithControlEntry(window, wParam, &ListViewState::columns, exchange);
        }
        case LVM_DELETECOLUMN:
            return WithControlEntry(
                window, wParam, &ListViewState::columns, [&](ListViewState& list, ListViewColumn&) {
                    list.columns.erase(list.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
                    for (ListViewItem& item : list.items) {
                        // Cells are created on demand, so a row may be too short to have one for
                        // this column; such a row is left as it is.
                        if (wParam > 0 && item.cells.size() > wParam) {
                            item.cells.erase(item.cells.begin() +
                                             static_cast<std::ptrdiff_t>(wParam));
                        }
                    }
                });
        case LVM_SETCOLUMNWIDTH:
            return WithControlEntry(
                window, wParam, &ListViewState::columns,
                [&](ListViewState& list, ListViewColumn& column) {
                    const int width = static_cast<int>(lParam);
                    // The two LVSCW values are requests rather than widths: both fit the column to
                    // its longest cell, and LVSCW_AUTOSIZE_USEHEADER counts the title as well. Any
                    // other value is stored as given.
                    column.width = width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER
                                       ? AutoWidth(list, static_cast<int>(wParam),
                                                   width == LVSCW_AUTOSIZE_USEHEADER)
                                       : width;
                });
        case LVM_GETCOLUMNWIDTH: {
            LRESULT width = 0;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                // An index past the last column leaves the width at 0.
                if (wParam < list.columns.size()) {
                    width = list.columns[wParam].width;
                }
            });
            return width;
        }
        case LVM_INSERTITEMA:
            return Insert(window, reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMA:
            return SetItem(window, reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_GETITEMA:
            return GetItem(window, reinterpret_cast<LVITEMA*>(lParam));
        case LVM_SETITEMTEXTA: {
            auto* request = reinterpret_cast<LVITEMA*>(lParam);
            if (request == nullptr) {
                return FALSE;
            }
            // Works on a copy, so the sender's structure stays unchanged. The mask is forced to
            // text because this message gives meaning only to the subitem and the text, with the
            // row in wParam.
            LVITEMA item = *request;
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(wParam);
            return SetItem(window, &item);
        }
        case LVM_GETITEMTEXTA: {
            auto* request = reinterpret_cast<LVITEMA*>(lParam);
            if (request == nullptr) {
                return 0;
            }
            // Here the sender's own structure is filled in, as GetItem must write to its buffer;
            // its mask and row are overwritten on the way.
            request->mask = LVIF_TEXT;
            request->iItem = static_cast<int>(wParam);
            if (!GetItem(window, request) || request->pszText == nullptr) {
                return 0;
            }
            // Measured in the buffer after the copy, so it is the length of what arrived there,
            // which need not be the whole cell.
            return static_cast<LRESULT>(std::strlen(request->pszText));
        }
        case LVM_SETITEMSTATE: {
            const auto* request = reinterpret_cast<const LVITEMA*>(lParam);
            if (request == nullptr) {
                return FALSE;
            }
            std::vector<StateChange> changes;
            bool valid = false;
            const DWORD style = StyleOf(window);
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                // The signed cast brings back -1, which arrives as a huge unsigned number and
                // means every row.
                const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
                // With -1 the request is valid even for an empty list; it then changes nothing and
                // still returns TRUE.
                valid = index == -1 || (index >= 0 && index < static_cast<int>(list.items.size()));
                if (valid) {
                    ApplyState(list, style, index, request->state, request->stateMask, changes);
                }
            });
            SendChanges(window, changes);
            return valid ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE: {
            LRESULT state = 0;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                // wParam is unsigned, so this one comparison also rejects a row of -1, and the
                // answer stays 0.
                if (wParam < list.items.size()) {
                    state = list.items[wParam].state & static_cast<UINT>(lParam);
                }
            });
            return state;
        }
        case LVM_GETNEXTITEM:
            return NextItem(window, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                            static_cast<UINT>(lParam));
        case LVM_GETITEMCOUNT: {
            LRESULT count = 0;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                count = static_cast<LRESULT>(list.items.size());
            });
            return count;
        }
        case LVM_GETSELECTEDCOUNT: {
            LRESULT count = 0;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                for (const ListViewItem& item : list.items) {
                    count += (item.state & LVIS_SELECTED) != 0 ? 1 : 0;
                }
            });
            return count;
        }
        case LVM_DELETEITEM:
            return DeleteItems(window, static_cast<int>(wParam));
        case LVM_DELETEALLITEMS:
            return DeleteItems(window, -1);
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            DWORD previous = 0;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                previous = list.extendedStyle;
                // A zero mask means replace all the bits. Otherwise only masked bits change:
                // previous 0x21 with mask 0x20 and value 0 becomes 0x01. The sender gets the old
                // style back.
                const DWORD mask = wParam == 0 ? 0xFFFFFFFF : static_cast<DWORD>(wParam);
                list.extendedStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
            });
            return static_cast<LRESULT>(previous);
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE: {
            DWORD style = 0;
            WithControlState<ListViewState>(
                window, [&](ListViewState& list) { style = list.extendedStyle; });
            return static_cast<LRESULT>(style);
        }
        case LVM_SETIMAGELIST:
        case LVM_GETIMAGELIST: {
            HIMAGELIST previous = nullptr;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                // Guards the index into imageLists: other kinds store nothing and return null.
                if (wParam > 2) {
                    return;
                }
                previous = list.imageLists[wParam];
                if (message == LVM_SETIMAGELIST) {
                    list.imageLists[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
                }
            });
            return reinterpret_cast<LRESULT>(previous);
        }
        case LVM_SETHOTITEM:
        case LVM_SETSELECTIONMARK: {
            int previous = -1;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                // The two messages differ in where the new value travels: the hot item comes in
                // wParam, the selection mark in lParam. Both return the old marker.
                int& marker = message == LVM_SETHOTITEM ? list.hotItem : list.selectionMark;
                previous = marker;
                marker = static_cast<int>(message == LVM_SETHOTITEM ? static_cast<LONG_PTR>(wParam)
                                                                    : lParam);
            });
            return previous;
        }
        case LVM_GETHOTITEM:
        case LVM_GETSELECTIONMARK: {
            int marker = -1;
            WithControlState<ListViewState>(window, [&](ListViewState& list) {
                marker = message == LVM_GETHOTITEM ? list.hotItem : list.selectionMark;
            });
            return marker;
        }
        case LVM_ENSUREVISIBLE:
            return TRUE;
        case WM_GETDLGCODE:
            // Without this answer, a dialog would use the arrow keys to move between its controls
            // and WM_KEYDOWN below would not see them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (wParam == VK_DOWN || wParam == VK_UP) {
                int next = -1;
                WithControlState<ListViewState>(window, [&](ListViewState& list) {
                    const int count = static_cast<int>(list.items.size());
                    // With no focused row the start is -1, so Down goes to row 0 and Up, reaching
                    // -2, is clamped to 0 too. At either end the key chooses the same row again,
                    // and an empty list leaves next at -1.
                    int focus = -1;
                    for (int i = 0; i < count; ++i) {
                        if ((list.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) != 0) {
                            focus = i;
                        }
                    }
                    if (count > 0) {
                        next = std::clamp(focus + (wParam == VK_DOWN ? 1 : -1), 0, count - 1);
                    }
                });
                // Click is called once the callback is over because it opens the state again
                // itself and sends notices.
                if (next >= 0) {
                    Click(window, next, false);
                }
                return 0;
            }
            if (wParam == VK_RETURN) {
                NMHDR header{};
                NotifyParent(window, &header, NM_RETURN);
                return 0;
            }
            break;
        case WM_SETFOCUS: {
            NMHDR header{};
            NotifyParent(window, &header, NM_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS: {
            NMHDR header{};
            NotifyParent(window, &header, NM_KILLFOCUS);
            return 0;
        }
        case AFXM_INPUT_CLICK:
            return Click(window, static_cast<int>(static_cast<LONG_PTR>(wParam)), true);
        case AFXM_INPUT_SELECT:
            // Negative rows are refused here, because Click would take -1 as a click below the
            // last row and clear the selection.
            return static_cast<LONG_PTR>(wParam) < 0
                       ? FALSE
                       : Click(window, static_cast<int>(wParam), false);
        default:
            break;
    }
    return FocusableControlDefault(window, message, wParam, lParam);
}

}  // namespace afx::detail
