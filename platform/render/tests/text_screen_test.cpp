// The text view on a terminal too small for what it draws: what stays, what scrolls, and the
// key hint that shortens to fit.
#include <gtest/gtest.h>

#include "afx/controls/control_base.h"
#include "afx/controls/dialog_manager.h"
#include "render/text_layout.h"
#include "render/text_menu.h"
#include "render/text_screen.h"

namespace render {
namespace {

// Each line's text is its own index, so an expected screen can be written as a list of numbers.
ScreenBlock Numbered(int count, int fixed, int focus) {
    ScreenBlock block{{}, fixed, focus};
    for (int i = 0; i < count; ++i) {
        block.lines.push_back(std::to_string(i));
    }
    return block;
}

// The expected counterpart of Numbered: {0, 1, 8} becomes "0", "1", "8".
std::vector<std::string> Lines(std::initializer_list<int> numbers) {
    std::vector<std::string> lines;
    for (const int number : numbers) {
        lines.push_back(std::to_string(number));
    }
    return lines;
}

TEST(FitRowsTest, TheFixedLinesAndTheFocusStayWhileTheRestScrolls) {
    struct Case {
        int fixed, focus, rows;
        std::vector<std::string> expected;
    };
    // All rows use ten lines. With 2 fixed lines and 5 rows, 3 rows scroll: focus 6 shows 5, 6, 7,
    // while focus 9 has nothing below it and shows 7, 8, 9. With 3 fixed lines in 3 rows, the last
    // fixed line gives way so that the focus can be seen.
    const Case cases[] = {
        {2, 5, 20, Lines({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},  // room for all
        {2, 4, 5, Lines({0, 1, 2, 3, 4})},                  // the focus is on the first page
        {2, 9, 5, Lines({0, 1, 7, 8, 9})},                  // the last line
        {2, 6, 5, Lines({0, 1, 5, 6, 7})},                  // a line below it shows too
        {2, 1, 5, Lines({0, 1, 2, 3, 4})},                  // the focus is a fixed line
        {3, 8, 3, Lines({0, 1, 8})},                        // fewer rows than fixed lines
        {1, -1, 3, Lines({0, 1, 2})},                       // nothing focused
        {1, 5, 0, {}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(FitRows(Numbered(10, each.fixed, each.focus), each.rows), each.expected)
            << "fixed " << each.fixed << " focus " << each.focus << " rows " << each.rows;
    }
}

TEST(ComposeScreenTest, AMenuTallerThanTheScreenScrollsToItsSelection) {
    std::vector<MenuCommand> commands;
    for (UINT id = 1; id <= 20; ++id) {
        commands.push_back({id, "Command " + std::to_string(id), "Profile", true, false});
    }
    // Three fixed lines and no focus; the fourth line, "  x", finds no room on the small screen.
    const ScreenBlock window{
        {"== Main ==", "  Profile  View", "  |*Status*| Config |", "  x"}, 3, -1};
    // The first and the last command, the two ends of the scrolling.
    for (const int selected : {0, 19}) {
        TextLayoutOptions options;
        options.width = 30;
        const ScreenBlock menu = LayoutOpenMenuBlock(commands, selected, options);
        // Of the 8 rows, the window's three fixed lines and the key hint take four, which leaves
        // rows 0 to 3 for the menu's heading and the commands around the selection.
        const std::vector<std::string> screen = ComposeScreen(&menu, window, 30, 8);
        ASSERT_EQ(screen.size(), 8u);
        // The heading is cut at the width, 30 characters.
        EXPECT_EQ(screen.front(), "+-- Menu (Enter: choose  Esc: ");
        const std::string chosen = "|>   Command " + std::to_string(selected + 1);
        EXPECT_NE(std::find(screen.begin(), screen.end(), chosen), screen.end()) << chosen;
        // The window's caption, menu bar and tab line stay below it.
        EXPECT_EQ(screen[4], "== Main ==");
        EXPECT_EQ(screen[6], "  |*Status*| Config |");
        EXPECT_EQ(screen.back(), "Esc: cancel  F10: menu");
    }
}

TEST(ComposeScreenTest, AWindowTallerThanTheScreenKeepsItsHeadAndFocus) {
    ScreenBlock window = Numbered(40, 3, 30);
    const std::vector<std::string> screen = ComposeScreen(nullptr, window, 80, 24);
    ASSERT_EQ(screen.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 3), Lines({0, 1, 2}));
    EXPECT_NE(std::find(screen.begin(), screen.end(), "30"), screen.end());
    EXPECT_EQ(screen[22], "");
    EXPECT_EQ(screen[23], "Tab: move  Enter: press  Arrows: choose  Esc: cancel  F10: menu");
}

TEST(KeyHelpLineTest, TheHintDropsWholeEntriesToFit) {
    // Runs from room for everything down to 0, where the hint must be empty.
    for (const int width : {200, 94, 80, 47, 30, 12, 5, 0}) {
        const std::string hint = KeyHelpLine(width);
        EXPECT_LE(static_cast<int>(hint.size()), width) << width;
        // Finding "canc" without "cancel" would mean that an entry was cut in the middle.
        EXPECT_EQ(hint.find("canc") != std::string::npos, hint.find("cancel") != std::string::npos)
            << hint;
    }
    EXPECT_NE(KeyHelpLine(200).find("type to edit"), std::string::npos);
    // These two entries take 22 characters; even the short "Tab: move" with its two spaces would
    // make 33.
    EXPECT_EQ(KeyHelpLine(30), "Esc: cancel  F10: menu");
}

// A window whose tab control's line is near the top: it stays with the caption, and the focused
// control's line is the block's focus.
TEST(LayoutBlockTest, TheTabLineIsFixedAndTheFocusIsFound) {
    afx::RegisterControlClasses();
    win32::DialogResource resource;
    resource.caption = "Pages";
    resource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    resource.cx = 200;
    resource.cy = 200;
    constexpr DWORD kStop = WS_TABSTOP | WS_VISIBLE;
    resource.items = {{20, "SysTabControl32", "", kStop, 0, 0, 0, 200, 14, {}}};
    // Nineteen buttons, more than the 10 rows asked for below. The cast is needed because braces
    // refuse to narrow an int.
    for (int id = 21; id < 40; ++id) {
        resource.items.push_back({id,
                                  "BUTTON",
                                  "Button " + std::to_string(id),
                                  kStop,
                                  0,
                                  5,
                                  static_cast<short>(20 + id),
                                  40,
                                  8,
                                  {}});
    }
    const HWND dialog = afx::CreateDialogWindow(nullptr, resource, nullptr, false);
    ASSERT_NE(dialog, nullptr);
    // The last button, farthest from the fixed lines. The focus is set before the window is
    // described, since the description records it.
    SetFocus(GetDlgItem(dialog, 39));
    const ScreenBlock block = LayoutWindowInRows(afx::DescribeWindow(dialog), {}, 10);
    EXPECT_EQ(block.fixed, 2);
    // Must stop the test on -1, which the cast below would turn into a huge index.
    ASSERT_GE(block.focus, 0);
    EXPECT_EQ(block.lines[static_cast<std::size_t>(block.focus)], "> [ Button 39 ]");
    // Two fixed lines and four that scroll, ending with the focused button.
    const std::vector<std::string> shown = FitRows(block, 6);
    EXPECT_EQ(shown[1], "  |");  // the tab control without tabs
    EXPECT_EQ(shown.back(), "> [ Button 39 ]");
    DestroyWindow(dialog);
}

TEST(LayoutBlockTest, AGridIsDrawnAsAListWithoutItsHiddenColumns) {
    // Described by hand, so the layout is tested without a real grid window.
    afx::ControlSnapshot grid;
    grid.className = "MFCGridCtrl";
    grid.visible = true;
    grid.enabled = true;
    grid.columnWidths = {0, 60, 40};  // column 0 keeps a key nobody sees
    // The first row holds the headings.
    grid.items = {{"key", "SSID", "Channel"}, {"7", "Lobby", "6"}, {"9", "Office", "11"}};
    grid.selection = {2};
    afx::ControlSnapshot window;
    window.className = "#32770";
    window.text = "Survey";
    window.visible = true;
    window.enabled = true;
    // Copies the grid, so it has to be filled in completely before this line.
    window.children = {grid};
    const ScreenBlock block = LayoutWindowInRows(window, {}, 20);
    // Joined into one text, so the checks don't depend on which line a cell lands on.
    std::string all;
    for (const std::string& line : block.lines) {
        all += line + "\n";
    }
    EXPECT_NE(all.find("Lobby"), std::string::npos) << all;
    EXPECT_NE(all.find("|>"), std::string::npos) << "the selected row is marked: " << all;
    EXPECT_EQ(all.find("key"), std::string::npos) << "a hidden column stays hidden: " << all;
}

}  // namespace
}  // namespace render
