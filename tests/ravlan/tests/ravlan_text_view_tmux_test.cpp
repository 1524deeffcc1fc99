// Ravlan in the text view, as a person in a terminal uses it: the menu bar under the caption,
// F10 opening the menu, the arrows and Enter choosing a command, Escape closing it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

    pane.Keys({"F10"});
    ASSERT_TRUE(pane.Shows("+-- Menu")) << pane.Screen();
    EXPECT_TRUE(pane.Shows("|> Profile")) << pane.Screen();
    EXPECT_TRUE(pane.Shows("|    [x] Status Bar")) << pane.Screen();
    pane.Keys({"Escape"});
    EXPECT_TRUE(pane.Hides("+-- Menu")) << pane.Screen();

    pane.Keys({"F10"});
    ASSERT_TRUE(pane.Shows("|> Profile")) << pane.Screen();
    pane.Keys({"Down"});
    ASSERT_TRUE(pane.Shows("|>   [x] Status Bar")) << pane.Screen();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.Hides("+-- Menu")) << pane.Screen();
    // Chosen on the program's thread; the menu's check follows it.
    for (int i = 0; i < 150 && StatusBarChecked(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(StatusBarChecked()) << pane.Screen();
}

}  // namespace
