/*
 * Flattens the menu tree into a list of commands, then draws that list and moves through it by
 * index. MenuCommands makes the list, and drawing and key handling must be given the same one,
 * because `selected` is a position in it and not a command id. DecideMenuKey changes nothing
 * itself: it returns the new selection or the chosen id for the caller to act on.
 */
#include "render/text_menu.h"

namespace render {

namespace {

// "&Ping\tCtrl+P" as a person reads it: "Ping  Ctrl+P".
std::string Shown(const std::string& text) {
    std::string shown = Plain(text);
    if (const std::size_t tab = shown.find('\t'); tab != std::string::npos) {
        shown.replace(tab, 1, "  ");
    }
    return shown;
}

// Walks depth first, so commands come out in reading order. `popup` is the path of names down to
// these items.
void Collect(const std::vector<afx::MenuSnapshot>& items, const std::string& popup,
             std::vector<MenuCommand>& out) {
    for (const afx::MenuSnapshot& item : items) {
        if (item.separator) {
            continue;
        }
        // An id of 0 means a popup: it adds no command of its own, only those inside it. A popup
        // "Columns" within "View" gives its commands the path "View > Columns".
        if (item.id == 0) {
            Collect(item.items, popup.empty() ? Shown(item.text) : popup + " > " + Shown(item.text),
                    out);
            continue;
        }
        out.push_back({item.id, Shown(item.text), popup, item.enabled, item.checked});
    }
}

}  // namespace

std::vector<MenuCommand> MenuCommands(const std::vector<afx::MenuSnapshot>& menu) {
    std::vector<MenuCommand> commands;
    Collect(menu, "", commands);
    return commands;
}

std::string LayoutMenuBar(const std::vector<afx::MenuSnapshot>& menu,
                          const TextLayoutOptions& options) {
    std::string bar;
    for (const afx::MenuSnapshot& item : menu) {
        if (!item.separator) {
            bar += "  " + Shown(item.text);
        }
    }
    return Fit(bar, options.width);
}

std::vector<std::string> LayoutOpenMenu(const std::vector<MenuCommand>& commands, int selected,
                                        const TextLayoutOptions& options) {
    return LayoutOpenMenuBlock(commands, selected, options).lines;
}

ScreenBlock LayoutOpenMenuBlock(const std::vector<MenuCommand>& commands, int selected,
                                const TextLayoutOptions& options) {
    ScreenBlock block;
    std::vector<std::string>& lines = block.lines;
    lines = {Fit("+-- Menu (Enter: choose  Esc: close)", options.width)};
    std::string popup;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const MenuCommand& command = commands[i];
        // A title is written whenever the path changes, not once per popup. If a nested popup sits
        // in the middle of "View", the titles read "View", "View > Columns" and "View" again.
        if (command.popup != popup && !command.popup.empty()) {
            lines.push_back(Fit("| " + command.popup, options.width));
        }
        popup = command.popup;
        std::string line = static_cast<int>(i) == selected ? "|>" : "| ";
        line += command.popup.empty() ? " " : "   ";
        line += command.checked ? "[x] " : "";
        line += command.text;
        if (!command.enabled) {
            line += "  (greyed)";
        }
        // Taken before the line is added. The title lines make this index differ from the
        // command's own, so `selected` cannot serve as the focus.
        if (static_cast<int>(i) == selected) {
            block.focus = static_cast<int>(lines.size());
        }
        lines.push_back(Fit(line, options.width));
    }
    lines.push_back(Fit("+--", options.width));
    return block;
}

int FirstEnabledCommand(const std::vector<MenuCommand>& commands) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].enabled) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

MenuKeyAction DecideMenuKey(const std::vector<MenuCommand>& commands, int selected,
                            const KeyPress& key) {
    const int count = static_cast<int>(commands.size());
    switch (key.key) {
        case Key::Escape:
        case Key::Menu:
            return {MenuKeyAction::Kind::Close, -1, 0};
        case Key::Enter:
        case Key::Space:
            // The range check also covers -1, when nothing is selected. A greyed command gives no
            // action, so the menu is not closed by it.
            if (selected >= 0 && selected < count && commands[selected].enabled) {
                return {MenuKeyAction::Kind::Choose, selected, commands[selected].id};
            }
            return {};
        case Key::Up:
        case Key::Down: {
            const int step = key.key == Key::Up ? -1 : 1;
            // Steps over greyed commands and stops at the ends without wrapping. If only command 1
            // of three is greyed, Down from 0 goes to 2, and Down from 2 does nothing. From -1,
            // Down starts at command 0.
            for (int next = selected + step; next >= 0 && next < count; next += step) {
                if (commands[next].enabled) {
                    return {MenuKeyAction::Kind::Move, next, 0};
                }
            }
            return {};
        }
        default:
            return {};
    }
}

}  // namespace render
