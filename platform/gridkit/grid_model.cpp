// The grid's model: structure, selection, focus and fitting sizes.
#include "gridkit/grid_model.h"

#include <algorithm>

namespace gridkit {

// Keeps the grid's cells in step with their widths, heights, fixed counts and focus, and works out
// selections and fitting sizes from them. The structure methods check the limits before they
// change rows or columns, then repair the fixed counts and the focus, so later lookups stay in
// range. Selection and focus are bits in the cells' own state, while the fixed bits are added from
// the position when asked. Structure, selection and focus changes made here do not publish
// themselves, so a caller follows them with Publish; a cell's own SetText and SetState reach the
// window's record through the owner.
SIZE CellTextExtent(const std::string& text) {
    int widest = 0;
    int lines = 1;
    int current = 0;
    for (const char c : text) {
        if (c == '\n') {
            widest = std::max(widest, current);
            current = 0;
            ++lines;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++current;  // one UTF-8 character, whatever its length in bytes
        }
    }
    // The last line has no line break after it, so it is counted here. For "ab\ncde" the widest
    // line is 3 characters and there are 2 lines, which gives 3 * 6 + 8 = 26 by 2 * 13 + 6 = 32
    // pixels.
    widest = std::max(widest, current);
    return SIZE{widest * kCharacterWidth + 2 * kCellMarginX,
                lines * kLineHeight + 2 * kCellMarginY};
}

CGridCell* GridState::Cell(int row, int col) const {
    if (!IsValid(row, col)) {
        return nullptr;
    }
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].get();
}

// A cell in both a fixed row and a fixed column gets all three fixed bits, 0x0070, on top of its
// stored state. They are never written back, so a changed fixed count shows at the next call.
UINT GridState::StateOf(int row, int col) const {
    const CGridCell* cell = Cell(row, col);
    if (cell == nullptr) {
        return 0;
    }
    UINT state = cell->GetState();
    if (row < fixedRows) {
        state |= GVIS_FIXED | GVIS_FIXEDROW;
    }
    if (col < fixedColumns) {
        state |= GVIS_FIXED | GVIS_FIXEDCOL;
    }
    return state;
}

// Compares addresses, row by row, so the cost grows with the size of the grid. Cells are held by
// pointer and keep their address when rows or columns shift around them. On false, the outputs are
// left as they were.
bool GridState::Locate(const CGridCell* cell, int* row, int* col) const {
    for (int r = 0; r < Rows(); ++r) {
        const auto& line = cells[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            if (line[static_cast<std::size_t>(c)].get() == cell) {
                *row = r;
                *col = c;
                return true;
            }
        }
    }
    return false;
}

UINT GridState::NewFormat(int row, int col) const {
    return IsFixed(row, col) ? kDefaultFixedFormat : kDefaultCellFormat;
}

std::vector<std::unique_ptr<CGridCell>> GridState::MakeRow(int row) const {
    std::vector<std::unique_ptr<CGridCell>> line;
    line.reserve(static_cast<std::size_t>(columns));
    for (int col = 0; col < columns; ++col) {
        // Each cell keeps a pointer to this state and publishes through it, hence the cast in a
        // const method. The state must therefore stay at its address while its cells live.
        line.push_back(
            std::make_unique<CGridCell>(const_cast<GridState*>(this), NewFormat(row, col)));
    }
    return line;
}

bool GridState::SetRowCount(int count) {
    // The product is checked against the present columns: 65536 rows pass with 64 columns (4194304
    // cells) and are refused with 65. Nothing has changed yet when false is returned.
    if (count < 0 || count > kMaxRows || static_cast<long long>(count) * columns > kMaxCells) {
        return false;
    }
    while (Rows() > count) {
        cells.pop_back();
        heights.pop_back();
    }
    while (Rows() < count) {
        // Rows() is the index the new row is about to take, which lets MakeRow choose the fixed or
        // the normal format for it.
        cells.push_back(MakeRow(Rows()));
        heights.push_back(kDefaultRowHeight);
    }
    fixedRows = std::min(fixedRows, count);
    // The focus cell went with its row, so the focus becomes none rather than moving to a
    // neighbour.
    if (focus.row >= count) {
        focus = CCellID();
    }
    return true;
}

