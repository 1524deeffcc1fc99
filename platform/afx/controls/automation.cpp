// The snapshot of a window tree and the person's input entry points.
#include "afx/controls/automation.h"

#include <algorithm>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_look.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "win32/resource.h"
#include "win32/resource_menu.h"
#include "win32/window_table.h"

namespace afx {
namespace {

// Builds a plain-value picture of a window tree and turns a caller's wishes into messages for one
// control. DescribeWindow fills the fields common to windows first, then lets SnapshotReader add
// what the control's state record holds, and calls itself for the children. Clicks, text, choices,
// checks and focus go out with SendMessageA, so the control's own procedure decides and its answer
// becomes the bool. Keys and typed characters are posted instead, so a true result there means
// only that they were queued.
std::string ClassNameOf(HWND window) {
    char name[128] = {0};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The focus belongs to a thread's input state, so the window's owning thread is looked up rather
// than the caller's, for which GetFocus would answer. The handle is copied out while the lock is
// still held.
HWND FocusOfThread(HWND window) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    win32::WindowLock lock = win32::LockWindows();
    return win32::InputOfThread(thread).focus;
}

// What the snapshot shows of each kind's record.
struct SnapshotReader {
    // Being a reference, this can be written through the const call operators; the snapshot must
    // outlive the reader.
    ControlSnapshot& snapshot;

    void operator()(const ButtonState& button) const { snapshot.checked = button.check; }
    void operator()(const EditState& edit) const {
        // Replaces the text already in the snapshot with as many password characters as
        // CharacterCount finds, so the length shows but not the content. It relies on
        // DescribeWindow having set the text before the visit.
        if (edit.passwordChar != 0) {
            snapshot.text.assign(static_cast<std::size_t>(CharacterCount(snapshot.text)),
                                 edit.passwordChar);
        }
    }
    void operator()(const ListBoxState& list) const {
        for (const ListString& string : list.strings) {
            snapshot.items.push_back({string.text});
        }
        Select(list.selection);
    }
    // The cast picks the list box overload for the shared strings and selection; without it the
    // call would choose this overload again and never end.
    void operator()(const ComboBoxState& combo) const {
        (*this)(static_cast<const ListBoxState&>(combo));
        snapshot.dropped = combo.dropped;
    }
    void operator()(const TabState& tab) const {
        for (const TabItem& item : tab.tabs) {
            snapshot.items.push_back({item.text});
            // Grows in step with items, so index i in both vectors means the same tab.
            snapshot.itemEnabled.push_back(item.enabled);
        }
        Select(tab.selection);
    }
    void operator()(const StatusBarState& bar) const {
        for (const std::string& pane : bar.panes) {
            snapshot.items.push_back({pane});
        }
    }
    void operator()(const ListViewState& list) const {
        // Rows are padded to the column count, and to one cell when there are no columns. With
        // three columns a row holding one cell gets two empty ones, while a row holding four keeps
        // all four.
        const std::size_t width = std::max<std::size_t>(1, list.columns.size());
        for (const ListViewColumn& column : list.columns) {
            snapshot.columns.push_back(column.text);
            snapshot.columnWidths.push_back(column.width);
        }
        for (std::size_t row = 0; row < list.items.size(); ++row) {
            std::vector<std::string> cells = list.items[row].cells;
            cells.resize(std::max(width, cells.size()));
            snapshot.items.push_back(std::move(cells));
            if ((list.items[row].state & LVIS_SELECTED) != 0) {
                snapshot.selection.push_back(static_cast<int>(row));
            }
            // When no row carries the focus flag, focusItem stays at -1.
            if ((list.items[row].state & LVIS_FOCUSED) != 0) {
                snapshot.focusItem = static_cast<int>(row);
            }
        }
    }
    void operator()(const ProgressState& bar) const { Place(bar.position, bar.low, bar.high); }
    void operator()(const GradientBarState& bar) const { Place(bar.position, bar.low, bar.high); }
    void operator()(const StripChartState& chart) const {
        // Place is used here for the range alone, with the casts dropping any fraction; the
        // position it sets is cleared again because a chart has samples, not one current value.
        Place(0, static_cast<int>(chart.low), static_cast<int>(chart.high));
        snapshot.position.reset();
        snapshot.samples = chart.points;
    }
    void operator()(const UpDownState& updown) const {
        Place(updown.position, updown.low, updown.high);
    }
    void operator()(const ToolTipState& tip) const {
        for (const ToolTipTool& tool : tip.tools) {
            snapshot.items.push_back({tool.text});
        }
    }
    void operator()(const PopupMenuState& popup) const {
        std::vector<win32::MenuItemModel> items;
        win32::ReadMenu(popup.menu, &items);
        for (const win32::MenuItemModel& item : items) {
            std::vector<std::string> row{item.text};
            // A negative image index means no picture, and the row then has a single cell. An item
            // "Open" with image 3 becomes the two cells "Open" and "image 3".
            if (item.image >= 0) {
                row.push_back("image " + std::to_string(item.image));  // drawn beside it
            }
            snapshot.items.push_back(std::move(row));
        }
    }
    // The empty overloads are needed because std::visit must find a call for each alternative of
    // the state variant.
    void operator()(const StaticState&) const {}
    void operator()(const DialogState&) const {}

