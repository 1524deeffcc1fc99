// The grid's window: the class "MFCGridCtrl" that dialog templates name, the model each grid
// window shows, its copy as a list control's state record (so the automation reads a grid as it
// reads a list control), and a person's input with the notifications the grid sends to its parent.
//
// The automation sees a grid as rows of cell texts (fixed rows included, so a row's index is the
// grid's row number), the selected rows and the focus row. Clicks (AFXM_INPUT_CLICK with the row
// in wParam and the column in lParam), choices (AFXM_INPUT_SELECT, as the arrow keys move), text
// (AFXM_INPUT_TEXT into the focus cell of an editable grid), the mouse messages and the arrow
// keys are taken as a person's input.
#pragma once

#include <memory>

#include "gridkit/grid_model.h"

namespace gridkit {

// A person's double click on a cell: wParam the row, lParam the column. The grid first clicks
// the cell, then sends NM_DBLCLK.
inline constexpr UINT GRIDM_INPUT_DOUBLECLICK = 0x7F20;

// Registers "MFCGridCtrl" once per process (every CGridCtrl does it too).
void RegisterGridClass();

// The model a grid window shows, or null for a window that is not a grid.
std::shared_ptr<GridState> FindGridState(HWND window);
// Makes the window show `state` (a CGridCtrl's own model, once it is attached).
void BindGridState(HWND window, const std::shared_ptr<GridState>& state);

// A person's input from any thread (sent to the grid's thread); false when the grid refused it
// (disabled, hidden, no such cell).
bool ClickGridCell(HWND grid, int row, int col);
bool DoubleClickGridCell(HWND grid, int row, int col);

}  // namespace gridkit
