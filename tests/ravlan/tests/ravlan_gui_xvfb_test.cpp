// Ravlan in its window under Xvfb, as a person uses it with the pointer and the keyboard
// (xdotool): clicking through the tabs, typing an SSID on the Config page and pressing Apply.
// The same actions done through `simhost ui` on a second computer must leave the adapter with
// the same requests and the window with the same model. Skipped, saying why, only where Xvfb
// cannot run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "process_helpers.h"
#include "testing/eventually.h"

namespace {

using demotest::Ran;
using nlohmann::json;
using namespace std::chrono_literals;

// Runs the program on two simulated computers: one copy draws on an X server started for the test
// and is driven by xdotool, the other is headless and driven by `simhost ui`. The fixture waits
// until both show the same association, and the test then does each step in the window and repeats
// it on the headless copy. Window state is read from JSON dumps, polled because the programs react
// in their own time. The request traces are cleared once zero-configuration is off, so the final
// comparison of set requests starts from the first tab click.
constexpr const char* kTitle = "Halvo Ravlan";
constexpr int kConfigSsid = 1003;
constexpr int kApply = 1;  // the Config page's Apply is its IDOK
constexpr int kConfigTab = 1;
constexpr int kZeroConfigBox = 1134;  // the Config page's zero-configuration check box
const char* const kXvfb = "/usr/bin/Xvfb";
const char* const kXdotool = "/usr/bin/xdotool";

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return testing_support::Eventually(done, limit, 100ms);
}

