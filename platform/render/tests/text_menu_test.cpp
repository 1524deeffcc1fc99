// The text view's menu without a terminal: a menu bar as lines, and what the keys do while it is
// open.
#include <gtest/gtest.h>

#include "render/text_menu.h"

namespace render {
namespace {

afx::MenuSnapshot Command(UINT id, std::string text, bool enabled = true, bool checked = false) {
    afx::MenuSnapshot item;
    item.id = id;
    item.text = std::move(text);
    item.enabled = enabled;
    item.checked = checked;
    return item;
}

afx::MenuSnapshot Popup(std::string text, std::vector<afx::MenuSnapshot> items) {
    afx::MenuSnapshot item;
    item.text = std::move(text);
    item.items = std::move(items);
    return item;
}

afx::MenuSnapshot Separator() {
    afx::MenuSnapshot item;
    item.separator = true;
    return item;
}

// A bar with a greyed command between two that can be chosen, a checked one, a separator and a
// popup inside a popup.
std::vector<afx::MenuSnapshot> SampleMenu() {
    return {
        Popup("&File", {Command(1, "&Open...\tCtrl+O"), Command(2, "&Save", false), Separator(),
                        Command(3, "E&xit")}),
        Popup("&View", {Command(4, "&Toolbar", true, true),
                        Popup("&Zoom", {Command(5, "&In"), Command(6, "&Out", false)})}),
    };
}

TEST(TextMenuTest, TheBarAndTheOpenMenuAreLines) {
    const std::vector<afx::MenuSnapshot> menu = SampleMenu();
    EXPECT_EQ(LayoutMenuBar(menu), "  File  View");
    EXPECT_EQ(LayoutMenuBar({}), "");

    const std::vector<MenuCommand> commands = MenuCommands(menu);
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].text, "Open...  Ctrl+O");
    EXPECT_EQ(commands[4].popup, "View > Zoom");

    const std::vector<std::string> expected = {
        "+-- Menu (Enter: choose  Esc: close)",
        "| File",
        "|    Open...  Ctrl+O",
        "|    Save  (greyed)",
        "|>   Exit",
        "| View",
        "|    [x] Toolbar",
        "| View > Zoom",
        "|    In",
        "|    Out  (greyed)",
        "+--",
    };
    EXPECT_EQ(LayoutOpenMenu(commands, 2), expected);
    TextLayoutOptions narrow;
    narrow.width = 10;
    for (const std::string& line : LayoutOpenMenu(commands, 2, narrow)) {
        EXPECT_LE(line.size(), 10u) << line;
    }
}

TEST(TextMenuTest, KeysWalkTheCommandsThatCanBeChosen) {
    const std::vector<MenuCommand> commands = MenuCommands(SampleMenu());
    using Kind = MenuKeyAction::Kind;
    struct Case {
        int selected;
        Key key;
        Kind kind;
        int newSelection;
        UINT command;
    };
    const Case cases[] = {
        {0, Key::Down, Kind::Move, 2, 0},   // over the greyed Save
        {2, Key::Up, Kind::Move, 0, 0},     //
        {0, Key::Up, Kind::None, -1, 0},    // nothing above the first
        {4, Key::Down, Kind::None, -1, 0},  // In is the last that can be chosen
        {2, Key::Enter, Kind::Choose, 2, 3}, {3, Key::Space, Kind::Choose, 3, 4},
        {1, Key::Enter, Kind::None, -1, 0},  // a greyed one is not chosen
        {-1, Key::Enter, Kind::None, -1, 0}, {2, Key::Escape, Kind::Close, -1, 0},
        {2, Key::Menu, Kind::Close, -1, 0},  {2, Key::Tab, Kind::None, -1, 0},
    };
    for (const Case& each : cases) {
        const MenuKeyAction action = DecideMenuKey(commands, each.selected, {each.key, {}});
        EXPECT_EQ(action.kind, each.kind) << each.selected << " " << static_cast<int>(each.key);
        EXPECT_EQ(action.selected, each.newSelection) << each.selected;
        EXPECT_EQ(action.command, each.command) << each.selected;
    }
    EXPECT_EQ(FirstEnabledCommand(commands), 0);
    EXPECT_EQ(FirstEnabledCommand(MenuCommands({Popup("&A", {Command(9, "&B", false)})})), -1);
}

}  // namespace
}  // namespace render
