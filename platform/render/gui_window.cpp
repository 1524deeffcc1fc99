/*
 * Shows one scene as an FLTK window and turns mouse and key events into calls on GuiInput. Update
 * stores a changed scene and asks for a redraw; draw paints it and keeps the hit regions the
 * painting returns. Click looks a point up in those regions, while Hover searches the scene's
 * control rectangles. Drop lists and menus are built as FLTK item lists for one pulldown, and the
 * choice is read back from the chosen item's user data. The controls are changed through GuiInput,
 * whose calls queue the work, so a choice shows up in a later scene.
 */
#include "render/gui_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

#include <deque>
#include <string>

#include "afx/menu_input.h"

namespace render {

namespace {

// FLTK's menus as a list of items with their submenus inline, each ended by an empty item. The
// labels are kept in `texts`, which outlives the list.
class MenuItems {
  public:
    void Add(const std::vector<afx::MenuSnapshot>& menu) {
        for (const afx::MenuSnapshot& item : menu) {
            if (item.separator) {
                if (!items.empty()) {
                    items.back().flags |= FL_MENU_DIVIDER;
                }
                continue;
            }
            // "E&xit\tAlt+F4": FLTK shows the shortcut of its own kind; the text before it is
            // the item's.
            std::string text = item.text.substr(0, item.text.find('\t'));
            // Without a tab, find gives npos and the whole text is kept.
            texts.push_back(EscapeForLabel(text));
            Fl_Menu_Item entry{};
            entry.text = texts.back().c_str();
            entry.labelsize_ = FL_NORMAL_SIZE;
            // The command id travels in the pointer itself; OpenMenu casts it back.
            entry.user_data_ = reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.id));
            if (!item.enabled) {
                entry.flags |= FL_MENU_INACTIVE;
            }
            // An id of 0 marks a popup. Its items go between its title and an empty item: a popup
            // R holding A and B becomes R, A, B, empty.
            if (item.id == 0) {
                entry.flags |= FL_SUBMENU;
                items.push_back(entry);
                Add(item.items);
                items.push_back(Fl_Menu_Item{});
                continue;
            }
            // FLTK draws a check box for a toggle item, so an unchecked command gets neither flag
            // and shows no empty box.
            if (item.checked) {
                entry.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
            }
            items.push_back(entry);
        }
    }
    // Plain strings (a combo box's), each item's data its index.
    void AddStrings(const std::vector<std::vector<std::string>>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The first column is the label. An empty row still gets an entry, with an empty but
            // non-null text, so that positions keep matching the combo box's indexes.
            texts.push_back(EscapeForLabel(rows[i].empty() ? std::string() : rows[i].front()));
            Fl_Menu_Item entry{};
            entry.text = texts.back().c_str();
            entry.labelsize_ = FL_NORMAL_SIZE;
            entry.user_data_ = reinterpret_cast<void*>(i);
            items.push_back(entry);
        }
    }
    // The pointer leads into `items`, so it holds only while this object lives and nothing more is
    // added.
    const Fl_Menu_Item* List() {
        if (items.empty() || items.back().text != nullptr) {
            items.push_back(Fl_Menu_Item{});
        }
        return items.data();
    }

  private:
    // A deque, because push_back leaves its earlier strings where they are. In a vector, growth
    // would move them and the label pointers already stored in `items` could dangle.
    std::deque<std::string> texts;
    std::vector<Fl_Menu_Item> items;
};

// Only passes the wish on and hides nothing. The window stays until GuiView finds that its HWND is
// no longer shown, so the program can still refuse to close.
void CloseFromFrame(Fl_Widget* widget, void* input) {
    auto* window = static_cast<GuiWindow*>(widget);
    static_cast<GuiInput*>(input)->Close(window->Handle());
}

}  // namespace

GuiWindow::GuiWindow(GuiInput& input, Scene first)
    : Fl_Double_Window(0, 0, 1, 1), input(input), scene(std::move(first)) {
    // An FLTK group makes itself the current parent when constructed; without end(), widgets
    // created later would become its children.
    end();
    callback(CloseFromFrame, &input);
    Place();
}

