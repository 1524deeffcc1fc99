// The grid's model, apart from its window: cells in rows and columns, the fixed rows and columns,
// column widths and row heights, the focus cell, selection and the options that decide what a
// person's click selects. It belongs to the grid window's thread, like every window's state;
// what other threads read is the copy published as a list control's state record (grid_window.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gridkit/grid_cell.h"

namespace gridkit {

// Text is measured on the dialog font's fixed base units, as the rest of the headless windows
// are laid out: 6 pixels a character, 13 a line, and a margin around the text of each cell.
inline constexpr int kCharacterWidth = 6;
inline constexpr int kLineHeight = 13;
inline constexpr int kCellMarginX = 4;
inline constexpr int kCellMarginY = 3;
inline constexpr int kDefaultColumnWidth = 64;
inline constexpr int kDefaultRowHeight = kLineHeight + 2 * kCellMarginY;
// Cells start with these formats; the programs set their own.
inline constexpr UINT kDefaultCellFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
inline constexpr UINT kDefaultFixedFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
// Counts beyond these are refused rather than allocated.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 4096;
inline constexpr long long kMaxCells = 4 * 1024 * 1024;

// The size a text needs in a cell: its longest line and its number of lines, margins included.
// An empty text needs the margins only.
SIZE CellTextExtent(const std::string& text);

struct GridOptions {
    bool listMode = false;
    bool singleRowSelection = false;
    bool singleColumnSelection = false;
    bool selectable = true;
    bool editable = true;
    bool titleTips = true;
    bool rowResize = true;
    bool columnResize = true;
    bool dragAndDrop = false;
    bool headerSort = false;
    int gridLines = GVL_BOTH;
    COLORREF textColor = CLR_DEFAULT;
    COLORREF textBackColor = CLR_DEFAULT;
    COLORREF backColor = CLR_DEFAULT;
    COLORREF fixedTextColor = CLR_DEFAULT;
    COLORREF fixedBackColor = CLR_DEFAULT;
    COLORREF gridColor = CLR_DEFAULT;
};

struct GridState {
    GridState() = default;
    GridState(const GridState&) = delete;
    GridState& operator=(const GridState&) = delete;

    HWND window = nullptr;  // the window showing this model, once there is one
    int fixedRows = 0;
    int fixedColumns = 0;
    int columns = 0;
    std::vector<std::vector<std::unique_ptr<CGridCell>>> cells;
    std::vector<int> widths;
    std::vector<int> heights;
    CCellID focus;
    GridOptions options;

    int Rows() const { return static_cast<int>(cells.size()); }
    bool IsValid(int row, int col) const {
        return row >= 0 && col >= 0 && row < Rows() && col < columns;
    }
    bool IsFixed(int row, int col) const { return row < fixedRows || col < fixedColumns; }
    CGridCell* Cell(int row, int col) const;
    // The stored state with the fixed bits of the cell's position.
    UINT StateOf(int row, int col) const;
    // The row and column of a cell of this grid; false for a cell it does not hold.
    bool Locate(const CGridCell* cell, int* row, int* col) const;

    // Structure. Counts below the fixed counts lower them; counts above the limits, and negative
    // ones, are refused. What remains keeps its text, format, data and state.
    bool SetRowCount(int count);
    bool SetColumnCount(int count);
    bool SetFixedRowCount(int count);
    bool SetFixedColumnCount(int count);
    // The new row's or column's index, or -1. `at` -1 (or past the end) appends.
    int InsertRow(const char* heading, int at);
    int InsertColumn(const char* heading, UINT format, int at);
    bool DeleteRow(int row);
    bool DeleteColumn(int col);

    // Selection and focus. Cells outside the grid are left out of a range.
    void ClearSelection();
    void Select(const CCellRange& range);
    CCellRange SelectedRange() const;
    int SelectedCount() const;
    bool IsRowSelected(int row) const;
    void SetFocus(const CCellID& cell);
    // What a person's click on the cell selects: in list mode the row's cells outside the fixed
    // columns, otherwise the cell (with single row or column selection, that row or column).
    CCellRange ClickRange(int row, int col) const;

    // Widths and heights that fit the texts; `style` is GVS_HEADER, GVS_DATA or GVS_BOTH.
    int FittingWidth(int col, UINT style) const;
    int FittingHeight(int row) const;

    // Copies the model to the window's list control state record for the automation and renderers
    // (grid_window.cpp). Publish copies everything; PublishCell one cell's text.
    void Publish() const;
    void PublishCell(int row, int col) const;

  private:
    std::vector<std::unique_ptr<CGridCell>> MakeRow(int row) const;
    UINT NewFormat(int row, int col) const;
};

}  // namespace gridkit
