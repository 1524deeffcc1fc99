// The text view's menu: the main window's menu bar as one line under its caption, and, opened
// with F10, its commands as a list a person walks with the arrows and chooses with Enter. Pure
// like the layout and the keys: a menu snapshot in, lines or a decision out.
#pragma once

#include <string>
#include <vector>

#include "afx/menu_input.h"
#include "render/text_input.h"
#include "render/text_layout.h"

namespace render {

// One command of the menu, in the order a person reads the popups.
struct MenuCommand {
    UINT id = 0;
    std::string text;   // without its mnemonic marks; the accelerator after two spaces
    std::string popup;  // the popup it is in, as shown; empty for a command on the bar itself
    bool enabled = true;
    bool checked = false;
};

std::vector<MenuCommand> MenuCommands(const std::vector<afx::MenuSnapshot>& menu);

// The bar: the top-level items, e.g. "  Profile  View  Option  Help". Empty without a menu.
std::string LayoutMenuBar(const std::vector<afx::MenuSnapshot>& menu,
                          const TextLayoutOptions& options = {});
// The opened menu: its commands under their popups' names, '>' at `selected`, "(greyed)" after
// the ones that cannot be chosen, "[x]" before checked ones.
std::vector<std::string> LayoutOpenMenu(const std::vector<MenuCommand>& commands, int selected,
                                        const TextLayoutOptions& options = {});
// The same as a block of the screen: its title line stays, the selection is its focus, so a
// menu taller than the terminal scrolls to it.
ScreenBlock LayoutOpenMenuBlock(const std::vector<MenuCommand>& commands, int selected,
                                const TextLayoutOptions& options = {});

struct MenuKeyAction {
    enum class Kind { None, Move, Choose, Close };
    Kind kind = Kind::None;
    int selected = -1;  // Move: the new selection
    UINT command = 0;   // Choose
};

// The first command that can be chosen, or -1.
int FirstEnabledCommand(const std::vector<MenuCommand>& commands);
// What `key` does while the menu is open: the arrows move to the previous or next command that
// can be chosen, Enter and Space choose the selected one, Escape and F10 close it.
MenuKeyAction DecideMenuKey(const std::vector<MenuCommand>& commands, int selected,
                            const KeyPress& key);

}  // namespace render
