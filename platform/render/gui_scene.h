// What the graphical renderer draws of one top-level window: its controls flattened in drawing
// order (a parent before its children, siblings in the window's z-order), each where the model
// places it in the window's client area. Read from the models only (ReadControlState, window
// geometry), never from the toolkit, so it is tested without a display.
#pragma once

#include <string>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/gdi.h"
#include "afx/menu_input.h"
#include "win32/resource_menu.h"

namespace render {

// A popup menu's rows and margins, in pixels; its text is measured at about 7 pixels a character.
inline constexpr int kMenuItemHeight = 19;
inline constexpr int kMenuSeparatorHeight = 8;
inline constexpr int kMenuTextLeft = 22;  // room for a check mark or a picture
inline constexpr int kMenuCharWidth = 7;

// The kinds the renderer draws differently. A class it does not know is drawn from what its
// snapshot holds (a bar for a position in a range, a list for items, else a sunken frame with
// its text), so a control kind added later is shown without the renderer knowing it.
enum class SceneKind {
    PushButton,
    OwnerDrawnButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,
    Picture,  // a static showing an icon or a bitmap
    Edit,
    ComboBox,
    ListBox,
    ReportList,  // list controls and grids
    Tabs,
    Progress,
    UpDown,
    StatusBar,
    Dialog,  // a child dialog (a page): only its background
    Bar,     // an unknown kind with a position in a range
    Other,
};

struct SceneControl {
    afx::ControlSnapshot control;  // without its children
    SceneKind kind = SceneKind::Other;
    RECT rect{};  // in the top-level window's client area
    DWORD style = 0;
    bool defaultButton = false;   // the dialog's default push button
    std::vector<RECT> tabs;       // a tab control's tabs, in the same coordinates
    bool insideDisabled = false;  // a parent is disabled: drawn greyed, takes no input
    HANDLE image = nullptr;       // a picture static's or a button's picture
    // What was drawn into an owner-drawn button (by its owner) or a page at its latest paint:
    // pictures and texts in the control's coordinates; empty where nothing the model keeps was.
    std::vector<afx::DrawnItem> ownerDrawn;
};

struct Scene {
    HWND window = nullptr;
    std::string title;
    RECT bounds{};  // the window on the simulated screen
    int width = 0;  // the client area
    int height = 0;
    bool enabled = true;
    bool messageBox = false;
    std::vector<afx::MenuSnapshot> menu;  // the menu bar, empty without one
    std::vector<SceneControl> controls;
    // What the window drew on itself (the About box's picture).
    std::vector<afx::DrawnItem> painted;
    // A popup menu of TrackPopupMenu (class "#32768"): its items, drawn in place of controls.
    bool popupMenu = false;
    std::vector<win32::MenuItemModel> menuItems;
    // Equal for two reads that draw the same: the renderer redraws only when it changes.
    std::string fingerprint;
};

Scene ReadScene(HWND window);

SceneKind KindOf(const afx::ControlSnapshot& control, DWORD style);

// The first of `rows` shown rows of a list, so its focus (else its selection) row is shown.
int FirstShownRow(const afx::ControlSnapshot& control, int rows);

}  // namespace render
