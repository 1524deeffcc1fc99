// CGridCtrl over the grid's model; every change is published to the window's state record.
#include "gridkit/grid_ctrl.h"

#include <algorithm>

#include "gridkit/grid_window.h"

// Gives programs a grid control whose contents live in a shared GridState rather than in the
// window. Calls reach that model through State(), which also binds it to the window once a handle
// exists, so a grid filled early shows its contents when it is attached later. Changes of
// structure, size or selection alter the model first and then go through Changed(), which
// publishes it and asks for a repaint. Cell calls look the cell up with GetCell and give up on
// null; several of them just store a value in the cell, without a repaint.
IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

using gridkit::GridState;

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : state(std::make_shared<GridState>()) {
    // A dialog template can create a control of this window class only if the class is registered
    // by then, so constructing the object is enough to prepare for it. Create registers again, so
    // repeated calls have to be harmless.
    gridkit::RegisterGridClass();
    // Totals go in before the fixed counts, because fixed rows and columns are part of the totals.
    // Negative arguments become 0: a grid made with (-1, 3) starts with no rows and three columns.
    state->SetRowCount(std::max(nRows, 0));
    state->SetColumnCount(std::max(nCols, 0));
    state->SetFixedRowCount(std::max(nFixedRows, 0));
    state->SetFixedColumnCount(std::max(nFixedCols, 0));
}

// Comparing handles rather than keeping a flag means that an object attached to a different window
// is bound again on its next call. The method is const so that getters bind too, yet it hands out
// a model that can be changed, since only the pointer to it is const here.
GridState& CGridCtrl::State() const {
    if (m_hWnd != nullptr && state->window != m_hWnd) {
        gridkit::BindGridState(m_hWnd, state);  // attached since the last call
    }
    return *state;
}

