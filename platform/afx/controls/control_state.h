// Each kind of control keeps its own state record: what a person would see and change. The
// kind's window procedure makes the record at WM_NCCREATE, is the only one to change it, and
// drops it at WM_NCDESTROY. The record is reached from the window's handle.
//
// Readers (the renderers, the automation, tests) take a copy, from any thread:
//
//     if (const auto list = afx::ReadControlState<afx::ListViewState>(hwnd)) { ...list->items... }
//     if (const auto any = afx::ReadControlState(hwnd)) { std::visit(reader, *any); }
//
// A copy never changes under its reader. The window's text, style, enabled and visible states
// are the window's own (GetWindowText, GetWindowLong, ...), not part of any record.
//
// One mutex guards every record. It is never held while a message is sent, so a notification
// handler may call back into the control.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "afx/controls/control_messages.h"

namespace afx {

// Push buttons, check boxes, radio buttons, group boxes, owner-drawn buttons (button.cpp).
struct ButtonState {
    int check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE image = nullptr;
};

// Statics: text, an icon or a bitmap (static_control.cpp).
struct StaticState {
    HANDLE image = nullptr;
};

// Edits (edit.cpp). The text is the window's text; a password edit shows `passwordChar`.
struct EditState {
    int limit = 30000;  // characters
    char passwordChar = 0;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool modified = false;
};

// List boxes (combo_box.cpp): strings with their item data, and the one selection.
struct ListString {
    std::string text;
    LPARAM data = 0;
};
struct ListBoxState {
    std::vector<ListString> strings;
    int selection = -1;
};

// Combo boxes (combo_box.cpp): a list box's strings, and the limit of a drop-down's edit. The
// window's text is the selected string (drop list) or the edit's text (drop-down).
struct ComboBoxState : ListBoxState {
    int limit = 30000;
    bool dropped = false;
};

// List controls in report view (list_view.cpp), and the grids, which publish themselves as one.
struct ListViewColumn {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};
struct ListViewItem {
    std::vector<std::string> cells;  // the item's text, then its subitems'
    LPARAM data = 0;
    UINT state = 0;  // LVIS_SELECTED, LVIS_FOCUSED
    int image = -1;
};
struct ListViewState {
    std::vector<ListViewColumn> columns;
    std::vector<ListViewItem> items;
    int hotItem = -1;
    int selectionMark = -1;
    DWORD extendedStyle = 0;
    std::array<HIMAGELIST, 3> imageLists{};  // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
};

// Tab controls (tab_control.cpp).
struct TabItem {
    std::string text;
    LPARAM data = 0;
    int image = -1;
    // The platform's tab control has no disabled tab: a program that refuses some draws them
    // greyed itself. It says so here, so what reads the control (the automation, the text view)
    // sees what a person sees.
    bool enabled = true;
};
struct TabState {
    std::vector<TabItem> tabs;
    int selection = -1;
    int focusItem = -1;
    HIMAGELIST imageList = nullptr;
};

// Marks tab `index` of `tab` as one a person cannot choose (or can again). Any thread: it sends
// nothing. False when there is no such tab.
bool SetTabEnabled(HWND tab, int index, bool enabled);
// Where tab `index` lies in the tab control's client area (TCM_GETITEMRECT's answer), for what
// draws the tabs or points at them without sending to the control. `index` must be a tab.
RECT TabItemRect(const TabState& tab, int index);

// Progress bars (progress_updown.cpp).
struct ProgressState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
};

// The utility's own bar (Ravlan's pages/controls/gradient_bar.cpp): a progress bar painted as a
// colour gradient from `startColor` at the low end to `endColor` at the position, on
// `backColor`, with or without a percentage text.
// The two classes' names, so the renderers know them; their procedures are the program's own.
inline constexpr const char* GRADIENTBAR_CLASSA = "GradientBar";
inline constexpr const char* STRIPCHART_CLASSA = "StripChart";
struct GradientBarState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    DWORD startColor = 0x000000;  // COLORREF
    DWORD endColor = 0xFFFFFF;
    DWORD backColor = 0x000000;
    bool showPercent = true;
};

// The utility's own strip chart (Ravlan's pages/controls/strip_chart.cpp): each new value
// scrolls the plot one step to the left. `points` holds the values shown, oldest first, at most
// `capacity` of them (one per step across the plot).
struct StripChartState {
    double low = 0;
    double high = 100;
    DWORD backColor = 0x000000;  // COLORREF
    DWORD gridColor = 0x408000;
    DWORD plotColor = 0x00FF00;
    int horizontalLines = 6;
    int verticalLines = 22;
    std::string xTitle;
    std::string yTitle;
    std::string bottomLabel;
    std::string topLabel;
    int capacity = 100;
    std::vector<double> points;
};

