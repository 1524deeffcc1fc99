// The "MFCGridCtrl" window procedure, the table of grid models by window, the copy of each
// model as a list control's state record, and a person's input.
#include "gridkit/grid_window.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_state.h"

namespace gridkit {
namespace {

// Ties each grid window to a shared model and turns window messages into changes of that model and
// notifications to the parent. Creation binds a model to the window, destruction removes it from
// the table, and the messages in between look it up by handle. Mouse, keyboard and automation
// choices end in Choose, which sets focus and selection, publishes the result and tells the
// parent. Each notification can run code that changes or destroys the grid, so code that goes on
// to use the model fetches it again. The mutex guards only the table; the models themselves belong
// to the window's thread.
struct GridTable {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<GridState>> states;
};

GridTable& Grids() {
    // Allocated once and never freed, so the table still exists for windows that go away while
    // static objects are being destroyed at exit.
    static GridTable* const table = new GridTable;
    return *table;
}

void Forget(HWND window) {
    GridTable& table = Grids();
    // Declared outside the locked block so that, if this is the last reference, the model and its
    // cells are destroyed after the mutex is released.
    std::shared_ptr<GridState> gone;
    {
        std::lock_guard lock(table.mutex);
        const auto found = table.states.find(window);
        if (found == table.states.end()) {
            return;
        }
        gone = std::move(found->second);
        table.states.erase(found);
    }
    // The model may have been bound to another window in the meantime; then its handle must stay.
    if (gone->window == window) {
        gone->window = nullptr;  // the object keeps its cells; nothing shows them any more
    }
}

// Sends a notification with the cell to the parent; the parent's answer.
LRESULT Notify(HWND window, UINT code, int row, int col) {
    NM_GRIDVIEW notice{};
    notice.iRow = row;
    notice.iColumn = col;
    // `hdr` is the first member, so the parent can cast the NMHDR pointer it receives back to
    // NM_GRIDVIEW to read the cell.
    return afx::NotifyParent(window, &notice.hdr, code);
}

// The grid's model, looked up again after every notification: a handler may change or destroy
// the grid.
std::shared_ptr<GridState> Live(HWND window) {
    // The shared pointer keeps the model alive for the caller even if the window is destroyed
    // afterwards.
    return IsWindow(window) ? FindGridState(window) : nullptr;
}

// Moves the focus to the cell and selects what a click there selects, with the notifications
// around the change.
void Choose(HWND window, int row, int col) {
    // Sent before the model is touched, so a handler still sees the old focus and selection. Its
    // answer is not read, so it cannot refuse the change this way.
    Notify(window, GVN_SELCHANGING, row, col);
    const std::shared_ptr<GridState> state = Live(window);
    // The handler may have removed rows or columns, so the cell is checked against the grid as it
    // is now.
    if (state == nullptr || !state->IsValid(row, col)) {
        return;
    }
    state->SetFocus(CCellID(row, col));
    if (state->options.selectable) {
        state->Select(state->ClickRange(row, col));
    }
    // SetFocus and Select do not publish, so this must come before GVN_SELCHANGED; a handler
    // reading the window's record then finds the new selection.
    state->Publish();
    InvalidateRect(window, nullptr, FALSE);
    Notify(window, GVN_SELCHANGED, row, col);
}

// A click on a cell: a fixed row's cell only tells the parent; a fixed column's cell chooses the
// row, as a row header does; any other cell is chosen. Row -1 is a click below the last row.
LRESULT Click(HWND window, int row, int col, bool notifyClick) {
    const std::shared_ptr<GridState> state = FindGridState(window);
    if (state == nullptr || !afx::TakesInput(window)) {
        return FALSE;
    }
    // Takes the keyboard focus and reports success, but selects nothing and sends no NM_CLICK.
    if (row == -1) {
        SetFocus(window);
        return TRUE;
    }
    if (!state->IsValid(row, col)) {
        return FALSE;
    }
    SetFocus(window);
    if (row >= state->fixedRows) {
        // With 1 fixed column out of 4, a click on column 0 becomes a choice of column 1, and the
        // NM_CLICK below carries column 1 as well. If all columns are fixed there is nothing to
        // move to, and the column stays.
        if (col < state->fixedColumns && state->fixedColumns < state->columns) {
            col = state->fixedColumns;
        }
        Choose(window, row, col);
    }
    // Choose has run the parent's handlers, which may have destroyed the window.
    if (notifyClick && IsWindow(window)) {
        Notify(window, NM_CLICK, row, col);
    }
    return TRUE;
}

// Sends the notifications of a full click first and NM_DBLCLK after them. Click gets its own copy
// of the column, so NM_DBLCLK carries the column as passed in, even where the click moved to the
// first normal one.
LRESULT DoubleClick(HWND window, int row, int col) {
    if (!Click(window, row, col, true)) {
        return FALSE;
    }
    if (IsWindow(window)) {
        Notify(window, NM_DBLCLK, row, col);
    }
    return TRUE;
}

// A choice without a click (an arrow key, the automation's select): the row, in the focus
// column when there is one.
LRESULT Select(HWND window, int row) {
    const std::shared_ptr<GridState> state = FindGridState(window);
    if (state == nullptr || !afx::TakesInput(window) || row < state->fixedRows ||
        row >= state->Rows() || state->columns == 0) {
        return FALSE;
    }
    int col = state->focus.IsValid() ? state->focus.col : state->fixedColumns;
    // The lower bound is capped because std::clamp needs it not to exceed the upper one: with 2
    // columns, both fixed, the bounds are 1 and 1 instead of 2 and 1.
    col = std::clamp(col, std::min(state->fixedColumns, state->columns - 1), state->columns - 1);
    SetFocus(window);
    Choose(window, row, col);
    return TRUE;
}

LRESULT MoveFocus(HWND window, UINT key) {
    const std::shared_ptr<GridState> state = FindGridState(window);
    // At least one row and one column outside the fixed ones must exist; this also keeps the
    // bounds of the clamps below in order.
    if (state == nullptr || state->Rows() <= state->fixedRows ||
        state->columns <= state->fixedColumns) {
        return 0;
    }
    const int firstRow = state->fixedRows;
    const int firstCol = state->fixedColumns;
    const int lastRow = state->Rows() - 1;
    const int lastCol = state->columns - 1;
    int row = state->focus.IsValid() ? state->focus.row : firstRow;
    int col = state->focus.IsValid() ? state->focus.col : firstCol;
    // Without a focus cell, any of the keys goes to the first cell outside the fixed rows and
    // columns, and only later ones move from there.
    if (state->focus.IsValid()) {
        switch (key) {
            case VK_UP:
                --row;
                break;
            case VK_DOWN:
                ++row;
                break;
            case VK_LEFT:
                --col;
                break;
            case VK_RIGHT:
                ++col;
                break;
            case VK_HOME:
                row = firstRow;
                break;
            case VK_END:
                row = lastRow;
                break;
            default:
                break;
        }
    }
    // A step over the edge stays on the edge: with 5 rows, Down on row 4 asks for 5 and gets 4.
    // The notifications are sent even if the cell is the same.
    Choose(window, std::clamp(row, firstRow, lastRow), std::clamp(col, firstCol, lastCol));
    return 0;
}

// Text typed into the focus cell of an editable grid; the parent may refuse the edit when it
// begins (a nonzero answer) or undo it when it ends (a negative answer).
LRESULT Edit(HWND window, const char* text) {
    std::shared_ptr<GridState> state = FindGridState(window);
    if (state == nullptr || text == nullptr || !afx::TakesInput(window) ||
        !state->options.editable) {
        return FALSE;
    }
    // A copy, because handlers of the notifications below may move the focus while the edit must
    // stay with this cell.
    const CCellID cell = state->focus;
    if (!state->IsValid(cell.row, cell.col) || state->IsFixed(cell.row, cell.col) ||
        (state->StateOf(cell.row, cell.col) & GVIS_READONLY) != 0) {
        return FALSE;
    }
    if (Notify(window, GVN_BEGINLABELEDIT, cell.row, cell.col) != 0) {
        return FALSE;
    }
    // The handler of GVN_BEGINLABELEDIT may have rebuilt the grid, so both the model and the cell
    // are looked up again. `target` is used only until the next notification.
    state = Live(window);
    CGridCell* target = state != nullptr ? state->Cell(cell.row, cell.col) : nullptr;
    if (target == nullptr) {
        return FALSE;
    }
    // Copied before SetText overwrites it, for the case that the parent refuses the new text.
    const std::string before = target->Text();
    target->SetText(text);
    target->SetState(target->GetState() | GVIS_MODIFIED);
    // The new text is already in the cell and published when the parent is asked, so a handler can
    // read it there. A refusal puts the old text back into whatever cell is at that position now.
    if (Notify(window, GVN_ENDLABELEDIT, cell.row, cell.col) < 0) {
        state = Live(window);
        if (CGridCell* undone = state != nullptr ? state->Cell(cell.row, cell.col) : nullptr) {
            undone->SetText(before.c_str());
        }
    }
    return TRUE;
}

// The cell under a point of the client area: columns and rows laid out from the top left by
// their widths and heights (a column of width 0 is never hit).
CCellID HitTest(const GridState& state, LPARAM point) {
    const int x = GET_X_LPARAM(point);
    const int y = GET_Y_LPARAM(point);
    CCellID cell;
    for (int col = 0, left = 0; col < state.columns; ++col) {
        const int width = state.widths[static_cast<std::size_t>(col)];
        // The left edge belongs to the column and the right edge to the next one: with widths of
        // 64, x = 63 hits column 0 and x = 64 column 1. Rows work the same way.
        if (x >= left && x < left + width) {
            cell.col = col;
            break;
        }
        left += width;
    }
    for (int row = 0, top = 0; row < state.Rows(); ++row) {
        const int height = state.heights[static_cast<std::size_t>(row)];
        if (y >= top && y < top + height) {
            cell.row = row;
            break;
        }
        top += height;
    }
    // A miss in one direction counts as a miss in both, so a point right of the last column gives
    // row -1 too.
    return cell.IsValid() ? cell : CCellID();
}

LRESULT Mouse(HWND window, UINT message, LPARAM point) {
    const std::shared_ptr<GridState> state = FindGridState(window);
    if (state == nullptr) {
        return 0;
    }
    const CCellID cell = HitTest(*state, point);
    switch (message) {
        case WM_LBUTTONDOWN:
            // A miss arrives as row -1, which Click answers by taking the focus only.
            Click(window, cell.row, cell.col, true);
            break;
        case WM_LBUTTONDBLCLK:
            // Only NM_DBLCLK is sent, since the first press already came as WM_LBUTTONDOWN and
            // made the choice.
            if (cell.IsValid() && afx::TakesInput(window)) {
                Notify(window, NM_DBLCLK, cell.row, cell.col);
            }
            break;
        case WM_RBUTTONUP:
            // Sent even when no cell was hit, with -1 for row and column, and without changing the
            // selection.
            if (afx::TakesInput(window)) {
                Notify(window, NM_RCLICK, cell.row, cell.col);
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT GridProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            // The state record is set up first, because BindGridState publishes into it at once. A
            // window that already has a model keeps it.
            afx::KeepControlState(window, message, afx::ListViewState{});
            if (FindGridState(window) == nullptr) {
                BindGridState(window, std::make_shared<GridState>());
            }
            break;
        case WM_NCDESTROY:
            // The model is detached before the record is dealt with, so that a model outliving its
            // window no longer publishes to it.
            Forget(window);
            afx::KeepControlState(window, message, afx::ListViewState{});
            break;
        case WM_GETDLGCODE:
            // In a dialog, this brings arrow keys and characters to the grid instead of letting
            // the dialog use them for navigation.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT ||
                wParam == VK_HOME || wParam == VK_END) {
                return MoveFocus(window, static_cast<UINT>(wParam));
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP:
            return Mouse(window, message, lParam);
        case afx::AFXM_INPUT_CLICK:
            // WPARAM is unsigned; going through LONG_PTR brings back a row of -1 with its sign.
            return Click(window, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                         static_cast<int>(lParam), true);
        case GRIDM_INPUT_DOUBLECLICK:
            return DoubleClick(window, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                               static_cast<int>(lParam));
        case afx::AFXM_INPUT_SELECT:
            return Select(window, static_cast<int>(static_cast<LONG_PTR>(wParam)));
        case afx::AFXM_INPUT_TEXT:
            return Edit(window, reinterpret_cast<const char*>(lParam));
        case afx::AFXM_INPUT_FOCUS:
            if (!afx::TakesInput(window)) {
                return FALSE;
            }
            SetFocus(window);
            // Focus handlers may pass the focus on, so the answer comes from where it really is.
            return GetFocus() == window ? TRUE : FALSE;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterGridClass() {
    // The static initialiser runs once, even when several threads call this, so repeated calls
    // cost nothing.
    static const bool registered = [] {
        afx::RegisterControlClasses();
        WNDCLASSA windowClass{};
        // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK. CS_GLOBALCLASS lets other
        // modules of the process create the class by name.
        windowClass.style = CS_DBLCLKS | CS_GLOBALCLASS;
        windowClass.lpfnWndProc = &GridProcedure;
        windowClass.lpszClassName = GRIDCTRL_CLASSNAME;
        RegisterClassA(&windowClass);
        return true;
    }();
    (void)registered;
}

// The reference is taken under the lock, so the model stays valid for the caller even if the
// window is forgotten right after.
std::shared_ptr<GridState> FindGridState(HWND window) {
    GridTable& table = Grids();
    std::lock_guard lock(table.mutex);
    const auto found = table.states.find(window);
    return found == table.states.end() ? nullptr : found->second;
}

void BindGridState(HWND window, const std::shared_ptr<GridState>& state) {
    {
        GridTable& table = Grids();
        std::lock_guard lock(table.mutex);
        table.states[window] = state;
    }
    // Publish does nothing without a window, so the handle is set first. Both steps run after the
    // table's lock is released.
    state->window = window;
    state->Publish();
}

// SendMessageA returns after the window procedure has finished, so the parent's handlers have
// already run when the answer arrives.
bool ClickGridCell(HWND grid, int row, int col) {
    return SendMessageA(grid, afx::AFXM_INPUT_CLICK,
                        static_cast<WPARAM>(static_cast<LONG_PTR>(row)), col) != 0;
}

bool DoubleClickGridCell(HWND grid, int row, int col) {
    return SendMessageA(grid, GRIDM_INPUT_DOUBLECLICK,
                        static_cast<WPARAM>(static_cast<LONG_PTR>(row)), col) != 0;
}

void GridState::Publish() const {
    if (window == nullptr) {
        return;
    }
    afx::WithControlState<afx::ListViewState>(window, [&](afx::ListViewState& list) {
        list.columns.resize(static_cast<std::size_t>(columns));
        for (int col = 0; col < columns; ++col) {
            list.columns[static_cast<std::size_t>(col)].width =
                widths[static_cast<std::size_t>(col)];
        }
        list.items.resize(cells.size());
        for (int row = 0; row < Rows(); ++row) {
            afx::ListViewItem& item = list.items[static_cast<std::size_t>(row)];
            item.cells.resize(static_cast<std::size_t>(columns));
            for (int col = 0; col < columns; ++col) {
                item.cells[static_cast<std::size_t>(col)] = Cell(row, col)->Text();
            }
            // A list row has one data value, so the first cell's stands for the row; with no
            // columns it is 0.
            item.data = columns > 0 ? Cell(row, 0)->GetData() : 0;
            // One selected cell is enough to mark the whole row as selected in the record.
            item.state =
                (IsRowSelected(row) ? LVIS_SELECTED : 0U) | (focus.row == row ? LVIS_FOCUSED : 0U);
        }
        list.selectionMark = focus.row;
        list.extendedStyle = (options.gridLines != GVL_NONE ? LVS_EX_GRIDLINES : 0U) |
                             (options.listMode ? LVS_EX_FULLROWSELECT : 0U);
    });
}

void GridState::PublishCell(int row, int col) const {
    if (window == nullptr || !IsValid(row, col)) {
        return;
    }
    afx::WithControlState<afx::ListViewState>(window, [&](afx::ListViewState& list) {
        // The record may be older than the model: a row inserted since the last Publish has no
        // item yet, and its text waits for the next full copy.
        if (static_cast<std::size_t>(row) < list.items.size() &&
            static_cast<std::size_t>(col) <
                list.items[static_cast<std::size_t>(row)].cells.size()) {
            list.items[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)] =
                Cell(row, col)->Text();
        }
    });
}

}  // namespace gridkit
