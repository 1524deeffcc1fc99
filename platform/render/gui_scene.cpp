/*
 * Turns one top-level window into a self-contained Scene value that can be drawn without asking
 * the models again. ReadScene takes the window's snapshot, geometry and menu, then hands each
 * direct child to SceneReader, which walks down recursively and appends one flat entry per visible
 * control. KindOf sorts a control by class first and by its contents second, and that kind decides
 * which further state is read for it. The steps share the scene's fingerprint, a string each of
 * them appends to, so anything that changes the drawing has to reach it somewhere along this path.
 */
#include "render/gui_scene.h"

#include <strings.h>
#include <algorithm>
#include <cstdint>

#include "afx/controls/control_base.h"
#include "afx/controls/control_state.h"
#include "afx/controls/message_box.h"
#include "render/snapshot_json.h"

namespace render {

namespace {

bool IsClass(const afx::ControlSnapshot& control, const char* name) {
    return ::strcasecmp(control.className.c_str(), name) == 0;
}

// The button types are numbers in the masked low bits, not flags: BS_AUTORADIOBUTTON (9) shares a
// bit with BS_DEFPUSHBUTTON (1), so the masked value is compared whole.
SceneKind ButtonKind(DWORD style) {
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return SceneKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return SceneKind::RadioButton;
        case BS_GROUPBOX:
            return SceneKind::GroupBox;
        case BS_OWNERDRAW:
            return SceneKind::OwnerDrawnButton;
        default:
            return SceneKind::PushButton;
    }
}

// Pictures are told apart by the address of their pixels, without reading them; an item that is
// only text has no pixels and adds a null address.
void AddToFingerprint(Scene& scene, const std::vector<afx::DrawnItem>& items) {
    for (const afx::DrawnItem& item : items) {
        scene.fingerprint += "|" + item.text + std::to_string(item.rect.left) + "," +
                             std::to_string(item.rect.top) + "," +
                             std::to_string(reinterpret_cast<std::uintptr_t>(item.pixels.get()));
    }
}

// Either source is enough: the button's own style, or its parent's dialog state naming this id. A
// parent without dialog state leaves only the style to decide.
bool IsDefaultButton(HWND button, int id, DWORD style) {
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        return true;
    }
    const std::optional<afx::DialogState> dialog =
        afx::ReadControlState<afx::DialogState>(GetParent(button));
    return dialog && dialog->defaultId == id;
}

class SceneReader {
  public:
    explicit SceneReader(Scene& scene) : scene(scene) {}

    // Appends the control before its descendants, which gives the parent-first drawing order.
    // `parentDisabled` covers the ancestors only; the control's own enabled flag stays in its
    // snapshot.
    void Add(const afx::ControlSnapshot& control, bool parentDisabled) {
        if (!control.visible) {
            return;  // nor anything inside it
        }
        SceneControl drawn;
        drawn.style = afx::StyleOf(control.window);
        drawn.kind = KindOf(control, drawn.style);
        // Measured against the top-level window at every depth, so the recursion carries no offset
        // along.
        drawn.rect = RectInClientOf(control.window, scene.window);
        drawn.insideDisabled = parentDisabled;
        if (drawn.kind == SceneKind::PushButton) {
            drawn.defaultButton = IsDefaultButton(control.window, control.id, drawn.style);
        }
        // Needs `kind` set already, since that chooses which state is read.
        ReadPictures(drawn, control.window);
        if (drawn.kind == SceneKind::Tabs) {
            if (const auto tabs = afx::ReadControlState<afx::TabState>(control.window)) {
                for (std::size_t i = 0; i < tabs->tabs.size(); ++i) {
                    RECT tab = afx::TabItemRect(*tabs, static_cast<int>(i));
                    // Tab rectangles start out relative to the tab control: with the control at
                    // (10, 40), a tab at (2, 2) ends up at (12, 42).
                    OffsetRect(&tab, drawn.rect.left, drawn.rect.top);
                    drawn.tabs.push_back(tab);
                }
            }
        }
        drawn.control = control;
        // The children get entries of their own below. The loop there walks `control`, not
        // `drawn`, which may have been moved away by then.
        drawn.control.children.clear();
        // Tooltips are shown by hovering, which the model does not keep.
        if (!IsClass(control, TOOLTIPS_CLASSA)) {
            scene.controls.push_back(std::move(drawn));
        }
        const bool disabled = parentDisabled || !control.enabled;
        for (const afx::ControlSnapshot& child : control.children) {
            Add(child, disabled);
        }
    }

  private:
    // Other kinds keep a null image and no drawn items, yet still add their null handle to the
    // fingerprint.
    void ReadPictures(SceneControl& drawn, HWND window) {
        if (drawn.kind == SceneKind::Picture) {
            if (const auto state = afx::ReadControlState<afx::StaticState>(window)) {
                drawn.image = state->image;
            }
        } else if (drawn.kind == SceneKind::PushButton ||
                   drawn.kind == SceneKind::OwnerDrawnButton) {
            if (const auto state = afx::ReadControlState<afx::ButtonState>(window)) {
                drawn.image = state->image;
            }
        }
        if (drawn.kind == SceneKind::OwnerDrawnButton || drawn.kind == SceneKind::Dialog) {
            drawn.ownerDrawn = afx::DrawnItems(window);
        }
        // What the dump does not hold: a new picture or face is drawn again too.
        scene.fingerprint += std::to_string(reinterpret_cast<std::uintptr_t>(drawn.image));
        AddToFingerprint(scene, drawn.ownerDrawn);
    }

