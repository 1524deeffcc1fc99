// The demonstration program in the text view, as a person sees and drives it: run inside a
// tmux session (a terminal without a display), keys sent to the pane, and what the pane shows
// read back; the automation confirms the keys reached the program's models.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tmux_pane.h"

namespace {

using demotest::Ran;

class DemoTextViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!demotest::TmuxPane::Available(computer)) {
            GTEST_SKIP() << "tmux is not installed (scripts/install-deps installs it)";
        }
        ASSERT_TRUE(computer.started);
        const Ran started = pane.Start(DEMO_BIN);
        ASSERT_EQ(started.code, 0) << started.err;
        ASSERT_TRUE(Shows("== Demonstration ==")) << Screen();
    }

    std::string Screen() { return pane.Screen(); }
    bool Shows(const std::string& text) { return pane.Shows(text); }
    // The line of the focused control.
    std::string Focused() {
        std::stringstream lines(Screen());
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line[0] == '>') {
                return line;
            }
        }
        return {};
    }
    bool FocusReaches(const std::string& text) {
        for (int i = 0; i < 30; ++i) {
            if (Focused().find(text) != std::string::npos) {
                return true;
            }
            Keys({"Tab"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return false;
    }
    void Keys(std::vector<std::string> keys) { pane.Keys(std::move(keys)); }
    std::string ModelText(int id) {
        const Ran dump = computer.Ui({"dump", "Demonstration", "--json"});
        if (dump.code != 0) {
            return "<" + dump.err + ">";
        }
        std::function<std::string(const nlohmann::json&)> find =
            [&](const nlohmann::json& node) -> std::string {
            if (node.value("id", 0) == id) {
                return node.value("text", "");
            }
            for (const nlohmann::json& child : node["children"]) {
                if (std::string text = find(child); text != "<none>") {
                    return text;
                }
            }
            return "<none>";
        };
        return find(nlohmann::json::parse(dump.out));
    }

    demotest::TempComputer computer;
    demotest::TmuxPane pane{computer};
};

TEST_F(DemoTextViewTest, APersonSeesTheDialogAndDrivesItWithTheKeys) {
    // The dialog places its focus once it is initialised; the view shows it at its next redraw.
    ASSERT_TRUE(Shows("\n> ")) << Screen();
    const std::string first = Screen();
    for (const char* shown : {"Name:", "[x] Radio on", "(*) Infrastructure", "( ) Ad hoc",
                              "<11 Mbps", "|*Status*| Settings | About |", "office", "-67 dBm",
                              "[ Apply ]", "Ready", "[ OK ]", "Tab/Shift-Tab"}) {
        EXPECT_NE(first.find(shown), std::string::npos) << shown << "\n" << first;
    }
    EXPECT_NE(Focused().find("["), std::string::npos) << first;  // the name edit has the focus

    Keys({"-l", "Ada"});
    ASSERT_TRUE(Shows("[Ada")) << Screen();
    EXPECT_EQ(ModelText(1001), "Ada");  // the keys reached the program's model
    Keys({"BSpace"});
    ASSERT_TRUE(Shows("[Ad ")) << Screen();

    ASSERT_TRUE(FocusReaches("Radio on")) << Screen();
    Keys({"Space"});
    ASSERT_TRUE(Shows("[ ] Radio on")) << Screen();
    Keys({"Tab"});
    ASSERT_TRUE(FocusReaches("Infrastructure")) << Screen();
    Keys({"Down"});
    ASSERT_TRUE(Shows("(*) Ad hoc")) << Screen();

    ASSERT_TRUE(FocusReaches("|*Status*|")) << Screen();
    Keys({"Right"});
    ASSERT_TRUE(Shows("Page: Settings")) << Screen();

    ASSERT_TRUE(FocusReaches("[ Details... ]")) << Screen();
    Keys({"Enter"});
    // The modal dialog comes first on the screen and takes the keys; its owner waits below.
    ASSERT_TRUE(Shows("== Details ==")) << Screen();
    ASSERT_TRUE(Shows("== Demonstration ==  (waiting)")) << Screen();
    ASSERT_TRUE(FocusReaches("> [                    ]")) << Screen();
    Keys({"-l", "hi"});
    ASSERT_TRUE(Shows("[hi ")) << Screen();
    Keys({"Enter"});  // its default button
    ASSERT_TRUE(Shows("Note: hi")) << Screen();
    EXPECT_EQ(Screen().find("== Details =="), std::string::npos);

    ASSERT_TRUE(FocusReaches("[ Reset... ]")) << Screen();
    Keys({"Enter"});
    ASSERT_TRUE(Shows("Reset every setting to its default?")) << Screen();
    EXPECT_NE(Screen().find(">[ Yes ]<"), std::string::npos) << Screen();
    Keys({"Tab"});
    ASSERT_TRUE(Shows(">[ No ]<")) << Screen();
    Keys({"Enter"});
    ASSERT_TRUE(Shows("Reset declined")) << Screen();
    EXPECT_EQ(Screen().find("Reset every setting"), std::string::npos);

    Keys({"Escape"});
    ASSERT_TRUE(Shows("exit code 0")) << Screen();
    const std::string last = Screen();
    EXPECT_NE(last.find("closed: Cancel"), std::string::npos) << last;
}

// `demo_dialog | tee log`: the output is a pipe, the person still at the terminal sees the
// dialog there and drives it.
TEST(DemoTextViewPipedTest, WithItsOutputPipedTheDialogIsDrawnOnTheTerminal) {
    demotest::TempComputer computer;
    if (!demotest::TmuxPane::Available(computer)) {
        GTEST_SKIP() << "tmux is not installed (scripts/install-deps installs it)";
    }
    ASSERT_TRUE(computer.started);
    demotest::TmuxPane pane{computer};
    const Ran started = pane.Start("/bin/sh", {"-c", std::string(DEMO_BIN) + " | cat"});
    ASSERT_EQ(started.code, 0) << started.err;
    ASSERT_TRUE(pane.Shows("== Demonstration ==")) << pane.Screen();
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.Shows("exit code 0")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("closed: Cancel"), std::string::npos) << pane.Screen();
}

}  // namespace