// The record is published before the repaint is requested, and also when there is no window yet.
// With redraw false the record is refreshed and the window is left alone.
void CGridCtrl::Changed(bool redraw) {
    GridState& model = State();
    model.Publish();
    if (redraw && m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    gridkit::RegisterGridClass();
    if (!CWnd::CreateEx(0, GRIDCTRL_CLASSNAME, "", style | WS_CHILD, rect, parent, id)) {
        return FALSE;
    }
    // Binds the model right away instead of waiting for the next call or message. If a message
    // during creation has bound it already, this changes nothing.
    State();
    return TRUE;
}

LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCDESTROY is the last message a window receives; binding then would tie the model to a
    // window that is about to be gone.
    if (message != WM_NCDESTROY) {
        State();  // a window subclassed from a template shows this object's model from now on
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Publishes whether or not the model accepted the count, and passes the model's own answer back.
// The column, fixed count, insert and delete calls below follow the same pattern.
BOOL CGridCtrl::SetRowCount(int nRows) {
    const BOOL done = State().SetRowCount(nRows);
    Changed();
    return done;
}

BOOL CGridCtrl::SetColumnCount(int nCols) {
    const BOOL done = State().SetColumnCount(nCols);
    Changed();
    return done;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows) {
    const BOOL done = State().SetFixedRowCount(nFixedRows);
    Changed();
    return done;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols) {
    const BOOL done = State().SetFixedColumnCount(nFixedCols);
    Changed();
    return done;
}

int CGridCtrl::InsertRow(LPCTSTR heading, int nRow) {
    const int row = State().InsertRow(heading, nRow);
    Changed();
    return row;
}

int CGridCtrl::InsertColumn(LPCTSTR heading, UINT nFormat, int nColumn) {
    const int col = State().InsertColumn(heading, nFormat, nColumn);
    Changed();
    return col;
}

BOOL CGridCtrl::DeleteRow(int nRow) {
    const BOOL done = State().DeleteRow(nRow);
    Changed();
    return done;
}

BOOL CGridCtrl::DeleteColumn(int nColumn) {
    const BOOL done = State().DeleteColumn(nColumn);
    Changed();
    return done;
}

BOOL CGridCtrl::DeleteAllItems() {
    GridState& model = State();
    model.SetRowCount(0);
    model.SetColumnCount(0);
    // With no rows or columns left, none can be fixed, so both counts are cleared as well;
    // otherwise they would exceed the totals.
    model.fixedRows = model.fixedColumns = 0;
    Changed();
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows() {
    GridState& model = State();
    // Fixed rows come first in the numbering, so the total is cut to their count: ten rows with
    // two fixed ones become two.
    const BOOL done = model.SetRowCount(model.fixedRows);
    Changed();
    return done;
}

// Two opposite corners inside the grid are enough, since a rectangle between them cannot leave it.
BOOL CGridCtrl::IsValid(const CCellRange& range) const {
    return range.IsValid() && IsValid(range.GetMinRow(), range.GetMinCol()) &&
           IsValid(range.GetMaxRow(), range.GetMaxCol());
}

BOOL CGridCtrl::IsCellFixed(int nRow, int nCol) const {
    return IsValid(nRow, nCol) && State().IsFixed(nRow, nCol);
}

BOOL CGridCtrl::SetItem(const GV_ITEM* item) {
    if (item == nullptr) {
        return FALSE;
    }
    CGridCell* cell = GetCell(item->row, item->col);
    if (cell == nullptr) {
        return FALSE;
    }
    // Fields whose mask bit is clear are left as they are in the cell, so a caller need not fill
    // them in.
    if ((item->mask & GVIF_TEXT) != 0) {
        cell->SetText(item->strText);
    }
    if ((item->mask & GVIF_FORMAT) != 0) {
        cell->SetFormat(item->nFormat);
    }
    if ((item->mask & GVIF_PARAM) != 0) {
        cell->SetData(item->lParam);
    }
    if ((item->mask & GVIF_IMAGE) != 0) {
        cell->SetImage(item->iImage);
    }
    if ((item->mask & GVIF_BKCLR) != 0) {
        cell->SetBackClr(item->crBkClr);
    }
    if ((item->mask & GVIF_FGCLR) != 0) {
        cell->SetTextClr(item->crFgClr);
    }
    // Goes through SetItemState rather than the cell's own setter, so that an item cannot forge
    // the fixed bits or move the focus bit.
    if ((item->mask & GVIF_STATE) != 0) {
        SetItemState(item->row, item->col, item->nState);
    }
    return TRUE;
}

BOOL CGridCtrl::GetItem(GV_ITEM* item) const {
    if (item == nullptr) {
        return FALSE;
    }
    const CGridCell* cell = GetCell(item->row, item->col);
    if (cell == nullptr) {
        return FALSE;
    }
    if ((item->mask & GVIF_TEXT) != 0) {
        item->strText = cell->GetText();
    }
    if ((item->mask & GVIF_FORMAT) != 0) {
        item->nFormat = cell->GetFormat();
    }
    if ((item->mask & GVIF_PARAM) != 0) {
        item->lParam = cell->GetData();
    }
    if ((item->mask & GVIF_IMAGE) != 0) {
        item->iImage = cell->GetImage();
    }
    if ((item->mask & GVIF_BKCLR) != 0) {
        item->crBkClr = cell->GetBackClr();
    }
    if ((item->mask & GVIF_FGCLR) != 0) {
        item->crFgClr = cell->GetTextClr();
    }
    // Reads the state through the grid, not the cell, because the stored bits leave out fixedness.
    // Writing the result back is harmless: SetItemState drops those bits again.
    if ((item->mask & GVIF_STATE) != 0) {
        item->nState = GetItemState(item->row, item->col);
    }
    return TRUE;
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR text) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetText(text);  // publishes the one cell
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const {
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell != nullptr ? CString(cell->Text()) : CString();
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetFormat(nFormat);
    return TRUE;
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const {
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell != nullptr ? cell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM data) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetData(data);
    // Only the data of column 0 stands for the row in the published record; data in other columns
    // stays in its cell, and no repaint is requested in either case.
    if (nCol == 0) {
        Changed(false);  // the row's data in the state record
    }
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell != nullptr ? cell->GetData() : 0;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT newState) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    // Position decides fixedness and the focus cell decides focus; the rest is the caller's.
    const UINT kept = cell->GetState() & GVIS_FOCUSED;
    // Passing 0 for the focus cell leaves GVIS_FOCUSED set, while passing GVIS_SELECTED |
    // GVIS_FOCUSED for another cell stores GVIS_SELECTED alone.
    cell->SetState((newState & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL | GVIS_FOCUSED)) |
                   kept);
    return TRUE;
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int image) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetImage(image);
    return TRUE;
}

