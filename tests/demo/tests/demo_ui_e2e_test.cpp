// The demonstration program driven end to end through `simhost ui`, as a script would: a
// simulated computer in a temporary directory, the program started headless, its window found,
// read, clicked, typed into, chosen in, ticked, and its message boxes answered.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "process_helpers.h"
#include "testing/ui_tree.h"

namespace {

using demotest::Ran;
using nlohmann::json;

// Each test gets its own simulated computer and its own headless program from the fixture. A test
// then works from outside: every action is a separate `simhost ui` process, and results are read
// back from a JSON dump of the window, from the exit code or from what the program printed.
// Controls are addressed by the plain numbers that demo_resources.h declares, so a renumbering
// there has to be repeated here. A test that ends the program itself waits for it and then sets
// `demo` to -1, which tells TearDown that nothing is left to kill.
constexpr const char* kTitle = "Demonstration";

using suite_testing::FindControl;

class DemoUiTest : public ::testing::Test {
  protected:
    // Returns as soon as the window is listed, with its entry kept in `window`, and gives up after
    // 30 seconds.
    void SetUp() override {
        ASSERT_TRUE(computer.started) << "simhost serve did not start in " << computer.directory;
        out = computer.directory + "/demo.out";
        // The environment carries SIMHOST_DIR, so the program joins this test's computer. Its
        // output goes to files in the same directory, which the tests read once it has ended.
        demo = demotest::Spawn({DEMO_BIN, "--headless"}, out, computer.directory + "/demo.err",
                               computer.Environment());
        ASSERT_GT(demo, 0);
        // Its window joins the desktop once the program has started.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const Ran windows = computer.Ui({"windows", "--json"});
            // A failed listing counts as "not yet" and is tried again until the deadline.
            if (windows.code == 0) {
                for (const json& entry : json::parse(windows.out)) {
                    if (entry["title"] == kTitle) {
                        window = entry;
                        return;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Reached only when the deadline has passed. A fatal failure here skips the test body, but
        // TearDown still runs and ends the program.
        FAIL() << "the demonstration's window never appeared: "
               << demotest::ReadFile(computer.directory + "/demo.err");
    }
    void TearDown() override {
        // The guard matters: kill with pid -1 would signal every process this user may signal.
        if (demo > 0) {
            // A test that failed half-way leaves nothing running.
            ::kill(demo, SIGKILL);
            ::waitpid(demo, nullptr, 0);
        }
    }

    // A failed dump is recorded as a failure and gives an empty object, so error output is never
    // parsed as JSON.
    json Dump() {
        const Ran dump = computer.Ui({"dump", kTitle, "--json"});
        EXPECT_EQ(dump.code, 0) << dump.err;
        return dump.code == 0 ? json::parse(dump.out) : json::object();
    }
    // Takes a fresh dump on each call, so it shows the state after the last command. The tree
    // stays in a local because the control pointer is used after the search. The two markers tell
    // a control without text from one that was not found.
    std::string Text(int id) {
        const json tree = Dump();
        const json* control = FindControl(tree, id);
        return control != nullptr ? control->value("text", "<none>") : "<no control>";
    }
    Ran Ui(std::vector<std::string> args) { return computer.Ui(std::move(args)); }
    // For commands that must succeed. A failure is recorded but the test goes on; `args` is copied
    // into the call, so its first word is still there for the message.
    void Ok(std::vector<std::string> args) {
        const Ran ran = Ui(args);
        EXPECT_EQ(ran.code, 0) << args[0] << ": " << ran.err;
    }

    // Started by its constructor before SetUp, and stopped and removed after TearDown, when the
    // program is already gone.
    demotest::TempComputer computer;
    std::string out;
    // -1 means there is no process to kill or wait for.
    pid_t demo = -1;
    json window;
};

TEST_F(DemoUiTest, WindowsListTheDemonstrationWithItsProcess) {
    // #32770 is the Windows class name for dialogs.
    EXPECT_EQ(window["class"], "#32770");
    EXPECT_EQ(window["process"].get<pid_t>(), demo);
    // The handle names the window as well as its title does.
    const Ran byHandle =
        Ui({"dump", std::to_string(window["hwnd"].get<std::uint64_t>()), "--json"});
    ASSERT_EQ(byHandle.code, 0) << byHandle.err;
    EXPECT_EQ(json::parse(byHandle.out)["text"], kTitle);
}

TEST_F(DemoUiTest, DumpShowsEveryControlKindWithItsModel) {
    const json tree = Dump();
    EXPECT_EQ(tree["text"], kTitle);
    for (const char* field : {"id", "class", "text", "enabled", "visible", "checked", "focused",
                              "items", "selection", "children"}) {
        EXPECT_TRUE(tree.contains(field)) << field;
    }
    const json* rate = FindControl(tree, 1008);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->at("class"), "ComboBox");
    EXPECT_EQ(rate->at("items"),
              json::parse(R"([["1 Mbps"],["2 Mbps"],["5.5 Mbps"],["11 Mbps"]])"));
    // Selections are zero-based indices: 3 is the fourth entry, "11 Mbps".
    EXPECT_EQ(rate->at("selection"), json::parse("[3]"));
    const json* networks = FindControl(tree, 1010);
    ASSERT_NE(networks, nullptr);
    EXPECT_EQ(networks->at("items")[1], json::parse(R"(["office","11","-67 dBm"])"));
    EXPECT_EQ(networks->at("columns"), json::parse(R"(["SSID","Channel","Signal"])"));
    EXPECT_EQ(FindControl(tree, 1011)->at("items").size(), 3u);
    EXPECT_EQ(FindControl(tree, 1013)->at("position"), 60);
    EXPECT_EQ(FindControl(tree, 1002)->at("text"), "6");
    EXPECT_TRUE(FindControl(tree, 1005)->at("checked").get<bool>());
    EXPECT_TRUE(FindControl(tree, 1001)->at("focused").get<bool>());  // the first tab stop

    const Ran text = Ui({"dump", kTitle});
    ASSERT_EQ(text.code, 0);
    // The text form keeps the & that marks the access key.
    EXPECT_NE(text.out.find("1015 Button \"A&pply\""), std::string::npos) << text.out;
}

TEST_F(DemoUiTest, InputReachesTheHandlersAndTheResultsReadBack) {
    Ok({"set-text", kTitle, "1001", "Skylab"});
    Ok({"set-text", kTitle, "1002", "11"});
    Ok({"set-text", kTitle, "1004", "secret"});
    Ok({"check", kTitle, "1005", "off"});
    Ok({"check", kTitle, "1007", "on"});
    // Index 1 is "2 Mbps", which the status line below confirms.
    Ok({"select", kTitle, "1008", "1"});
    Ok({"click", kTitle, "1015"});
    EXPECT_EQ(Text(1017), "Applied: Skylab on channel 11, ad hoc, 2 Mbps, radio off");
    EXPECT_EQ(Text(1004), "******");  // a password shows its character only
    // Integer division: 1100 / 14 gives 78.
    EXPECT_EQ(FindControl(Dump(), 1013)->at("position"), 11 * 100 / 14);

    Ok({"select", kTitle, "1010", "1"});
    EXPECT_EQ(Text(1017), "Selected: office");
    Ok({"click", kTitle, "1011", "--item", "2"});
    EXPECT_EQ(Text(1012), "Page: About");
    Ok({"click", kTitle, "1014"});  // the owner-drawn button
    EXPECT_EQ(Text(1017), "Logo clicked");

    // Changed after Apply, so the 7 printed at the end shows that OK reads the controls again.
    Ok({"set-text", kTitle, "1002", "7"});
    Ok({"click", kTitle, "1"});
    // Waiting first makes sure the output file is complete before it is read.
    ASSERT_EQ(demotest::WaitFor(demo), 0);
    // WaitFor has already reaped the process, so its pid may belong to another one by TearDown.
    demo = -1;
    const std::string printed = demotest::ReadFile(out);
    EXPECT_NE(printed.find("closed: OK\nname: Skylab\nchannel: 7\nkey: secret\nradio: 0\nmode: 1\n"
                           "rate: 1\n"),
              std::string::npos)
        << printed;
    // Its window went with it.
    const Ran windows = Ui({"windows", "--json"});
    EXPECT_EQ(windows.out.find(kTitle), std::string::npos);
}

TEST_F(DemoUiTest, MessageBoxesOpenedByHandlersAreReadAndAnswered) {
    const Ran click = Ui({"click", kTitle, "1016", "--json"});
    ASSERT_EQ(click.code, 0) << click.err;
    // The click returns while the box is still open, which lets the next commands read and answer
    // it.
    EXPECT_TRUE(json::parse(click.out)["waiting"].get<bool>());  // the handler waits for a person
    const Ran read = Ui({"msgbox", "--json"});
    ASSERT_EQ(read.code, 0) << read.err;
    const json box = json::parse(read.out);
    EXPECT_EQ(box["caption"], "Demonstration");
    EXPECT_EQ(box["text"], "Reset every setting to its default?");
    EXPECT_EQ(box["buttons"], json::parse(R"([{"id":6,"text":"&Yes"},{"id":7,"text":"&No"}])"));
    // Answers match the button's text without its &, and "yes" below shows that case does not
    // matter.
    Ok({"msgbox", "--answer", "No"});
    EXPECT_EQ(Text(1017), "Reset declined");

    // Gives the reset something to clear, as the name starts out empty.
    Ok({"set-text", kTitle, "1001", "temporary"});
    Ok({"click", kTitle, "1016"});
    Ok({"msgbox", kTitle, "--answer", "yes"});  // named by its owner too
    EXPECT_EQ(Text(1017), "Reset done");
    EXPECT_EQ(Text(1001), "");
    EXPECT_EQ(Ui({"msgbox"}).code, 1);  // none open any more
}

TEST_F(DemoUiTest, AModalDialogOpenedByAHandlerIsDrivenByItsTitle) {
    const Ran click = Ui({"click", kTitle, "1018", "--json"});
    ASSERT_EQ(click.code, 0) << click.err;
    EXPECT_TRUE(json::parse(click.out)["waiting"].get<bool>());
    const json tree = Dump();
    EXPECT_FALSE(tree["enabled"].get<bool>());  // its owner waits while it is open
    Ok({"set-text", "Details", "1101", "written from outside"});
    EXPECT_EQ(Ui({"click", kTitle, "1015"}).code, 1);  // the owner takes no input meanwhile
    // Button 1 closes the dialog and hands the note to the owner's status line.
    Ok({"click", "Details", "1"});
    EXPECT_EQ(Text(1017), "Note: written from outside");
    EXPECT_EQ(Ui({"dump", "Details"}).code, 1);  // gone with its answer
}

TEST_F(DemoUiTest, ValidationRefusesAnOutOfRangeChannelAndKeepsTheOldValue) {
    Ok({"set-text", kTitle, "1002", "99"});
    Ok({"click", kTitle, "1015"});
    const Ran read = Ui({"msgbox", "--json"});
    ASSERT_EQ(read.code, 0) << read.err;
    const json box = json::parse(read.out);
    // The message has to name 14, the upper limit.
    EXPECT_NE(box["text"].get<std::string>().find("14"), std::string::npos) << box.dump();
    Ok({"msgbox", "--answer", "OK"});
    EXPECT_EQ(Text(1017), "Ready");  // Apply did not go on
    Ok({"key", kTitle, "Escape"});
    ASSERT_EQ(demotest::WaitFor(demo), 0);
    demo = -1;
    // The refused 99 is not kept: the program still reports its starting channel, 6.
    EXPECT_NE(demotest::ReadFile(out).find("closed: Cancel\nname: \nchannel: 6\n"),
              std::string::npos);
}

TEST_F(DemoUiTest, TheTrayIconIsListedAndClicked) {
    const Ran list = Ui({"tray", "--json"});
    ASSERT_EQ(list.code, 0) << list.err;
    const json icons = json::parse(list.out);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]["tip"], kTitle);
    EXPECT_EQ(icons[0]["owner"], window["hwnd"]);
    EXPECT_EQ(icons[0]["process"].get<pid_t>(), demo);
    // An icon is named by its owner, as a title or a handle, and its own id.
    Ok({"tray", "click", kTitle, "1"});
    // The click is posted: the program runs it when it looks at its queue.
    std::string status;
    // Up to 100 tries with 20 ms between them, so at least two seconds before giving up.
    for (int i = 0; i < 100 && status != "Tray icon clicked"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = Text(1017);
    }
    EXPECT_EQ(status, "Tray icon clicked");
    Ok({"tray", "click", std::to_string(window["hwnd"].get<std::uint64_t>()), "1", "--right"});
    // `status` still holds the left click's text, so the loop runs until the right click replaces
    // it.
    for (int i = 0; i < 100 && status != "Tray menu asked for"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = Text(1017);
    }
    EXPECT_EQ(status, "Tray menu asked for");
    EXPECT_EQ(Ui({"tray", "click", kTitle, "9"}).code, 1);  // no such icon
}

TEST_F(DemoUiTest, MistakesAreNamedAndEndNonZero) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Exit code 1 is for well-formed requests that cannot be met, such as index 9 in a list of
    // four; 2 is for command lines that are themselves wrong.
    const Case cases[] = {
        {{"click", kTitle, "4242"}, 1, "no control with id 4242"},
        {{"dump", "Nothing by that name"}, 1, "no window titled"},
        {{"dump", "Demonstratio"}, 1, "no window titled"},  // titles are exact
        {{"check", kTitle, "1005", "maybe"}, 2, "STATE: maybe not in {on,off}"},
        {{"click", kTitle, "Apply"}, 2, "numeric id"},
        {{"select", kTitle, "1008", "9"}, 1, "refused"},
        {{"key", kTitle, "Hyper"}, 2, "unknown key"},
        {{"msgbox", "--answer", "OK"}, 1, "no message box"},
        {{"frobnicate"}, 2, "simhost ui: The following argument was not expected: frobnicate"},
    };
    for (const Case& each : cases) {
        const Ran ran = Ui(each.args);
        EXPECT_EQ(ran.code, each.code) << each.args[0] << " " << ran.err;
        EXPECT_NE(ran.err.find(each.says), std::string::npos) << ran.err;
    }
    EXPECT_EQ(Ui({"dump", "--help"}).code, 0);
    // Cancel still ends the program with 0, so none of the mistakes above brought it down.
    Ok({"click", kTitle, "2"});
    EXPECT_EQ(demotest::WaitFor(demo), 0);
    demo = -1;
}

}  // namespace