// The scene's height leaves out the menu bar: a 300 by 200 scene with a menu gets a window 300
// wide and 200 + kMenuBarHeight high. Sizes below 1 are raised to 1. The label is copied, so it
// does not depend on the scene's string.
void GuiWindow::Place() {
    copy_label(scene.title.c_str());
    const int w = std::max(scene.width, 1);
    const int h = std::max(scene.height + MenuBarHeight(), 1);
    if (x() != scene.bounds.left || y() != scene.bounds.top || this->w() != w || this->h() != h) {
        resize(static_cast<int>(scene.bounds.left), static_cast<int>(scene.bounds.top), w, h);
    }
}

void GuiWindow::Update(Scene next) {
    if (next.fingerprint == scene.fingerprint) {
        return;
    }
    scene = std::move(next);
    Place();
    // The program may have chosen another cursor since the pointer came onto the control, and
    // Hover does nothing while the pointer stays on it.
    ShowCursorOfHovered();
    redraw();
}

void GuiWindow::draw() {
    regions = PaintScene(scene, MenuBarHeight());
}

int GuiWindow::handle(int event) {
    switch (event) {
        case FL_FOCUS:
        case FL_UNFOCUS:
            return 1;  // the keys are ours
        // FLTK sends the later move and leave events to a widget that accepted the enter event,
        // hence the 1.
        case FL_ENTER:
        case FL_MOVE:
            Hover(Fl::event_x(), Fl::event_y());
            return 1;
        case FL_LEAVE:
            // Forgotten, so that coming back onto the same control counts as a new arrival and
            // sends Point again.
            hovered = nullptr;
            return 1;
        case FL_PUSH:
            if (Fl::event_button() == FL_LEFT_MOUSE && scene.enabled) {
                Click(Fl::event_x(), Fl::event_y());
            }
            return 1;
        case FL_KEYBOARD:
        case FL_SHORTCUT: {
            // Keys for a disabled window are swallowed here, Escape included, which FLTK would
            // otherwise use to close the window.
            if (!scene.enabled) {
                return 1;
            }
            KeyPress key;
            const int code = Fl::event_key();
            const bool shift = (Fl::event_state() & FL_SHIFT) != 0;
            switch (code) {
                case FL_Tab:
                    key.key = shift ? Key::BackTab : Key::Tab;
                    break;
                case FL_Enter:
                case FL_KP_Enter:
                    key.key = Key::Enter;
                    break;
                case FL_BackSpace:
                    key.key = Key::Backspace;
                    break;
                case FL_Escape:
                    key.key = Key::Escape;
                    break;
                case FL_Up:
                    key.key = Key::Up;
                    break;
                case FL_Down:
                    key.key = Key::Down;
                    break;
                case FL_Left:
                    key.key = Key::Left;
                    break;
                case FL_Right:
                    key.key = Key::Right;
                    break;
                case FL_F + 10:
                    key.key = Key::Menu;
                    break;
                case ' ':
                    key.key = Key::Space;
                    break;
                default: {
                    const char* text = Fl::event_text();
                    // Keys without text (an empty string starts with byte 0) and control
                    // characters (Ctrl+C gives 0x03) are no input for the models. The cast matters
                    // for UTF-8: "é" starts with 0xC3, which as a signed char would be negative
                    // and fail the test. An unused shortcut returns 0, so FLTK may offer it
                    // elsewhere.
                    if (text == nullptr || static_cast<unsigned char>(text[0]) < 0x20 ||
                        text[0] == 0x7F) {
                        return event == FL_KEYBOARD;
                    }
                    key.key = Key::Char;
                    key.text = text;
                }
            }
            // With a menu, F10 opens the first popup painted; without one, the key goes to the
            // models like the others.
            if (key.key == Key::Menu && !scene.menu.empty()) {
                for (const HitRegion& region : regions) {
                    if (region.kind == HitRegion::Kind::MenuPopup) {
                        OpenMenu(region);
                        break;
                    }
                }
                return 1;
            }
            input.Key(scene.window, std::move(key));
            return 1;
        }
        default:
            return Fl_Double_Window::handle(event);
    }
}

void GuiWindow::Hover(int x, int y) {
    const int top = MenuBarHeight();
    HWND under = nullptr;
    POINT point{0, 0};
    // The topmost control under the pointer: drawn last.
    for (auto drawn = scene.controls.rbegin(); drawn != scene.controls.rend(); ++drawn) {
        const RECT& rect = drawn->rect;
        // Control rectangles start below the menu bar, so its height is taken off y. The right and
        // bottom edges lie outside. With a bar of height H and a control at (20, 10), the pointer
        // at (25, H + 12) gives the point (5, 2).
        if (x >= rect.left && x < rect.right && y - top >= rect.top && y - top < rect.bottom) {
            under = drawn->control.window;
            point = POINT{x - rect.left, y - top - rect.top};
            break;
        }
    }
    if (under == hovered) {
        return;
    }
    hovered = under;
    if (under != nullptr && scene.enabled) {
        KeyAction action;
        action.kind = KeyAction::Kind::Point;
        action.control = under;
        action.point = point;
        input.Act(scene.window, std::move(action));
    }
    ShowCursorOfHovered();
}