// A cell without an image also holds -1, so the result does not tell it from a cell outside the
// grid.
int CGridCtrl::GetItemImage(int nRow, int nCol) const {
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell != nullptr ? cell->GetImage() : -1;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF colour) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    // This only stores the colour, and the default argument restores the value a new cell starts
    // with. Refresh() asks the window to show it.
    cell->SetBackClr(colour);
    return TRUE;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF colour) {
    CGridCell* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetTextClr(colour);
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width) {
    GridState& model = State();
    if (nCol < 0 || nCol >= model.columns || width < 0) {
        return FALSE;
    }
    // The check above keeps the index within widths, which holds one entry per column. A width of
    // 0 is allowed and hides the column.
    model.widths[static_cast<std::size_t>(nCol)] = width;
    Changed();
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int nCol) const {
    const GridState& model = State();
    return nCol >= 0 && nCol < model.columns ? model.widths[static_cast<std::size_t>(nCol)] : 0;
}

BOOL CGridCtrl::SetRowHeight(int nRow, int height) {
    GridState& model = State();
    if (nRow < 0 || nRow >= model.Rows() || height < 0) {
        return FALSE;
    }
    model.heights[static_cast<std::size_t>(nRow)] = height;
    Changed();
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const {
    const GridState& model = State();
    return nRow >= 0 && nRow < model.Rows() ? model.heights[static_cast<std::size_t>(nRow)] : 0;
}

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT style) {
    GridState& model = State();
    if (nCol < 0 || nCol >= model.columns) {
        return FALSE;
    }
    model.widths[static_cast<std::size_t>(nCol)] = model.FittingWidth(nCol, style);
    Changed();
    return TRUE;
}

void CGridCtrl::AutoSizeColumns(UINT style) {
    GridState& model = State();
    // Sets the widths directly instead of calling AutoSizeColumn, so the whole pass is published
    // once and not once per column.
    for (int col = 0; col < model.columns; ++col) {
        model.widths[static_cast<std::size_t>(col)] = model.FittingWidth(col, style);
    }
    Changed();
}

BOOL CGridCtrl::AutoSizeRow(int nRow) {
    GridState& model = State();
    if (nRow < 0 || nRow >= model.Rows()) {
        return FALSE;
    }
    model.heights[static_cast<std::size_t>(nRow)] = model.FittingHeight(nRow);
    Changed();
    return TRUE;
}

void CGridCtrl::AutoSizeRows() {
    GridState& model = State();
    for (int row = 0; row < model.Rows(); ++row) {
        model.heights[static_cast<std::size_t>(row)] = model.FittingHeight(row);
    }
    Changed();
}

void CGridCtrl::AutoSize(UINT style) {
    AutoSizeColumns(style);
    AutoSizeRows();
}

long CGridCtrl::GetVirtualWidth() const {
    long width = 0;
    for (const int column : State().widths) {
        width += column;
    }
    return width;
}

long CGridCtrl::GetVirtualHeight() const {
    long height = 0;
    for (const int row : State().heights) {
        height += row;
    }
    return height;
}

void CGridCtrl::ExpandColumnsToFit() {
    GridState& model = State();
    if (m_hWnd == nullptr || model.columns == 0) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    // The total is taken before the loop changes the widths, as every share is measured against
    // it. The test below also rules out a division by zero and keeps columns from shrinking.
    const long total = GetVirtualWidth();
    const long room = client.right - client.left;
    if (total <= 0 || room <= total) {
        return;
    }
    // Every visible column grows in proportion to its width; a hidden (zero) column stays hidden.
    long given = 0;
    int last = -1;
    for (int col = 0; col < model.columns; ++col) {
        int& width = model.widths[static_cast<std::size_t>(col)];
        if (width == 0) {
            continue;
        }
        // Multiplying before dividing keeps the fraction. With widths 100, 50 and 0 in a room of
        // 200, the spare 50 gives 5000 / 150 = 33 and 2500 / 150 = 16, making 133 and 66.
        const long extra = (room - total) * width / total;
        width += static_cast<int>(extra);
        given += extra;
        last = col;
    }
    // Rounding down leaves a few pixels over, which go to the last visible column: in the example
    // 50 - 49 = 1, so 66 becomes 67 and the sum is exactly 200.
    if (last >= 0) {
        model.widths[static_cast<std::size_t>(last)] += static_cast<int>(room - total - given);
    }
    Changed();
}

