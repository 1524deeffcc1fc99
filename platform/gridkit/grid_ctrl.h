// CGridCtrl: the grid control the programs use for their tables (site surveys, the profile
// list, the CE status), over the grid's model and window. Rows and columns count the fixed ones;
// row 0 is the first fixed row when there is one. Calls on cells outside the grid fail (FALSE,
// an empty text, a null cell) and change nothing.
//
// The model lives in the object, so a grid can be set up before its window exists; when the
// object is attached to a window (Create, SubclassWindow, DDX_GridControl), the window shows the
// object's model. Programmatic changes send no notifications; a person's input does (see
// grid_window.h).
#pragma once

#include <memory>

#include "afx/data_exchange.h"
#include "afx/wnd.h"
#include "gridkit/grid_model.h"

class CGridCtrl : public CWnd {
    DECLARE_DYNAMIC(CGridCtrl)
  public:
    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);

    using CWnd::Create;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id,
                DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Rows and columns.
    BOOL SetRowCount(int nRows = 10);
    BOOL SetColumnCount(int nCols = 10);
    BOOL SetFixedRowCount(int nFixedRows = 1);
    BOOL SetFixedColumnCount(int nFixedCols = 1);
    int GetRowCount() const { return State().Rows(); }
    int GetColumnCount() const { return State().columns; }
    int GetFixedRowCount() const { return State().fixedRows; }
    int GetFixedColumnCount() const { return State().fixedColumns; }
    int InsertRow(LPCTSTR heading, int nRow = -1);
    int InsertColumn(LPCTSTR heading, UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     int nColumn = -1);
    BOOL DeleteRow(int nRow);
    BOOL DeleteColumn(int nColumn);
    BOOL DeleteAllItems();
    BOOL DeleteNonFixedRows();

    // Cells.
    BOOL IsValid(int nRow, int nCol) const { return State().IsValid(nRow, nCol); }
    BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const CCellRange& range) const;
    BOOL IsCellFixed(int nRow, int nCol) const;
    CGridCell* GetCell(int nRow, int nCol) const { return State().Cell(nRow, nCol); }
    BOOL SetItem(const GV_ITEM* item);
    BOOL GetItem(GV_ITEM* item) const;
    BOOL SetItemText(int nRow, int nCol, LPCTSTR text);
    CString GetItemText(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    UINT GetItemFormat(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM data);
    LPARAM GetItemData(int nRow, int nCol) const;
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const { return State().StateOf(nRow, nCol); }
    BOOL SetItemImage(int nRow, int nCol, int image);
    int GetItemImage(int nRow, int nCol) const;
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF colour = CLR_DEFAULT);
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF colour = CLR_DEFAULT);

    // Sizes.
    BOOL SetColumnWidth(int nCol, int width);
    int GetColumnWidth(int nCol) const;
    BOOL SetRowHeight(int nRow, int height);
    int GetRowHeight(int nRow) const;
    // Each column as wide as its widest text (of the rows `style` names), each row as high as
    // its tallest.
    BOOL AutoSizeColumn(int nCol, UINT style = GVS_DEFAULT);
    void AutoSizeColumns(UINT style = GVS_DEFAULT);
    BOOL AutoSizeRow(int nRow);
    void AutoSizeRows();
    void AutoSize(UINT style = GVS_DEFAULT);
    // Widens the columns (in proportion, or only the last) to fill the client area.
    void ExpandColumnsToFit();
    void ExpandLastColumn();
    long GetVirtualWidth() const;
    long GetVirtualHeight() const;

    // Selection and focus.
    void SetListMode(BOOL enable = TRUE);
    BOOL GetListMode() const { return State().options.listMode; }
    void SetSingleRowSelection(BOOL single = TRUE);
    BOOL GetSingleRowSelection() const { return State().options.singleRowSelection; }
    void SetSingleColSelection(BOOL single = TRUE);
    BOOL GetSingleColSelection() const { return State().options.singleColumnSelection; }
    void EnableSelection(BOOL enable = TRUE);
    BOOL IsSelectable() const { return State().options.selectable; }
    CCellID GetFocusCell() const { return State().focus; }
    CCellID SetFocusCell(CCellID cell);
    CCellID SetFocusCell(int nRow, int nCol) { return SetFocusCell(CCellID(nRow, nCol)); }
    CCellRange GetSelectedCellRange() const { return State().SelectedRange(); }
    void SetSelectedRange(const CCellRange& range, BOOL forceRepaint = FALSE,
                          BOOL selectCells = TRUE);
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint = FALSE,
                          BOOL selectCells = TRUE);
    BOOL IsCellSelected(int nRow, int nCol) const;
    int GetSelectedCount() const { return State().SelectedCount(); }
    void SelectAllCells();
    void SelectRows(CCellID cell);
    CCellRange GetCellRange() const;
    BOOL EnsureVisible(int nRow, int nCol) const { return IsValid(nRow, nCol); }

    // Behaviour and looks the headless grid keeps for the renderers.
    void SetEditable(BOOL editable = TRUE) { Options().editable = editable != FALSE; }
    BOOL IsEditable() const { return State().options.editable; }
    void SetGridLines(int which = GVL_BOTH);
    int GetGridLines() const { return State().options.gridLines; }
    void EnableTitleTips(BOOL enable = TRUE) { Options().titleTips = enable != FALSE; }
    void SetRowResize(BOOL allow = TRUE) { Options().rowResize = allow != FALSE; }
    void SetColumnResize(BOOL allow = TRUE) { Options().columnResize = allow != FALSE; }
    void EnableDragAndDrop(BOOL allow = TRUE) { Options().dragAndDrop = allow != FALSE; }
    void SetHeaderSort(BOOL sort = TRUE) { Options().headerSort = sort != FALSE; }
    void SetTextColor(COLORREF colour) { Options().textColor = colour; }
    COLORREF GetTextColor() const { return State().options.textColor; }
    void SetTextBkColor(COLORREF colour) { Options().textBackColor = colour; }
    COLORREF GetTextBkColor() const { return State().options.textBackColor; }
    void SetBkColor(COLORREF colour) { Options().backColor = colour; }
    COLORREF GetBkColor() const { return State().options.backColor; }
    void SetFixedTextColor(COLORREF colour) { Options().fixedTextColor = colour; }
    void SetFixedBkColor(COLORREF colour) { Options().fixedBackColor = colour; }
    void SetGridColor(COLORREF colour) { Options().gridColor = colour; }

    // Redrawing: the model is always current; these ask the window to show it.
    void Refresh();
    void RedrawCell(int nRow, int nCol);
    void RedrawRow(int nRow);
    void RedrawColumn(int nCol);

  protected:
    gridkit::GridState& State() const;
    gridkit::GridOptions& Options() { return State().options; }
    // Publishes the model and asks the window to redraw after a change of structure.
    void Changed(bool redraw = true);

  private:
    std::shared_ptr<gridkit::GridState> state;
};

// Attaches the grid object to the dialog's control of this id (a control of class
// "MFCGridCtrl" in the dialog's template), as DDX_Control does for the library's own controls.
void DDX_GridControl(CDataExchange* exchange, int id, CGridCtrl& control);