// Depth first, a parent before its children, so the first match in dump order wins. The result
// points into `node`: the tree must outlive it. An empty object, as Dump gives on failure, has no
// children and yields null.
const json* FindNode(const json& node, const std::function<bool(const json&)>& matches) {
    if (matches(node)) {
        return &node;
    }
    if (!node.contains("children")) {
        return nullptr;
    }
    for (const json& child : node.at("children")) {
        if (const json* found = FindNode(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

// Visibility is part of the match because a page behind another tab stays in the dump, and a
// control there could carry the same id.
const json* ShownControl(const json& tree, int id) {
    return FindNode(tree, [id](const json& node) {
        return node.value("id", -1) == id && node.value("visible", false);
    });
}

// A copy of the shown control `id` of a dump, null when it is not shown.
json ShownCopy(const json& tree, int id) {
    const json* found = ShownControl(tree, id);
    return found != nullptr ? *found : json();
}

const json* TabControl(const json& tree) {
    return FindNode(tree,
                    [](const json& node) { return node.value("class", "") == "SysTabControl32"; });
}

// What a person sees of the window: the shown controls with their texts, states and rows. A
// hidden page keeps counting behind its tab, which nobody sees.
json Seen(const json& node) {
    json seen = {{"id", node["id"]},
                 {"class", node["class"]},
                 {"text", node["text"]},
                 {"enabled", node["enabled"]},
                 {"checked", node["checked"]},
                 {"items", node["items"]},
                 {"selection", node["selection"]},
                 {"rect", node["rect"]}};
    json children = json::array();
    for (const json& child : node.value("children", json::array())) {
        if (child.value("visible", false)) {
            children.push_back(Seen(child));
        }
    }
    seen["children"] = std::move(children);
    return seen;
}

// One Xvfb of the test's own, on the first free display number from 90 up.
class VirtualDisplay {
  public:
    VirtualDisplay(const std::string& directory) {
        if (::access(kXvfb, X_OK) != 0) {
            why = std::string(kXvfb) + " is not installed (scripts/install-deps installs it)";
            return;
        }
        // The process id spreads parallel runs over different starting numbers: process 12345
        // begins at 90 + 45 = 135, then tries 142, 149 and so on below 400. The loop ends as soon
        // as a server is up.
        for (int number = 90 + ::getpid() % 100; number < 400 && pid <= 0; number += 7) {
            // Either the socket or the lock file marks a number as taken, even if the server that
            // left it is gone.
            if (::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
                ::access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) {
                continue;
            }
            const std::string err = directory + "/xvfb.err";
            const pid_t started = demotest::Spawn({kXvfb, ":" + std::to_string(number), "-screen",
                                                   "0", "1024x768x24", "-nolisten", "tcp"},
                                                  directory + "/xvfb.out", err);
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // The wait also ends when the child exits, so a server that cannot start is noticed
            // without spending the full ten seconds.
            const bool up = Eventually(
                [&] {
                    int status = 0;
                    return ::access(socket.c_str(), F_OK) == 0 ||
                           ::waitpid(started, &status, WNOHANG) == started;
                },
                10s);
            // The wait can succeed for two reasons; looking for the socket again tells a running
            // server from one that exited.
            if (up && ::access(socket.c_str(), F_OK) == 0) {
                pid = started;
                display = ":" + std::to_string(number);
            } else {
                ::kill(started, SIGKILL);
                ::waitpid(started, nullptr, 0);
                why = "Xvfb cannot run here: " + demotest::ReadFile(err);
            }
        }
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            // SIGTERM rather than SIGKILL gives Xvfb the chance to remove its socket and lock
            // file, which would otherwise make later runs pass over this number.
            demotest::WaitFor(pid, 10s);
        }
    }

    // Above zero once a server is running; callers test this, and `why` holds the reason when it
    // is not.
    pid_t pid = -1;
    std::string display;
    std::string why;
};

class RavlanGuiTest : public ::testing::Test {
  protected:
    // The order matters: the display must exist before the drawn copy is given its DISPLAY, and
    // both copies must be associated before the test touches them. A skip or a failed assertion
    // leaves early, with `gui` and `headless` still -1 where nothing was spawned.
    void SetUp() override {
        ASSERT_TRUE(drawn.started && scripted.started);
        screen = std::make_unique<VirtualDisplay>(drawn.directory);
        if (screen->pid <= 0) {
            GTEST_SKIP() << screen->why;
        }
        ASSERT_EQ(::access(kXdotool, X_OK), 0)
            << kXdotool << " is not installed (scripts/install-deps installs it)";
        std::vector<std::string> environment = drawn.Environment();
        environment.push_back("DISPLAY=" + screen->display);
        gui = demotest::Spawn({RAVLAN_BIN, "--gui"}, drawn.directory + "/ravlan.out",
                              drawn.directory + "/ravlan.err", environment);
        headless = demotest::Spawn({RAVLAN_BIN, "--headless"}, scripted.directory + "/ravlan.out",
                                   scripted.directory + "/ravlan.err", scripted.Environment());
        ASSERT_GT(gui, 0);
        ASSERT_GT(headless, 0);
        for (const demotest::TempComputer* computer : {&drawn, &scripted}) {
            ASSERT_TRUE(Eventually(
                [&] {
                    return Dump(*computer).dump().find("Associated with Lobby") !=
                           std::string::npos;
                },
                30s))
                << demotest::ReadFile(computer->directory + "/ravlan.err");
        }
        // `--sync` makes xdotool wait for the window to appear, and the anchors keep out windows
        // whose title merely contains the name. The first line of the answer is the window id used
        // by later calls.
        const Ran found = Xdotool({"search", "--sync", "--name", std::string("^") + kTitle + "$"});
        ASSERT_EQ(found.code, 0) << found.err;
        window = found.out.substr(0, found.out.find('\n'));
    }
    // GoogleTest calls this after a skipped or failed SetUp too, hence the check of each pid.
    // waitpid reaps the killed child.
    void TearDown() override {
        for (const pid_t pid : {gui, headless}) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    // A failed dump becomes an empty object, which polling callers treat as "not yet".
    static json Dump(const demotest::TempComputer& computer) {
        const Ran dump = computer.Ui({"dump", kTitle, "--json"});
        return dump.code == 0 ? json::parse(dump.out) : json::object();
    }
    // Each call writes to the same two files, so they are read back before returning. The code is
    // -1 when the process could not be spawned.
    Ran Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), kXdotool);
        std::vector<std::string> environment = {"DISPLAY=" + screen->display};
        const std::string out = drawn.directory + "/xdotool.out";
        const std::string err = drawn.directory + "/xdotool.err";
        Ran ran;
        const pid_t pid = demotest::Spawn(args, out, err, environment);
        ran.code = pid > 0 ? demotest::WaitFor(pid) : -1;
        ran.out = demotest::ReadFile(out);
        ran.err = demotest::ReadFile(err);
        return ran;
    }
    // A person's click at the middle of `rect` (the window's client area), below the menu bar.
    void ClickAt(const json& rect) {
        const json tree = Dump(drawn);
        const Ran geometry = Xdotool({"getwindowgeometry", "--shell", window});
        std::istringstream lines(geometry.out);
        int height = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("HEIGHT=", 0) == 0) {
                height = std::stoi(line.substr(7));
            }
        }
        // Dump rectangles are in client coordinates, while xdotool measures from the top of the X
        // window, which includes the menu bar. The difference of the heights is the bar: with
        // HEIGHT=420 and a client bottom of 400 it is 20, so a rect of [10, 30, 50, 50] is clicked
        // at x 30, y 40 + 20 = 60.
        const int menuBar = height - tree["rect"][3].get<int>();
        const int x = (rect[0].get<int>() + rect[2].get<int>()) / 2;
        const int y = (rect[1].get<int>() + rect[3].get<int>()) / 2 + menuBar;
        const Ran clicked = Xdotool(
            {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
        ASSERT_EQ(clicked.code, 0) << clicked.err;
    }
    // Keeps request, data and status of each set in trace order, so the comparison notices a
    // different order as well as different contents. Other fields of an entry are ignored.
    static json SetRequests(const demotest::TempComputer& computer) {
        const Ran trace =
            computer.Run({SIMHOST_BIN, "--dir", computer.directory, "trace", "--json"});
        json sets = json::array();
        if (trace.code != 0) {
            return sets;
        }
        const json parsed = json::parse(trace.out);
        for (const json& entry : parsed.at("entries")) {
            if (entry.value("type", "") == "set") {
                sets.push_back({entry["oid"], entry["data"], entry["status"]});
            }
        }
        return sets;
    }
    static void ClearTrace(const demotest::TempComputer& computer) {
        computer.Run({SIMHOST_BIN, "--dir", computer.directory, "trace", "--clear"});
    }

    demotest::TempComputer drawn;     // driven through its window
    demotest::TempComputer scripted;  // driven through `simhost ui`
    // Declared after the computers and so destroyed before them: Xvfb, whose output goes into the
    // drawn computer's directory, is stopped first.
    std::unique_ptr<VirtualDisplay> screen;
    pid_t gui = -1;
    pid_t headless = -1;
    std::string window;
};

TEST_F(RavlanGuiTest, APersonsClicksAndKeysAreTheAutomationsInput) {
    // The system's zero-configuration service manages the adapter on this computer, and the
    // Config page sends nothing by hand until its box is cleared: both programs let go of it.
    for (demotest::TempComputer* computer : {&drawn, &scripted}) {
        ASSERT_EQ(computer->Ui({"select", kTitle, "1000", std::to_string(kConfigTab)}).code, 0);
        ASSERT_EQ(computer->Ui({"check", kTitle, std::to_string(kZeroConfigBox), "off"}).code, 0);
        ASSERT_TRUE(Eventually(
            [&] {
                const json tree = Dump(*computer);
                const json* box = FindNode(
                    tree, [](const json& node) { return node.value("id", -1) == kZeroConfigBox; });
                // A missing "checked" counts as still checked, so the wait cannot end on an
                // incomplete answer.
                return box != nullptr && !box->value("checked", true);
            },
            10s));
    }
    // Clearing the box may itself send requests; they belong to the preparation and are dropped on
    // both sides.
    ClearTrace(drawn);
    ClearTrace(scripted);
    const json first = Dump(drawn);
    ASSERT_NE(TabControl(first), nullptr);
    const json tabs = TabControl(first)->at("tabs");
    const int tabControl = TabControl(first)->at("id").get<int>();
    // Every tab a person can choose, then back to Config.
    std::vector<int> order;
    // Starts at 1, so the first tab is not clicked. With four enabled tabs the order is 1, 2, 3
    // and then 1 again, which leaves Config in front for the typing below.
    for (std::size_t i = 1; i < tabs.size(); ++i) {
        if (tabs[i].value("enabled", false)) {
            order.push_back(static_cast<int>(i));
        }
    }
    order.push_back(kConfigTab);
    for (const int tab : order) {
        ClickAt(tabs[static_cast<std::size_t>(tab)]["rect"]);
        // The next click waits for this one to take effect, and the scripted copy follows tab by
        // tab, so both visit the pages in the same order.
        ASSERT_TRUE(Eventually(
            [&] {
                const json tree = Dump(drawn);
                return TabControl(tree) != nullptr &&
                       TabControl(tree)->at("selection") == json::array({tab});
            },
            10s))
            << "tab " << tab << " was not chosen by its click";
        const Ran clicked = scripted.Ui(
            {"click", kTitle, std::to_string(tabControl), "--item", std::to_string(tab)});
        ASSERT_EQ(clicked.code, 0) << clicked.err;
    }

    const json ssid = ShownCopy(Dump(drawn), kConfigSsid);
    ASSERT_TRUE(ssid.is_object()) << "the Config page shows no SSID box";
    ClickAt(ssid.at("rect"));
    // Keys go to whatever has the focus, so typing before the box has it would be lost or land
    // elsewhere.
    ASSERT_TRUE(Eventually(
        [&] { return ShownCopy(Dump(drawn), kConfigSsid).value("focused", false); }, 10s));
    // One BackSpace for each byte of the old text, three for "ANY". BackSpace deletes to the left,
    // so the caret must stand after the text; a leftover character would fail the wait for exactly
    // "Workshop".
    for (std::size_t i = 0; i < ssid.at("text").get<std::string>().size(); ++i) {
        ASSERT_EQ(Xdotool({"key", "--window", window, "BackSpace"}).code, 0);
    }
    ASSERT_EQ(Xdotool({"type", "--window", window, "--delay", "50", "Workshop"}).code, 0);
    // The keys are handled after xdotool has returned; pressing Apply sooner could send a
    // half-typed name.
    ASSERT_TRUE(Eventually(
        [&] { return ShownCopy(Dump(drawn), kConfigSsid).value("text", "") == "Workshop"; }, 10s))
        << ShownCopy(Dump(drawn), kConfigSsid).dump();
    ASSERT_EQ(scripted.Ui({"set-text", kTitle, std::to_string(kConfigSsid), "Workshop"}).code, 0);

    const json apply = ShownCopy(Dump(drawn), kApply);
    ASSERT_TRUE(apply.is_object());
    ClickAt(apply.at("rect"));
    ASSERT_EQ(scripted.Ui({"click", kTitle, std::to_string(kApply)}).code, 0);

    // What the adapter was told, and what the window shows, once both have settled.
    json drawnSets;
    json scriptedSets;
    EXPECT_TRUE(Eventually(
        [&] {
            drawnSets = SetRequests(drawn);
            scriptedSets = SetRequests(scripted);
            return drawnSets == scriptedSets;
        },
        15s))
        << "through the window: " << drawnSets.dump()
        << "\nthrough simhost ui: " << scriptedSets.dump();
    json drawnSeen;
    json scriptedSeen;
    EXPECT_TRUE(Eventually(
        [&] {
            // The two dumps are taken one after the other and may catch the programs at different
            // stages, so a mismatch is retried until the limit.
            drawnSeen = Seen(Dump(drawn));
            scriptedSeen = Seen(Dump(scripted));
            return drawnSeen == scriptedSeen;
        },
        15s))
        << "through the window: " << drawnSeen.dump()
        << "\nthrough simhost ui: " << scriptedSeen.dump();
}

}  // namespace