    void Select(int selection) const {
        // A negative index stands for no selection and leaves the vector empty.
        if (selection >= 0) {
            snapshot.selection.push_back(selection);
        }
    }
    void Place(int position, int low, int high) const {
        snapshot.position = position;
        snapshot.range = std::make_pair(low, high);
    }
};

}  // namespace

ControlSnapshot DescribeWindow(HWND window) {
    ControlSnapshot snapshot;
    if (!IsWindow(window)) {
        return snapshot;
    }
    snapshot.window = window;
    // Only a child window has a control id, so others report 0.
    snapshot.id = (StyleOf(window) & WS_CHILD) != 0 ? GetDlgCtrlID(window) : 0;
    snapshot.className = ClassNameOf(window);
    snapshot.text = detail::ModelText(window);
    snapshot.enabled = IsWindowEnabled(window) != FALSE;
    snapshot.visible = IsWindowVisible(window) != FALSE;
    snapshot.focused = FocusOfThread(window) == window;
    // A window without a state record skips this step, and its kind-specific fields keep their
    // defaults.
    if (const std::optional<ControlState> state = ReadControlState(window)) {
        std::visit(SnapshotReader{snapshot}, *state);
    }
    const ControlLook look = ReadControlLook(window);
    snapshot.textColor = look.textColor;
    snapshot.backColor = look.backColor;
    snapshot.tooltip = look.tooltip;
    win32::ImageKind kind{};
    SIZE size{};
    // The picture number is reset to 0 when the image cannot be described, so a failed lookup
    // reads the same as no chosen cursor.
    if (look.cursor != nullptr &&
        !win32::DescribeImage(look.cursor, &kind, &size, &snapshot.cursor)) {
        snapshot.cursor = 0;
    }
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        snapshot.children.push_back(DescribeWindow(child));
    }
    return snapshot;
}

namespace {

// Tests a child before its descendants and goes down before moving to the next sibling; the
// starting window itself is not tested. Hidden children are still entered, but with visibleOnly
// nothing below them matches, since IsWindowVisible also requires visible ancestors.
HWND FindControlIn(HWND window, int id, bool visibleOnly) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id && (!visibleOnly || IsWindowVisible(child))) {
            return child;
        }
        if (const HWND inner = FindControlIn(child, id, visibleOnly)) {
            return inner;
        }
    }
    return nullptr;
}

}  // namespace

HWND FindControl(HWND window, int id) {
    // The pages of a tab control number their controls each on their own, so one id may name a
    // control on a hidden page and another on the page a person sees: that one is meant.
    if (const HWND visible = FindControlIn(window, id, true)) {
        return visible;
    }
    return FindControlIn(window, id, false);
}

bool ClickControl(HWND control, int item) {
    // Going through LONG_PTR keeps the sign, so an item of -1 is still -1 when the receiver casts
    // the WPARAM back to int.
    return SendMessageA(control, AFXM_INPUT_CLICK, static_cast<WPARAM>(static_cast<LONG_PTR>(item)),
                        0) != 0;
}

bool SetControlText(HWND control, const std::string& text) {
    // Passing a pointer into the string works because SendMessageA returns only after the message
    // is handled; a posted message could outlive the text.
    return SendMessageA(control, AFXM_INPUT_TEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

bool SelectItem(HWND control, int index) {
    return SendMessageA(control, AFXM_INPUT_SELECT,
                        static_cast<WPARAM>(static_cast<LONG_PTR>(index)), 0) != 0;
}

bool CheckControl(HWND control, bool checked) {
    return SendMessageA(control, AFXM_INPUT_CHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0) != 0;
}

bool FocusControl(HWND control) {
    return SendMessageA(control, AFXM_INPUT_FOCUS, 0, 0) != 0;
}

namespace {

HWND KeyTarget(HWND window) {
    const HWND focus = FocusOfThread(window);
    // IsChild accepts descendants at any depth, so focus in a nested control counts as inside the
    // window.
    return focus != nullptr && (focus == window || IsChild(window, focus)) ? focus : window;
}

}  // namespace

bool PressKey(HWND window, UINT virtualKey) {
    if (!IsWindow(window)) {
        return false;
    }
    const HWND target = KeyTarget(window);
    // The target is fixed before posting, so the key-up goes to the same window even if handling
    // the key-down moves the focus. The low 1 is the repeat count; the two top bits of 0xC0000001
    // mark a key that was down and is now released.
    return PostMessageA(target, WM_KEYDOWN, virtualKey, 1) != FALSE &&
           PostMessageA(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001)) != FALSE;
}

bool TypeText(HWND window, const std::string& text) {
    if (!IsWindow(window)) {
        return false;
    }
    const HWND target = KeyTarget(window);
    for (const char c : text) {
        // The cast stops a signed char from being sign-extended: byte 0xE9 arrives as 0xE9, not
        // 0xFFFFFFE9. If a post fails, the characters before it stay queued.
        if (!PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace afx
