// One cell of a grid: its text, format, state, item data, image and colours. The grid owns its
// cells; a pointer from GetCell stays good until the cell's row or column is deleted. Changes
// made through the cell reach the automation's view of the grid at once, as the grid's own
// setters do.
#pragma once

#include <string>

#include "gridkit/grid_defs.h"

namespace gridkit {
struct GridState;
}

class CGridCell {
  public:
    CGridCell(gridkit::GridState* owner, UINT format) : owner(owner), format(format) {}
    CGridCell(const CGridCell&) = delete;
    CGridCell& operator=(const CGridCell&) = delete;
    virtual ~CGridCell() = default;

    void SetText(LPCTSTR value);
    LPCTSTR GetText() const { return text.c_str(); }
    const std::string& Text() const { return text; }
    void SetFormat(UINT value) { format = value; }
    UINT GetFormat() const { return format; }
    void SetData(LPARAM value) { data = value; }
    LPARAM GetData() const { return data; }
    // The stored state bits (selection, focus, read-only); the grid adds the fixed bits.
    void SetState(UINT value);
    UINT GetState() const { return state; }
    void SetImage(int value) { image = value; }
    int GetImage() const { return image; }
    void SetTextClr(COLORREF value) { textColor = value; }
    COLORREF GetTextClr() const { return textColor; }
    void SetBackClr(COLORREF value) { backColor = value; }
    COLORREF GetBackClr() const { return backColor; }
    BOOL IsEditing() const { return FALSE; }
    BOOL IsFocused() const { return (state & GVIS_FOCUSED) != 0; }
    BOOL IsSelected() const { return (state & GVIS_SELECTED) != 0; }
    // Empty text, data and image; format and state kept.
    void Reset();

  private:
    friend struct gridkit::GridState;
    gridkit::GridState* owner;
    std::string text;
    UINT format;
    UINT state = 0;
    LPARAM data = 0;
    int image = -1;
    COLORREF textColor = CLR_DEFAULT;
    COLORREF backColor = CLR_DEFAULT;
};

// The kit's name for the cell type that GetCell hands out.
using CGridCellBase = CGridCell;
