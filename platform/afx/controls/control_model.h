// The model behind each control window: what a person would see and change (check state, items
// with their data, selection, focus row, columns, tabs, positions, ranges). The controls' window
// procedures keep it; the class library, renderers and the automation read it by HWND.
//
// One mutex guards every model. It is never held while a message is sent, so a notification
// handler may call back into the control.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "afx/controls/control_messages.h"

namespace afx {

enum class ControlKind {
    Button,
    Edit,
    Static,
    ComboBox,
    ListBox,
    ListView,
    Tab,
    Progress,
    UpDown,
    ToolTip,
    StatusBar,
    Dialog,
    PopupMenu,
};

struct ControlItem {
    std::vector<std::string> cells;  // text of the item, then of its subitems
    LPARAM data = 0;
    UINT state = 0;  // LVIS_SELECTED, LVIS_FOCUSED
    int image = -1;
};

struct ControlColumn {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct ControlTool {
    HWND window = nullptr;
    UINT_PTR id = 0;
    std::string text;
};

struct ControlModel {
    ControlKind kind = ControlKind::Button;
    // Buttons and statics.
    int check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE image = nullptr;
    // Edits (and a drop-down combo box's edit).
    int limit = 30000;
    char passwordChar = 0;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool modified = false;
    // Lists, combo boxes, tabs, status bar panes.
    std::vector<ControlItem> items;
    std::vector<ControlColumn> columns;
    int selection = -1;  // combo box, list box, tab
    int focusItem = -1;  // tab focus
    int hotItem = -1;
    int selectionMark = -1;
    bool dropped = false;
    DWORD extendedStyle = 0;
    HIMAGELIST imageLists[3] = {nullptr, nullptr, nullptr};
    // Progress bars and up-down controls.
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    HWND buddy = nullptr;
    // Tooltips.
    bool active = true;
    std::vector<ControlTool> tools;
    // Dialogs: the default button and the control that had the focus last.
    int defaultId = IDOK;
    HWND lastFocus = nullptr;
    // A popup menu's menu.
    HMENU menu = nullptr;
};

// Runs `body` with the window's model under the models' mutex; false when the window has none.
bool WithControlModel(HWND window, const std::function<void(ControlModel&)>& body);
// A copy of the model, or false.
bool CopyControlModel(HWND window, ControlModel* model);
// Made at WM_NCCREATE by the control's procedure, dropped at WM_NCDESTROY.
void AddControlModel(HWND window, ControlKind kind);
void RemoveControlModel(HWND window);

// Sends WM_COMMAND with the control's id and `code` to its parent.
void NotifyParentCommand(HWND control, WORD code);
// Fills the header and sends WM_NOTIFY to the parent; returns the parent's answer.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);

// The class library's hook, called by every control and dialog procedure at WM_NCCREATE before
// anything else, so a C++ window object that is being created is attached to its handle in time
// for WM_NCCREATE and WM_CREATE.
using CreationHook = void (*)(HWND window);
void SetCreationHook(CreationHook hook);
void RunCreationHook(HWND window);

// Style bits of a window (GWL_STYLE), and whether it takes a person's input: enabled (with every
// ancestor) and shown.
DWORD StyleOf(HWND window);
bool TakesInput(HWND window);
// A person's move of the focus to the control (AFXM_INPUT_FOCUS): TRUE when it took the focus,
// FALSE when it does not take input.
LRESULT FocusByInput(HWND window);

// UTF-8 helpers: characters counted, a text cut to `count` characters, the last one dropped.
int CharacterCount(const std::string& text);
std::string FirstCharacters(const std::string& text, int count);
void DropLastCharacter(std::string& text);

// Registers the control classes once per process (InitCommonControls calls it).
void RegisterControlClasses();

}  // namespace afx