void CGridCtrl::ExpandLastColumn() {
    GridState& model = State();
    if (m_hWnd == nullptr || model.columns == 0) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const long room = client.right - client.left - GetVirtualWidth();
    if (room > 0) {
        // The last column takes all the spare room: widths 100 and 50 in a room of 200 become 100
        // and 100. The early return for zero columns is what makes back() valid.
        model.widths.back() += static_cast<int>(room);
        Changed();
    }
}

void CGridCtrl::SetListMode(BOOL enable) {
    Options().listMode = enable != FALSE;
    Changed();
}

void CGridCtrl::SetSingleRowSelection(BOOL single) {
    Options().singleRowSelection = single != FALSE;
}

void CGridCtrl::SetSingleColSelection(BOOL single) {
    Options().singleColumnSelection = single != FALSE;
}

void CGridCtrl::EnableSelection(BOOL enable) {
    GridState& model = State();
    model.options.selectable = enable != FALSE;
    // Switching selection off also drops the present one, so no cell stays selected in a grid that
    // allows none.
    if (!model.options.selectable) {
        model.ClearSelection();
    }
    Changed();
}

CCellID CGridCtrl::SetFocusCell(CCellID cell) {
    GridState& model = State();
    // Copied before SetFocus replaces it, since the caller gets the former focus cell back.
    const CCellID previous = model.focus;
    model.SetFocus(cell);
    Changed();
    return previous;
}

// The repaint flag is ignored because Changed() asks for a repaint anyway. With selectCells FALSE
// the whole selection is cleared, not just the given range.
void CGridCtrl::SetSelectedRange(const CCellRange& range, BOOL, BOOL selectCells) {
    GridState& model = State();
    if (selectCells) {
        model.Select(range);
    } else {
        model.ClearSelection();
    }
    Changed();
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint,
                                 BOOL selectCells) {
    SetSelectedRange(CCellRange(minRow, minCol, maxRow, maxCol), forceRepaint, selectCells);
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const {
    return (GetItemState(nRow, nCol) & GVIS_SELECTED) != 0;
}

void CGridCtrl::SelectAllCells() {
    GridState& model = State();
    // Starts past the fixed cells: ten rows and four columns with one of each fixed select rows 1
    // to 9 and columns 1 to 3.
    model.Select(
        CCellRange(model.fixedRows, model.fixedColumns, model.Rows() - 1, model.columns - 1));
    Changed();
}

void CGridCtrl::SelectRows(CCellID cell) {
    GridState& model = State();
    if (!model.IsValid(cell.row, cell.col)) {
        return;
    }
    // When all columns are fixed, the start would lie past the end; with three of three fixed,
    // min(3, 2) makes it column 2.
    model.Select(CCellRange(cell.row, std::min(model.fixedColumns, model.columns - 1), cell.row,
                            model.columns - 1));
    Changed();
}

CCellRange CGridCtrl::GetCellRange() const {
    const GridState& model = State();
    // An empty grid gets the default range, as the formula would give a last row or column of -1.
    return model.Rows() > 0 && model.columns > 0
               ? CCellRange(0, 0, model.Rows() - 1, model.columns - 1)
               : CCellRange();
}

void CGridCtrl::SetGridLines(int which) {
    Options().gridLines = std::clamp(which, GVL_NONE, GVL_BOTH);
    Changed();
}

void CGridCtrl::Refresh() {
    // Changed() has to come first: UpdateWindow paints at once, but only what has been marked
    // invalid.
    Changed();
    if (m_hWnd != nullptr) {
        ::UpdateWindow(m_hWnd);
    }
}

// The cell position is ignored and the whole grid is redrawn, as in the row and column versions
// below.
void CGridCtrl::RedrawCell(int, int) {
    Refresh();
}

void CGridCtrl::RedrawRow(int) {
    Refresh();
}

void CGridCtrl::RedrawColumn(int) {
    Refresh();
}

void DDX_GridControl(CDataExchange* exchange, int id, CGridCtrl& control) {
    // Attaches on the first exchange only; later ones find the handle set and do nothing. No cell
    // data is moved in either direction.
    if (control.m_hWnd == nullptr) {
        const HWND window = exchange->PrepareCtrl(id);
        if (window != nullptr && control.SubclassWindow(window)) {
            control.GetRowCount();  // binds the object's model to the window
        }
    }
}