void GuiWindow::ShowCursorOfHovered() {
    // Cursors are pictures without pixels here: any cursor a program chose (the hand of
    // resource 152, IDC_HAND) is shown as the toolkit's hand.
    UINT chosen = 0;
    // A hovered control that is gone from the scene matches nothing, which leaves 0 and so the
    // default cursor.
    for (const SceneControl& drawn : scene.controls) {
        if (drawn.control.window == hovered) {
            chosen = drawn.control.cursor;
        }
    }
    cursor(chosen != 0 ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
}

void GuiWindow::Click(int x, int y) {
    // The topmost region under the pointer: drawn last.
    for (auto region = regions.rbegin(); region != regions.rend(); ++region) {
        if (!region->Contains(x, y)) {
            continue;
        }
        switch (region->kind) {
            case HitRegion::Kind::Input:
                input.Act(scene.window, region->action);
                break;
            case HitRegion::Kind::DropList:
                DropList(scene.controls[static_cast<std::size_t>(region->control)], *region);
                break;
            case HitRegion::Kind::MenuPopup:
                OpenMenu(*region);
                break;
        }
        // Leaves at once: one click acts on one region, and a pulldown runs FLTK's loop, where a
        // redraw can replace `regions` and end the iterator's validity.
        return;
    }
}

void GuiWindow::DropList(const SceneControl& combo, const HitRegion& where) {
    // Copied before the pulldown, because Update can replace the scene that `combo` refers to
    // while the list is open.
    const HWND control = combo.control.window;
    KeyAction focus;
    focus.kind = KeyAction::Kind::Focus;
    focus.control = control;
    // Queued before the list opens, so the control has its focus request ahead of the selection.
    input.Act(scene.window, focus);
    MenuItems items;
    items.AddStrings(combo.control.items);
    const int selected = combo.control.selection.empty() ? -1 : combo.control.selection.front();
    const Fl_Menu_Item* list = items.List();
    const Fl_Menu_Item* current = selected >= 0 ? list + selected : nullptr;
    const Fl_Menu_Item* chosen = list->pulldown(where.x, where.y + where.h, where.w, 0, current);
    // Tested on the item, not on its data: the first row's data is index 0, a null pointer. Null
    // here means the list was closed without a choice.
    if (chosen != nullptr) {
        KeyAction select;
        select.kind = KeyAction::Kind::Select;
        select.control = control;
        select.index = static_cast<int>(reinterpret_cast<std::uintptr_t>(chosen->user_data_));
        input.Act(scene.window, select);
    }
}

void GuiWindow::OpenMenu(const HitRegion& where) {
    // Opening it opens its popups first, so the program's update handlers set what can be
    // chosen, as a person's click on the bar does.
    afx::RefreshMenu(scene.window);
    // Read afresh rather than taken from the scene, since the refresh may have changed it. The
    // region's index comes from the last painting, so it is checked against this menu's size.
    const std::vector<afx::MenuSnapshot> menu = afx::DescribeMenu(scene.window);
    if (where.popup < 0 || where.popup >= static_cast<int>(menu.size())) {
        return;
    }
    const afx::MenuSnapshot& chosenOnBar = menu[static_cast<std::size_t>(where.popup)];
    if (chosenOnBar.id != 0) {
        // A command on the bar itself ("&Profile"): the click chooses it.
        if (chosenOnBar.enabled) {
            input.ChooseMenuCommand(scene.window, chosenOnBar.id);
        }
        return;
    }
    MenuItems items;
    items.Add(chosenOnBar.items);
    const Fl_Menu_Item* chosen = items.List()->pulldown(where.x, where.y + where.h, 0, 0);
    // Null data is id 0, a popup's title, which has no command to send.
    if (chosen != nullptr && chosen->user_data_ != nullptr) {
        input.ChooseMenuCommand(
            scene.window, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(chosen->user_data_)));
    }
}

}  // namespace render