// Up-down controls (progress_updown.cpp). The range may run high to low; the control's own
// default runs from 100 down to 0.
struct UpDownState {
    int low = 100;
    int high = 0;
    int position = 0;
    HWND buddy = nullptr;
};

// Tooltips (tooltip_status.cpp): the tools and their texts.
struct ToolTipTool {
    HWND window = nullptr;
    UINT_PTR id = 0;
    std::string text;
};
struct ToolTipState {
    bool active = true;
    std::vector<ToolTipTool> tools;
};

// Status bars (tooltip_status.cpp): the panes' texts (pane 0 is the window's text) and the
// right edges given by SB_SETPARTS.
struct StatusBarState {
    std::vector<std::string> panes = {std::string()};
    std::vector<int> rights;
};

// Dialogs (dialog_manager.cpp): the default button and the control that had the focus last.
struct DialogState {
    int defaultId = IDOK;
    HWND lastFocus = nullptr;
};

// A popup menu of TrackPopupMenu (popup_menu.cpp): its menu, and the command chosen once the
// person has ended it.
struct PopupMenuState {
    HMENU menu = nullptr;
    int command = 0;
    bool ended = false;
};

using ControlState =
    std::variant<ButtonState, StaticState, EditState, ListBoxState, ComboBoxState, ListViewState,
                 TabState, ProgressState, UpDownState, ToolTipState, StatusBarState, DialogState,
                 PopupMenuState, GradientBarState, StripChartState>;

// Image lists are not windows; their record is reached from the HIMAGELIST (image_list.cpp).
struct ImageListState {
    int width = 0;
    int height = 0;
    int count = 0;
};

// ---- Reading -----------------------------------------------------------------------------

// A copy of the window's record, whatever its kind; empty for a window that keeps none.
std::optional<ControlState> ReadControlState(HWND window);

// A copy of the window's record when it is of kind `State`; empty otherwise.
template <class State>
std::optional<State> ReadControlState(HWND window);

// A copy of the image list's record; empty for a list that does not exist (any more).
std::optional<ImageListState> ReadImageList(HIMAGELIST list);

// ---- Keeping (the controls' procedures, and the grid that publishes itself) --------------

// Runs `body` with the window's record under the records' mutex; false when the window keeps
// none. `body` must not send a message.
bool WithControlState(HWND window, const std::function<void(ControlState&)>& body);

// Runs `body` with the window's record of kind `State`; false when it keeps none of that kind.
template <class State, class Body>
bool WithControlState(HWND window, Body&& body) {
    bool kept = false;
    WithControlState(window, [&](ControlState& state) {
        if (State* found = std::get_if<State>(&state)) {
            kept = true;
            body(*found);
        }
    });
    return kept;
}

// Runs `body` with the record of kind `State` and its entry `index` of `entries` (a list view's
// columns, a tab control's tabs); TRUE when the control has that entry. For the messages that
// name an entry by wParam.
template <class State, class Entry, class Body>
LRESULT WithControlEntry(HWND window, WPARAM index, std::vector<Entry> State::*entries,
                         Body&& body) {
    bool found = false;
    WithControlState<State>(window, [&](State& state) {
        std::vector<Entry>& list = state.*entries;
        if (index < list.size()) {
            found = true;
            body(state, list[index]);
        }
    });
    return found ? TRUE : FALSE;
}

// Whether the class library's creation hook runs when the record is made: every control and
// dialog runs it, so a C++ object being created is attached in time for WM_NCCREATE and
// WM_CREATE; a popup menu belongs to no object.
enum class CreationHookUse { Run, Skip };

// The prologue every control procedure shares, called for WM_NCCREATE and WM_NCDESTROY: at
// WM_NCCREATE the creation hook runs and the record is made from `initial`; at WM_NCDESTROY the
// record goes. Any other message is left alone.
void KeepControlState(HWND window, UINT message, ControlState initial,
                      CreationHookUse hook = CreationHookUse::Run);
// The same for a kind whose record starts empty, called first for every message.
template <class State>
void KeepControlState(HWND window, UINT message) {
    if (message == WM_NCCREATE || message == WM_NCDESTROY) {
        KeepControlState(window, message, State{});
    }
}

template <class State>
std::optional<State> ReadControlState(HWND window) {
    std::optional<State> copy;
    WithControlState(window, [&](ControlState& state) {
        if (const State* found = std::get_if<State>(&state)) {
            copy = *found;
        }
    });
    return copy;
}

}  // namespace afx
