// Reading and driving any window of this process by HWND, without the program's C++ objects:
// the control tree with each control's state record, and a person's input (click, text, choice,
// check, keys). This is what the text view and `simhost ui` build on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "afx/controls/control_messages.h"

namespace afx {

struct ControlSnapshot {
    HWND window = nullptr;
    int id = 0;
    std::string className;
    std::string text;  // an edit with a password character shows that character instead
    bool enabled = false;
    bool visible = false;
    int checked = 0;  // BST_* of check boxes and radio buttons
    bool focused = false;
    // Rows of cell texts: a list control's items and subitems, a combo or list box's strings, a
    // tab control's tabs, a status bar's panes, a popup menu's items (with "image N" beside an
    // item that shows a picture).
    std::vector<std::vector<std::string>> items;
    std::vector<std::string> columns;  // a list control's column headers
    std::vector<int> columnWidths;     // and their widths; a column of width 0 is not seen
    std::vector<int> selection;        // selected rows (one for combo boxes, tabs)
    std::vector<bool> itemEnabled;     // a tab control's tabs: which a person can choose
    bool dropped = false;              // a combo box's list is open
    int focusItem = -1;                // a list control's focus row
    std::optional<int> position;       // progress bar and up-down control
    std::optional<std::pair<int, int>> range;
    std::vector<double> samples;  // a strip chart's values, oldest first
    // What others chose for it (control_look.h): the parent's colours at its latest paint, the
    // picture number of the cursor shown over it (0: the arrow), the tooltip's text for it.
    std::optional<COLORREF> textColor;
    std::optional<COLORREF> backColor;
    UINT cursor = 0;
    std::string tooltip;
    std::vector<ControlSnapshot> children;
};

// The window and its children, recursively, in z-order (the dialog's tab order).
ControlSnapshot DescribeWindow(HWND window);
// The first visible descendant with this control id (depth first), else the first hidden one,
// or null.
HWND FindControl(HWND window, int id);

// A person's input, run on the control's thread (SendMessage), so any thread may call these;
// false when the control refused (disabled, hidden, read-only, no such item).
bool ClickControl(HWND control, int item = -1);
bool SetControlText(HWND control, const std::string& text);
bool SelectItem(HWND control, int index);
bool CheckControl(HWND control, bool checked);
bool FocusControl(HWND control);
// Keys are posted to the focused window of `window`'s thread when it lies inside `window`, else
// to `window`, and pass through the thread's message loop (WM_KEYDOWN, then WM_KEYUP). Text is
// posted as WM_CHAR, one per character. Wait for the thread (RunUntilIdle on the manual clock)
// before reading the result.
bool PressKey(HWND window, UINT virtualKey);
bool TypeText(HWND window, const std::string& text);

}  // namespace afx