bool GridState::SetColumnCount(int count) {
    if (count < 0 || count > kMaxColumns || static_cast<long long>(count) * Rows() > kMaxCells) {
        return false;
    }
    for (int row = 0; row < Rows(); ++row) {
        auto& line = cells[static_cast<std::size_t>(row)];
        while (static_cast<int>(line.size()) > count) {
            line.pop_back();
        }
        while (static_cast<int>(line.size()) < count) {
            const int col = static_cast<int>(line.size());
            line.push_back(std::make_unique<CGridCell>(this, NewFormat(row, col)));
        }
    }
    // Every row now has the new length; widths and the column count must follow before anyone
    // calls IsValid or Cell, which trust `columns`.
    widths.resize(static_cast<std::size_t>(count), kDefaultColumnWidth);
    columns = count;
    fixedColumns = std::min(fixedColumns, count);
    if (focus.col >= count) {
        focus = CCellID();
    }
    return true;
}

bool GridState::SetFixedRowCount(int count) {
    // A count above the present rows makes the grid grow first, and fails if that growth is
    // refused.
    if (count < 0 || (count > Rows() && !SetRowCount(count))) {
        return false;
    }
    fixedRows = count;
    return true;
}

bool GridState::SetFixedColumnCount(int count) {
    if (count < 0 || (count > columns && !SetColumnCount(count))) {
        return false;
    }
    fixedColumns = count;
    return true;
}

int GridState::InsertRow(const char* heading, int at) {
    // A row needs at least one cell to hold its heading, so a grid without columns gets one first.
    if (columns < 1 && !SetColumnCount(1)) {
        return -1;
    }
    if (Rows() >= kMaxRows || static_cast<long long>(Rows() + 1) * columns > kMaxCells) {
        return -1;
    }
    const int row = at < 0 || at > Rows() ? Rows() : at;
    cells.insert(cells.begin() + row, MakeRow(row));
    heights.insert(heights.begin() + row, kDefaultRowHeight);
    if (heading != nullptr) {
        cells[static_cast<std::size_t>(row)][0]->text = heading;
    }
    // The focus follows its cell: with the focus on row 3, a row inserted at 3 or above moves it
    // to row 4.
    if (focus.IsValid() && focus.row >= row) {
        ++focus.row;
    }
    return row;
}

int GridState::InsertColumn(const char* heading, UINT format, int at) {
    // The heading goes into row 0, so an empty grid gets that row first.
    if (Rows() < 1 && !SetRowCount(1)) {
        return -1;
    }
    if (columns >= kMaxColumns || static_cast<long long>(columns + 1) * Rows() > kMaxCells) {
        return -1;
    }
    const int col = at < 0 || at > columns ? columns : at;
    for (auto& line : cells) {
        line.insert(line.begin() + col, std::make_unique<CGridCell>(this, format));
    }
    widths.insert(widths.begin() + col, kDefaultColumnWidth);
    ++columns;
    if (heading != nullptr) {
        cells[0][static_cast<std::size_t>(col)]->text = heading;
    }
    if (focus.IsValid() && focus.col >= col) {
        ++focus.col;
    }
    return col;
}

bool GridState::DeleteRow(int row) {
    if (row < 0 || row >= Rows()) {
        return false;
    }
    cells.erase(cells.begin() + row);
    heights.erase(heights.begin() + row);
    // Deleting a fixed row leaves one fixed row fewer; otherwise the first normal row would slide
    // up and become fixed.
    if (row < fixedRows) {
        --fixedRows;
    }
    if (focus.row == row) {
        focus = CCellID();
    } else if (focus.row > row) {
        --focus.row;
    }
    return true;
}

bool GridState::DeleteColumn(int col) {
    if (col < 0 || col >= columns) {
        return false;
    }
    for (auto& line : cells) {
        line.erase(line.begin() + col);
    }
    widths.erase(widths.begin() + col);
    --columns;
    if (col < fixedColumns) {
        --fixedColumns;
    }
    if (focus.col == col) {
        focus = CCellID();
    } else if (focus.col > col) {
        --focus.col;
    }
    return true;
}

void GridState::ClearSelection() {
    for (auto& line : cells) {
        for (auto& cell : line) {
            cell->state &= ~GVIS_SELECTED;
        }
    }
}

void GridState::Select(const CCellRange& range) {
    ClearSelection();
    if (!range.IsValid()) {
        return;
    }
    // The range may reach past the grid, so its ends are cut to the last row and column. In an
    // empty grid both are -1 and the loops do not run.
    const int lastRow = std::min(range.GetMaxRow(), Rows() - 1);
    const int lastCol = std::min(range.GetMaxCol(), columns - 1);
    for (int row = range.GetMinRow(); row <= lastRow; ++row) {
        for (int col = range.GetMinCol(); col <= lastCol; ++col) {
            Cell(row, col)->state |= GVIS_SELECTED;
        }
    }
}

