// Ravlan in the text view, as a person in a terminal uses it: the menu bar under the caption,
// F10 opening the menu, the arrows and Enter choosing a command, Escape closing it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tmux_pane.h"

namespace {

using demotest::Ran;

class RavlanTextViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!demotest::TmuxPane::Available(computer)) {
            GTEST_SKIP() << "tmux is not installed (scripts/install-deps installs it)";
        }
        ASSERT_TRUE(computer.started);
        const Ran started = pane.Start(RAVLAN_BIN);
        ASSERT_EQ(started.code, 0) << started.err;
        // The adapter's link on the Status page: its slot is open, so every command of the
        // menu can be chosen.
        ASSERT_TRUE(pane.Shows("Associated with", std::chrono::seconds(30))) << pane.Screen();
    }

    // Whether the frame's status bar is shown, as its menu item's check says.
    bool StatusBarChecked() {
        const Ran menu = computer.Ui({"menu", "Halvo Ravlan", "--json"});
        EXPECT_EQ(menu.code, 0) << menu.err;
        const nlohmann::json answer = nlohmann::json::parse(menu.out);
        for (const nlohmann::json& popup : answer.at("menu")) {
            for (const nlohmann::json& item : popup.value("items", nlohmann::json::array())) {
                if (item.value("text", "") == "&Status Bar") {
                    return item.value("checked", false);
                }
            }
        }
        ADD_FAILURE() << menu.out;
        return false;
    }

    demotest::TempComputer computer;
    demotest::TmuxPane pane{computer};
};

TEST_F(RavlanTextViewTest, TheMenuOpensWithF10AndItsCommandsAreChosenWithTheKeys) {
    EXPECT_TRUE(pane.Shows("  Profile  View  Option  Help")) << pane.Screen();
    ASSERT_TRUE(StatusBarChecked());

    // The zero-configuration service manages the default computer's adapter, so the Config
    // page grays "Profile" and the menu's selection starts on the next command.
    pane.Keys({"F10"});
    ASSERT_TRUE(pane.Shows("+-- Menu")) << pane.Screen();
    EXPECT_TRUE(pane.Shows("|  Profile  (greyed)")) << pane.Screen();
    EXPECT_TRUE(pane.Shows("|>   [x] Status Bar")) << pane.Screen();
    pane.Keys({"Escape"});
    EXPECT_TRUE(pane.Hides("+-- Menu")) << pane.Screen();

    pane.Keys({"F10"});
    ASSERT_TRUE(pane.Shows("|>   [x] Status Bar")) << pane.Screen();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.Hides("+-- Menu")) << pane.Screen();
    // Chosen on the program's thread; the menu's check follows it.
    for (int i = 0; i < 150 && StatusBarChecked(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(StatusBarChecked()) << pane.Screen();
}

// A screen's lines.
std::vector<std::string> Rows(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    return rows;
}

// The row of the focus marker ('>' at the start of a line), or -1.
int FocusRow(const std::string& screen) {
    const std::vector<std::string> rows = Rows(screen);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].rfind('>', 0) == 0) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

TEST_F(RavlanTextViewTest, OnASmallTerminalTheHeadAndTheFocusStay) {
    pane.Resize(80, 24);
    // The focus on the tabs, the Config page chosen: its body is taller than the screen. Each
    // Tab is given time to move the focus marker before the next, so a slow redraw never lets a
    // second Tab carry the focus past the tabs.
    for (int i = 0; i < 40 && pane.Screen().find("> |") == std::string::npos; ++i) {
        const int before = FocusRow(pane.Screen());
        pane.Keys({"Tab"});
        for (int wait = 0; wait < 50 && FocusRow(pane.Screen()) == before; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(pane.Shows("> |*Status*|")) << pane.Screen();
    // The Config page, when it shows, gives its SSID edit the focus.
    pane.Keys({"Right"});
    ASSERT_TRUE(pane.Shows("  | Status |*Config*|")) << pane.Screen();
    ASSERT_TRUE(pane.Shows(">   [ANY")) << pane.Screen();
    std::vector<std::string> rows = Rows(pane.Screen());
    ASSERT_GE(rows.size(), 4u) << pane.Screen();
    EXPECT_EQ(rows[0].rfind("== Halvo Ravlan", 0), 0u) << pane.Screen();
    EXPECT_EQ(rows[1].rfind("  Profile  View  Option  Help", 0), 0u) << pane.Screen();
    EXPECT_TRUE(pane.Shows("Esc: cancel  F10: menu")) << pane.Screen();

    // The menu at the same size keeps its first lines, and on a tiny terminal shows at all.
    pane.Keys({"F10"});
    ASSERT_TRUE(pane.Shows("+-- Menu")) << pane.Screen();
    EXPECT_EQ(Rows(pane.Screen()).at(0).rfind("+-- Menu", 0), 0u) << pane.Screen();
    pane.Resize(30, 8);
    EXPECT_TRUE(pane.Shows("|>   [x] Status Bar")) << pane.Screen();
    EXPECT_TRUE(pane.Shows("Esc: cancel  F10: menu")) << pane.Screen();
    pane.Keys({"Escape"});
}

}  // namespace
