// The snapshot of a window tree and the person's input entry points.
#include "afx/controls/automation.h"

#include <algorithm>

#include "afx/controls/control_input.h"
#include "afx/controls/control_model.h"
#include "afx/controls/control_procedures.h"
#include "win32/resource_menu.h"
#include "win32/window_table.h"

namespace afx {
namespace {

std::string ClassNameOf(HWND window) {
    char name[128] = {0};
    GetClassNameA(window, name, sizeof name);
    return name;
}

HWND FocusOfThread(HWND window) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    win32::WindowLock lock = win32::LockWindows();
    return win32::InputOfThread(thread).focus;
}

void FillFromModel(HWND window, ControlSnapshot& snapshot) {
    ControlModel model;
    if (!CopyControlModel(window, &model)) {
        return;
    }
    const DWORD style = StyleOf(window);
    switch (model.kind) {
        case ControlKind::Button:
            snapshot.checked = model.check;
            break;
        case ControlKind::Edit:
            if (model.passwordChar != 0) {
                snapshot.text.assign(static_cast<std::size_t>(CharacterCount(snapshot.text)),
                                     model.passwordChar);
            }
            break;
        case ControlKind::ComboBox:
        case ControlKind::ListBox:
        case ControlKind::Tab:
        case ControlKind::StatusBar:
            for (const ControlItem& item : model.items) {
                snapshot.items.push_back({item.cells.empty() ? std::string() : item.cells[0]});
            }
            if (model.selection >= 0) {
                snapshot.selection.push_back(model.selection);
            }
            break;
        case ControlKind::ListView: {
            const std::size_t width = std::max<std::size_t>(1, model.columns.size());
            for (const ControlColumn& column : model.columns) {
                snapshot.columns.push_back(column.text);
                snapshot.columnWidths.push_back(column.width);
            }
            for (std::size_t row = 0; row < model.items.size(); ++row) {
                std::vector<std::string> cells = model.items[row].cells;
                cells.resize(std::max(width, cells.size()));
                snapshot.items.push_back(std::move(cells));
                if ((model.items[row].state & LVIS_SELECTED) != 0) {
                    snapshot.selection.push_back(static_cast<int>(row));
                }
                if ((model.items[row].state & LVIS_FOCUSED) != 0) {
                    snapshot.focusItem = static_cast<int>(row);
                }
            }
            break;
        }
        case ControlKind::Progress:
        case ControlKind::UpDown:
            snapshot.position = model.position;
            snapshot.range = std::make_pair(model.low, model.high);
            break;
        case ControlKind::ToolTip:
            for (const ControlTool& tool : model.tools) {
                snapshot.items.push_back({tool.text});
            }
            break;
        case ControlKind::PopupMenu: {
            std::vector<win32::MenuItemModel> items;
            win32::ReadMenu(model.menu, &items);
            for (const win32::MenuItemModel& item : items) {
                std::vector<std::string> row{item.text};
                if (item.image >= 0) {
                    row.push_back("image " + std::to_string(item.image));  // drawn beside it
                }
                snapshot.items.push_back(std::move(row));
            }
            break;
        }
        default:
            break;
    }
    (void)style;
}

}  // namespace

ControlSnapshot DescribeWindow(HWND window) {
    ControlSnapshot snapshot;
    if (!IsWindow(window)) {
        return snapshot;
    }
    snapshot.window = window;
    snapshot.id = (StyleOf(window) & WS_CHILD) != 0 ? GetDlgCtrlID(window) : 0;
    snapshot.className = ClassNameOf(window);
    snapshot.text = detail::ModelText(window);
    snapshot.enabled = IsWindowEnabled(window) != FALSE;
    snapshot.visible = IsWindowVisible(window) != FALSE;
    snapshot.focused = FocusOfThread(window) == window;
    FillFromModel(window, snapshot);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        snapshot.children.push_back(DescribeWindow(child));
    }
    return snapshot;
}

HWND FindControl(HWND window, int id) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id) {
            return child;
        }
        if (const HWND inner = FindControl(child, id)) {
            return inner;
        }
    }
    return nullptr;
}

bool ClickControl(HWND control, int item) {
    return SendMessageA(control, AFXM_INPUT_CLICK, static_cast<WPARAM>(static_cast<LONG_PTR>(item)),
                        0) != 0;
}

bool SetControlText(HWND control, const std::string& text) {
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
    return focus != nullptr && (focus == window || IsChild(window, focus)) ? focus : window;
}

}  // namespace

bool PressKey(HWND window, UINT virtualKey) {
    if (!IsWindow(window)) {
        return false;
    }
    const HWND target = KeyTarget(window);
    return PostMessageA(target, WM_KEYDOWN, virtualKey, 1) != FALSE &&
           PostMessageA(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001)) != FALSE;
}

bool TypeText(HWND window, const std::string& text) {
    if (!IsWindow(window)) {
        return false;
    }
    const HWND target = KeyTarget(window);
    for (const char c : text) {
        if (!PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace afx