// The smallest rectangle around the selected cells, which can hold unselected ones too: cells (1,
// 2) and (4, 0) give rows 1 to 4 and columns 0 to 2. Without a selection the result is invalid.
CCellRange GridState::SelectedRange() const {
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    for (int row = 0; row < Rows(); ++row) {
        for (int col = 0; col < columns; ++col) {
            if ((Cell(row, col)->state & GVIS_SELECTED) == 0) {
                continue;
            }
            minRow = minRow < 0 ? row : std::min(minRow, row);
            minCol = minCol < 0 ? col : std::min(minCol, col);
            maxRow = std::max(maxRow, row);
            maxCol = std::max(maxCol, col);
        }
    }
    return CCellRange(minRow, minCol, maxRow, maxCol);
}

int GridState::SelectedCount() const {
    int count = 0;
    for (const auto& line : cells) {
        for (const auto& cell : line) {
            count += (cell->state & GVIS_SELECTED) != 0 ? 1 : 0;
        }
    }
    return count;
}

bool GridState::IsRowSelected(int row) const {
    if (row < 0 || row >= Rows()) {
        return false;
    }
    for (const auto& cell : cells[static_cast<std::size_t>(row)]) {
        if ((cell->state & GVIS_SELECTED) != 0) {
            return true;
        }
    }
    return false;
}

void GridState::SetFocus(const CCellID& cell) {
    // The old cell loses its bit before `focus` changes, since `focus` is what finds it. With no
    // focus, Cell returns null for -1 and the step is skipped.
    if (CGridCell* previous = Cell(focus.row, focus.col)) {
        previous->state &= ~GVIS_FOCUSED;
    }
    focus = IsValid(cell.row, cell.col) ? cell : CCellID();
    if (CGridCell* current = Cell(focus.row, focus.col)) {
        current->state |= GVIS_FOCUSED;
    }
}

CCellRange GridState::ClickRange(int row, int col) const {
    if (!IsValid(row, col)) {
        return CCellRange();
    }
    // When every column is fixed, this falls back to the last column so that the range stays
    // valid. With 5 columns, 1 of them fixed, a row choice covers columns 1 to 4.
    const int firstCol = std::min(fixedColumns, columns - 1);
    if (options.listMode || options.singleRowSelection) {
        return CCellRange(row, firstCol, row, columns - 1);
    }
    if (options.singleColumnSelection) {
        return CCellRange(std::min(fixedRows, Rows() - 1), col, Rows() - 1, col);
    }
    return CCellRange(row, col, row, col);
}

int GridState::FittingWidth(int col, UINT style) const {
    if (col < 0 || col >= columns) {
        return 0;
    }
    const bool header = style == GVS_DEFAULT || (style & GVS_HEADER) != 0;
    const bool data = style == GVS_DEFAULT || (style & GVS_DATA) != 0;
    int width = 2 * kCellMarginX;
    for (int row = 0; row < Rows(); ++row) {
        // The row's kind picks which flag counts. With no row measured, or only empty texts, the
        // result is the two side margins, 8 pixels.
        if (row < fixedRows ? header : data) {
            width = std::max(width, CellTextExtent(Cell(row, col)->text).cx);
        }
    }
    return width;
}

int GridState::FittingHeight(int row) const {
    if (row < 0 || row >= Rows()) {
        return 0;
    }
    // One line of text needs exactly this height, 19 pixels, so only texts with line breaks make a
    // row taller: two lines need 32.
    int height = kDefaultRowHeight;
    for (int col = 0; col < columns; ++col) {
        height = std::max(height, CellTextExtent(Cell(row, col)->text).cy);
    }
    return height;
}

}  // namespace gridkit

// Null is stored as an empty text. Only this cell's text is published, and only if the owner still
// holds the cell.
void CGridCell::SetText(LPCTSTR value) {
    text = value != nullptr ? value : "";
    if (owner != nullptr) {
        int row = 0, col = 0;
        if (owner->Locate(this, &row, &col)) {
            owner->PublishCell(row, col);
        }
    }
}

// Publishes the whole model, because a row's selected flag in the record depends on all the cells
// of that row.
void CGridCell::SetState(UINT value) {
    state = value;
    if (owner != nullptr) {
        owner->Publish();
    }
}

// State stays as it is, and nothing is published here.
void CGridCell::Reset() {
    text.clear();
    data = 0;
    image = -1;
}
