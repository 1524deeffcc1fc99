// The grid kit's vocabulary: cell formats (the DrawText flags the programs pass), grid lines,
// cell states, the notifications a grid sends to its parent, and the cell and range types.
#pragma once

#include "afx/controls/control_messages.h"
#include "afx/core.h"

// Text formats of a cell are the DrawText flags; the programs combine them into values such as
// 0x8024 (left, vertically centred, single line, end ellipsis). The class library's drawing
// declares them; until it is there, the grid declares the ones it uses.
#if __has_include("afx/gdi.h")
#include "afx/gdi.h"
#else
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
#endif

// A colour that means "the grid's default".
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Which grid lines are drawn.
inline constexpr int GVL_NONE = 0;
inline constexpr int GVL_HORZ = 1;
inline constexpr int GVL_VERT = 2;
inline constexpr int GVL_BOTH = 3;

// Cell states. The fixed states are reported by GetItemState from the cell's position.
inline constexpr UINT GVIS_FOCUSED = 0x0001;
inline constexpr UINT GVIS_SELECTED = 0x0002;
inline constexpr UINT GVIS_DROPHILITED = 0x0004;
inline constexpr UINT GVIS_READONLY = 0x0008;
inline constexpr UINT GVIS_FIXED = 0x0010;
inline constexpr UINT GVIS_FIXEDROW = 0x0020;
inline constexpr UINT GVIS_FIXEDCOL = 0x0040;
inline constexpr UINT GVIS_MODIFIED = 0x0080;

// Which members of a GV_ITEM are meant.
inline constexpr UINT GVIF_TEXT = 0x0001;
inline constexpr UINT GVIF_IMAGE = 0x0002;
inline constexpr UINT GVIF_PARAM = 0x0004;
inline constexpr UINT GVIF_STATE = 0x0008;
inline constexpr UINT GVIF_BKCLR = 0x0010;
inline constexpr UINT GVIF_FGCLR = 0x0020;
inline constexpr UINT GVIF_FORMAT = 0x0040;

// What AutoSizeColumns measures: the fixed rows, the other rows, or both.
inline constexpr UINT GVS_DEFAULT = 0;
inline constexpr UINT GVS_HEADER = 1;
inline constexpr UINT GVS_DATA = 2;
inline constexpr UINT GVS_BOTH = 3;

// Notifications to the parent (WM_NOTIFY with an NM_GRIDVIEW). NM_CLICK, NM_DBLCLK and
// NM_RCLICK carry the cell under the pointer as well.
inline constexpr UINT GVN_BEGINDRAG = LVN_FIRST - 9;
inline constexpr UINT GVN_BEGINLABELEDIT = LVN_FIRST - 5;
inline constexpr UINT GVN_ENDLABELEDIT = LVN_FIRST - 6;
inline constexpr UINT GVN_SELCHANGING = LVN_ITEMCHANGING;
inline constexpr UINT GVN_SELCHANGED = LVN_ITEMCHANGED;
inline constexpr UINT GVN_COLUMNCLICK = LVN_COLUMNCLICK;

struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow;
    int iColumn;
};

// One cell: a row and a column, -1 each when there is none.
class CCellID {
  public:
    int row;
    int col;
    explicit CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
    BOOL IsValid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CCellID& a, const CCellID& b) {
        return a.row == b.row && a.col == b.col;
    }
    friend bool operator!=(const CCellID& a, const CCellID& b) { return !(a == b); }
};

// A rectangle of cells, both ends included; invalid (-1) when empty.
class CCellRange {
  public:
    explicit CCellRange(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1)
        : m_nMinRow(minRow), m_nMinCol(minCol), m_nMaxRow(maxRow), m_nMaxCol(maxCol) {}
    void Set(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) {
        *this = CCellRange(minRow, minCol, maxRow, maxCol);
    }
    BOOL IsValid() const {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= m_nMinRow && m_nMaxCol >= m_nMinCol;
    }
    BOOL InRange(int row, int col) const {
        return IsValid() && row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol &&
               col <= m_nMaxCol;
    }
    BOOL InRange(const CCellID& cell) const { return InRange(cell.row, cell.col); }
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    int GetRowSpan() const { return IsValid() ? m_nMaxRow - m_nMinRow + 1 : 0; }
    int GetColSpan() const { return IsValid() ? m_nMaxCol - m_nMinCol + 1 : 0; }
    int Count() const { return GetRowSpan() * GetColSpan(); }
    CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
    friend bool operator==(const CCellRange& a, const CCellRange& b) {
        return a.m_nMinRow == b.m_nMinRow && a.m_nMinCol == b.m_nMinCol &&
               a.m_nMaxRow == b.m_nMaxRow && a.m_nMaxCol == b.m_nMaxCol;
    }

  private:
    int m_nMinRow;
    int m_nMinCol;
    int m_nMaxRow;
    int m_nMaxCol;
};

// A cell's content in one call (SetItem, GetItem).
struct GV_ITEM {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT nState = 0;
    UINT nFormat = 0;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    LPARAM lParam = 0;
    CString strText;
};

// The window class of the grid, as dialog templates name it.
inline constexpr const char* GRIDCTRL_CLASSNAME = "MFCGridCtrl";