    Scene& scene;
};

}  // namespace

// The order of the tests matters: a known class wins whatever its snapshot holds, and only
// unmatched classes reach the tests on contents. Class names compare without regard to case.
SceneKind KindOf(const afx::ControlSnapshot& control, DWORD style) {
    if (IsClass(control, WC_BUTTONA)) {
        return ButtonKind(style);
    }
    if (IsClass(control, WC_STATICA)) {
        const DWORD type = style & SS_TYPEMASK;
        return type == SS_ICON || type == SS_BITMAP ? SceneKind::Picture : SceneKind::Static;
    }
    if (IsClass(control, WC_EDITA)) {
        return SceneKind::Edit;
    }
    if (IsClass(control, WC_COMBOBOXA)) {
        return SceneKind::ComboBox;
    }
    if (IsClass(control, WC_LISTBOXA)) {
        return SceneKind::ListBox;
    }
    if (IsClass(control, WC_TABCONTROLA)) {
        return SceneKind::Tabs;
    }
    if (IsClass(control, PROGRESS_CLASSA)) {
        return SceneKind::Progress;
    }
    if (IsClass(control, UPDOWN_CLASSA)) {
        return SceneKind::UpDown;
    }
    if (IsClass(control, STATUSCLASSNAMEA)) {
        return SceneKind::StatusBar;
    }
    if (IsClass(control, kDialogClassName)) {
        return SceneKind::Dialog;
    }
    // Kinds the renderer does not name: what their snapshot holds decides.
    if (IsClass(control, WC_LISTVIEWA) || !control.columns.empty()) {
        return SceneKind::ReportList;
    }
    // Tested before the items, so an unknown control holding both a ranged position and items
    // becomes a bar.
    if (control.position && control.range) {
        return SceneKind::Bar;
    }
    if (!control.items.empty()) {
        return SceneKind::ListBox;
    }
    return SceneKind::Other;
}

// Scrolls just far enough to make the anchor the last shown row: with 20 items, 5 rows and focus
// on 12, the result is 8, showing 8 to 12.
int FirstShownRow(const afx::ControlSnapshot& control, int rows) {
    const int count = static_cast<int>(control.items.size());
    const int anchor = control.focusItem >= 0       ? control.focusItem
                       : !control.selection.empty() ? control.selection.front()
                                                    : 0;
    if (rows <= 0 || anchor < rows) {
        return 0;
    }
    // The upper limit keeps the last page full if the anchor lies past the end; the lower one
    // gives 0 when there are fewer items than rows.
    return std::max(0, std::min(anchor - rows + 1, count - rows));
}

Scene ReadScene(HWND window) {
    Scene scene;
    scene.window = window;
    const afx::ControlSnapshot top = afx::DescribeWindow(window);
    scene.title = top.text;
    scene.enabled = top.enabled;
    GetWindowRect(window, &scene.bounds);
    RECT client{};
    GetClientRect(window, &client);
    scene.width = client.right - client.left;
    scene.height = client.bottom - client.top;
    afx::MessageBoxView box;
    scene.messageBox = afx::ReadMessageBox(window, &box);
    scene.menu = afx::DescribeMenu(window);
    if (const auto popup = afx::ReadControlState<afx::PopupMenuState>(window)) {
        scene.popupMenu = true;
        scene.menu.clear();  // its items are drawn as its rows, not as a menu bar
        win32::ReadMenu(popup->menu, &scene.menuItems);
        // As wide as its longest item and as tall as its items, as a menu is drawn: the model
        // gives every popup one width, which would cut a long item's text.
        int height = 4;
        // Two text items around a separator give 4 + 19 + 8 + 19 = 50 pixels of height. Text and
        // state go into the fingerprint here because the menu it covers at the end was just
        // cleared.
        for (const win32::MenuItemModel& item : scene.menuItems) {
            scene.fingerprint += "|" + item.text + std::to_string(item.state);
            const int separator = (item.state & MF_SEPARATOR) != 0;
            height += separator ? kMenuSeparatorHeight : kMenuItemHeight;
            // Only the part before the tab counts towards the width: "Open\tCtrl+O" measures 4
            // characters, so 22 + 28 + 16 = 66 pixels. Without a tab, `find` returns npos and the
            // whole text is taken.
            const int text = static_cast<int>(item.text.substr(0, item.text.find('\t')).size());
            scene.width = std::max(scene.width, kMenuTextLeft + text * kMenuCharWidth + 16);
        }
        scene.height = height;
    }
    // Keeps only items with pixels; text the window drew on itself is dropped, and so stays out of
    // the fingerprint too.
    for (afx::DrawnItem& item : afx::DrawnItems(window)) {
        if (item.pixels) {
            scene.painted.push_back(std::move(item));
        }
    }
    AddToFingerprint(scene, scene.painted);
    SceneReader reader(scene);
    for (const afx::ControlSnapshot& child : top.children) {
        // A window disabled under its modal dialog still looks as it did.
        reader.Add(child, false);
    }
    // The snapshot covers the whole control tree, and the position is added so that moving the
    // window changes the fingerprint as well.
    scene.fingerprint += SnapshotToJson(top).dump() + MenuToJson(scene.menu).dump() +
                         std::to_string(scene.bounds.left) + "," + std::to_string(scene.bounds.top);
    return scene;
}

}  // namespace render
