// Ravlan end to end: `simhost serve` (the built-in computer: one AX10 beside the open network
// "Lobby") in a temporary directory, `ravlan --headless` started as a process, and everything
// read and done through `simhost` as a script would. Real clock, bounded polling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "process_helpers.h"
#include "testing/eventually.h"
#include "testing/ui_tree.h"

namespace {

using demotest::Ran;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Halvo Ravlan";
constexpr const char* kAdapterMac = "00:0A:1B:2C:3D:4E";
constexpr const char* kListedAdapter = "Halvo AX10 Wireless LAN Adapter #0";
constexpr int kDeviceList = 1002;
constexpr int kStatusList = 1135;

using suite_testing::FindControl;

bool Running(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

class RavlanEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(computer.started) << "simhost serve did not start in " << computer.directory;
        ravlan = StartRavlan("first");
        ASSERT_GT(ravlan, 0);
        ASSERT_TRUE(Eventually([&] { return WindowOf(ravlan); }, 30s))
            << "Ravlan's window never appeared: " << Errors("first");
    }
    void TearDown() override {
        if (ravlan > 0) {
            ::kill(ravlan, SIGKILL);
            ::waitpid(ravlan, nullptr, 0);
        }
    }

    pid_t StartRavlan(const std::string& name) {
        return demotest::Spawn({RAVLAN_BIN, "--headless"}, computer.directory + "/" + name + ".out",
                               computer.directory + "/" + name + ".err", computer.Environment());
    }
    std::string Errors(const std::string& name) {
        return demotest::ReadFile(computer.directory + "/" + name + ".err");
    }
    // Whether a top-level window titled "Halvo Ravlan" belongs to `pid`.
    bool WindowOf(pid_t pid) {
        const Ran windows = computer.Ui({"windows", "--json"});
        if (windows.code != 0) {
            return false;
        }
        for (const json& entry : json::parse(windows.out)) {
            if (entry["title"] == kTitle && entry["process"].get<pid_t>() == pid) {
                return true;
            }
        }
        return false;
    }
    // Polls `done` on the real clock until it holds or `limit` passes; each poll asks another
    // process, so a tenth of a second apart.
    static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testing_support::Eventually(done, limit, 100ms);
    }
    json Dump() {
        const Ran dump = computer.Ui({"dump", kTitle, "--json"});
        return dump.code == 0 ? json::parse(dump.out) : json::object();
    }
    // The Status page's rows as label -> value (its list: an empty column, the label, the value).
    std::map<std::string, std::string> StatusRows() {
        std::map<std::string, std::string> rows;
        const json tree = Dump();
        if (const json* list = FindControl(tree, kStatusList)) {
            for (const json& row : list->at("items")) {
                if (row.size() >= 3) {
                    rows[row[1].get<std::string>()] = row[2].get<std::string>();
                }
            }
        }
        return rows;
    }
    Ran Simhost(std::vector<std::string> args) {
        args.insert(args.begin(), {SIMHOST_BIN, "--dir", computer.directory});
        return computer.Run(args);
    }
    // Serves the built-in computer again with `change` made to its scenario, before the utility
    // starts (a derived fixture's SetUp, then this one's).
    void ServeChanged(const std::function<void(json&)>& change) {
        const Ran shown = Simhost({"scenario", "show"});
        ASSERT_EQ(shown.code, 0) << shown.err;
        json scenario = json::parse(shown.out);
        change(scenario);
        const std::string file = computer.directory + "/changed.json";
        std::ofstream(file) << scenario.dump();
        ASSERT_EQ(Simhost({"stop"}).code, 0);
        const Ran served = Simhost({"serve", "--detach", "--scenario", file});
        ASSERT_EQ(served.code, 0) << served.err;
    }
    // The utility closed itself: its process ended (code 0) and its window went with it.
    void ExpectClosedItself(const char* after) {
        const pid_t closed = ravlan;
        const int code = demotest::WaitFor(closed, 20s);
        ravlan = -1;
        EXPECT_EQ(code, 0) << "after " << after << ": " << Errors("first");
        EXPECT_FALSE(WindowOf(closed));
    }

    demotest::TempComputer computer;
    pid_t ravlan = -1;
};

TEST_F(RavlanEndToEndTest, TheAdapterIsListedAndItsLinkShownOnTheStatusPage) {
    json devices;
    ASSERT_TRUE(Eventually(
        [&] {
            const json tree = Dump();
            const json* list = FindControl(tree, kDeviceList);
            devices = list != nullptr ? list->at("items") : json();
            return devices == json::array({json::array({kListedAdapter})});
        },
        20s))
        << devices.dump();

    std::map<std::string, std::string> rows;
    // Association, a poll cycle and the page's one-second timer: a few seconds at most.
    ASSERT_TRUE(Eventually(
        [&] {
            rows = StatusRows();
            return rows["State"] == "Associated with Lobby" && !rows["Device ID"].empty();
        },
        20s))
        << "State \"" << rows["State"] << "\"";
    const std::map<std::string, std::string> expected = {
        {"SSID", "Lobby"},
        {"Channel", "6"},
        {"Maximum Link Speed", "54 Mbps"},
        {"Encryption Mode", "WEP Disabled"},
        {"Authentication Mode", "Open Mode"},
        {"RX Antenna Selection", "Diversity"},
        {"Tx Antenna Selection", "Diversity"},
        {"Local MAC Address", kAdapterMac},
    };
    for (const auto& [label, value] : expected) {
        EXPECT_EQ(rows[label], value) << label;
    }
    const std::string id = rows["Device ID"];
    EXPECT_TRUE(id.size() == 4 && id.find_first_not_of("0123456789ABCDEF") == std::string::npos)
        << id;
    EXPECT_EQ(rows.size(), 17u);
}

// The status-bar item of the menu's "&View" popup, as `ui menu --json` lists it.
const json* StatusBarItem(const json& menu) {
    for (const json& popup : menu) {
        if (popup.value("text", "") == "&View") {
            for (const json& item : popup.at("items")) {
                if (item.value("text", "") == "&Status Bar") {
                    return &item;
                }
            }
        }
    }
    return nullptr;
}

TEST_F(RavlanEndToEndTest, TheMenuIsReadAndItsCommandsChosen) {
    const Ran listed = computer.Ui({"menu", kTitle, "--json"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const json menu = json::parse(listed.out).at("menu");
    std::vector<std::string> bar;
    for (const json& item : menu) {
        bar.push_back(item.value("text", ""));
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"&Profile", "&View", "&Option", "&Help"}));
    const json* statusBar = StatusBarItem(menu);
    ASSERT_NE(statusBar, nullptr) << menu.dump();
    EXPECT_TRUE(statusBar->at("checked").get<bool>());
    const std::string command = std::to_string(statusBar->at("id").get<unsigned>());

    const Ran chosen = computer.Ui({"menu", kTitle, command});
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    const Ran again = computer.Ui({"menu", kTitle, "--json"});
    ASSERT_EQ(again.code, 0) << again.err;
    const json menuAfter = json::parse(again.out).at("menu");
    const json* hidden = StatusBarItem(menuAfter);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->at("checked").get<bool>()) << "the status bar is hidden now";
    EXPECT_EQ(Dump().at("menu").size(), 4u);

    const Ran missing = computer.Ui({"menu", kTitle, "1"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("the menu has no command 1"), std::string::npos) << missing.err;
    EXPECT_EQ(computer.Ui({"menu", kTitle, "View"}).code, 2);
}

// The utility's message boxes carry its title, and the newest window is found first: the second
// start must still find the main window. The box here: the zero-configuration service is not
// running, so the query at the adapter's binding fails (1722).
TEST_F(RavlanEndToEndTest, ASecondStartFindsTheMainWindowBehindItsMessageBox) {
    ::kill(ravlan, SIGKILL);
    ::waitpid(ravlan, nullptr, 0);
    ASSERT_EQ(Simhost({"stop"}).code, 0);
    // A fresh registry: the stopped computer's says the service starts.
    for (const char* file : {"/registry.db", "/registry.db-wal", "/registry.db-shm"}) {
        std::filesystem::remove(computer.directory + file);
    }
    const std::string scenario = computer.directory + "/no-wzc.json";
    std::ofstream(scenario) << R"({"os": {"name": "xp", "servicePack": 2},
        "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E"}],
        "services": [{"name": "Ferrox5", "type": "kernel", "start": "auto", "running": true},
                     {"name": "WZC", "type": "win32", "start": "auto", "running": false}]})";
    const Ran served = Simhost({"serve", "--detach", "--scenario", scenario});
    ASSERT_EQ(served.code, 0) << served.err;
    ravlan = StartRavlan("first");
    const auto titled = [&] {
        const Ran windows = computer.Ui({"windows", "--json"});
        int count = 0;
        for (const json& entry : windows.code == 0 ? json::parse(windows.out) : json::array()) {
            count += entry["title"] == kTitle && entry["process"].get<pid_t>() == ravlan ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(Eventually([&] { return titled() == 2; }, 30s))
        << "no error box beside the main window: " << Errors("first");

    const pid_t second = StartRavlan("second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(demotest::WaitFor(second, 20s), 0) << Errors("second");
    EXPECT_TRUE(Running(ravlan)) << Errors("first");
}

// How the computer under a running utility goes, and how the utility ends with it: a stop is a
// shutdown (the end of the session, then the program's end, exit code 0), a killed simhost a
// death (a message and a failure). Either way nothing starts a computer again behind its back.
struct Ending {
    const char* name;
    bool killed;
    int code;
    const char* said;
};
void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class RavlanEndsWithItsComputerTest : public RavlanEndToEndTest,
                                      public ::testing::WithParamInterface<Ending> {};

TEST_P(RavlanEndsWithItsComputerTest, AndNoComputerStartsAgain) {
    // Polling: the adapter's slot is open and its poll thread running.
    ASSERT_TRUE(Eventually([&] { return !StatusRows()["Device ID"].empty(); }, 20s));
    if (GetParam().killed) {
        const pid_t simhost = std::stoi(demotest::ReadFile(computer.directory + "/simhost.pid"));
        ASSERT_EQ(::kill(simhost, SIGKILL), 0);
    } else {
        const Ran stopped = Simhost({"stop"});
        ASSERT_EQ(stopped.code, 0) << stopped.err;
    }
    const pid_t ended = ravlan;
    ravlan = -1;
    EXPECT_EQ(demotest::WaitFor(ended, 10s), GetParam().code) << Errors("first");
    EXPECT_NE(Errors("first").find(GetParam().said), std::string::npos) << Errors("first");
    std::this_thread::sleep_for(1s);
    EXPECT_NE(Simhost({"status"}).code, 0) << "a computer was started again";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RavlanEndsWithItsComputerTest,
    ::testing::Values(Ending{"Stop", false, 0, "shut down"},
                      Ending{"Kill", true, 1, "is gone (simhost closed the connection)"}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(RavlanEndToEndTest, ASecondStartEndsAndTheFirstStays) {
    const pid_t second = StartRavlan("second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(demotest::WaitFor(second, 30s), 0) << Errors("second");
    EXPECT_TRUE(Running(ravlan)) << Errors("first");
    EXPECT_TRUE(WindowOf(ravlan));
    EXPECT_FALSE(WindowOf(second));
}

// What outside the utility makes it close itself, with nobody at its window.
struct Closer {
    const char* name;
    std::vector<std::string> command;
};
void PrintTo(const Closer& closer, std::ostream* out) {
    *out << closer.name;
}

class RavlanClosesItselfTest : public RavlanEndToEndTest,
                               public ::testing::WithParamInterface<Closer> {};

TEST_P(RavlanClosesItselfTest, AndItsProcessEnds) {
    // The adapter's slot is open first: the close of the last adapter is a plug-monitor pass
    // that finds an open slot without its adapter.
    ASSERT_TRUE(Eventually([&] { return !StatusRows()["Device ID"].empty(); }, 20s));
    const Ran ran = Simhost(GetParam().command);
    ASSERT_EQ(ran.code, 0) << ran.err;
    ExpectClosedItself(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Closers, RavlanClosesItselfTest,
    ::testing::Values(Closer{"UnplugOfTheOnlyAdapter", {"unplug", kAdapterMac}},
                      Closer{"PowerResume", {"power", "resume"}}),
    [](const ::testing::TestParamInfo<Closer>& info) { return std::string(info.param.name); });

// The pages fed by the simulated air: the site survey's list after a scan, the Signal page's
// bar and chart following a signal the control interface moves, and the Statistic page's
// counters growing with the generated traffic.
constexpr int kSurveyGrid = 1138;
constexpr int kRescan = 1018;
constexpr int kStrengthBar = 1044;
constexpr int kStrengthChart = 1042;
constexpr int kReceiveList = 1137;

// The default computer with fifty more networks in its air, restarted before the utility
// starts: the adapter scans once at its start, so the survey's first list holds them all.
class RavlanCrowdedAirTest : public RavlanEndToEndTest {
  protected:
    void SetUp() override {
        ServeChanged([](json& scenario) {
            for (int number = 1; number <= 50; ++number) {
                char bssid[18];
                std::snprintf(bssid, sizeof bssid, "02:50:00:00:00:%02X", number);
                scenario["networks"].push_back({{"ssid", "Net" + std::to_string(number)},
                                                {"bssid", bssid},
                                                {"channel", 1 + number % 11},
                                                {"rssi", -60}});
            }
        });
        RavlanEndToEndTest::SetUp();
    }
};

TEST_F(RavlanCrowdedAirTest, FiftyNetworksInTheAirFillTheSurveysFortyOneRows) {
    json rows;
    ASSERT_TRUE(Eventually(
        [&] {
            const json tree = Dump();
            const json* grid = FindControl(tree, kSurveyGrid);
            rows = grid != nullptr ? grid->at("items") : json();
            return rows.size() == 42 && rows[41][1] != "";
        },
        30s))
        << rows.dump();
    int networks = 0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        networks += rows[row][1].get<std::string>().empty() ? 0 : 1;
    }
    EXPECT_EQ(networks, 41);
}

TEST_F(RavlanEndToEndTest, TheSignalBarAndChartFollowTheSignalOfTheNetwork) {
    const auto strength = [&] {
        const json tree = Dump();
        const json* bar = FindControl(tree, kStrengthBar);
        return bar != nullptr && bar->contains("position") ? bar->at("position").get<int>() : -1;
    };
    ASSERT_EQ(Simhost({"signal", kAdapterMac, "-30"}).code, 0);
    // -30 dBm and a drift of 2 dBm at most: 78 to 82.
    ASSERT_TRUE(Eventually([&] { return strength() >= 78 && strength() <= 82; }, 20s))
        << strength();
    ASSERT_EQ(Simhost({"signal", kAdapterMac, "-85"}).code, 0);
    ASSERT_TRUE(Eventually([&] { return strength() >= 23 && strength() <= 27; }, 20s))
        << strength();
    const json tree = Dump();
    const json* chart = FindControl(tree, kStrengthChart);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->contains("samples"));
    const json& samples = chart->at("samples");
    EXPECT_GT(samples.size(), 2U);
    bool high = false;
    for (const json& sample : samples) {
        high = high || sample.get<double>() >= 78;
    }
    EXPECT_TRUE(high) << samples.dump();
}

TEST_F(RavlanEndToEndTest, TrafficInTheAirMakesTheStatisticCountersGrow) {
    const auto received = [&] {
        const json tree = Dump();
        const json* list = FindControl(tree, kReceiveList);
        return list != nullptr ? std::stoll(list->at("items")[0][2].get<std::string>()) : -1LL;
    };
    long long first = 0;
    ASSERT_TRUE(Eventually([&] { return (first = received()) > 0; }, 20s));
    ASSERT_TRUE(Eventually([&] { return received() > first; }, 20s)) << first;
}

// How the utility looks to a script: the colours its pages and the About box choose
// (WM_CTLCOLOR), the radio switch's tooltip, and the About box's link opened through the
// simulated shell, which refuses here with "access denied" (the scenario's `shell.openResult`),
// so its warning is seen end to end.
class RavlanLookTest : public RavlanEndToEndTest {
  protected:
    static constexpr const char* kAbout = "About Ravlan";
    static constexpr int kLink = 1039;

    void SetUp() override {
        ServeChanged([](json& scenario) { scenario["shell"] = {{"openResult", 5}}; });
        RavlanEndToEndTest::SetUp();
    }
    // A field of control `id` in `window`'s dump, "" when either is not there.
    std::string Field(const char* window, int id, const char* name) {
        const Ran dump = computer.Ui({"dump", window, "--json"});
        if (dump.code != 0) {
            return {};
        }
        const json tree = json::parse(dump.out);
        const json* control = FindControl(tree, id);
        return control != nullptr ? control->value(name, "") : "";
    }
    void Ui(std::vector<std::string> args) {
        const Ran ran = computer.Ui(args);
        ASSERT_EQ(ran.code, 0) << args[0] << ": " << ran.err;
    }
};

TEST_F(RavlanLookTest, TheAboutBoxsLinkIsBlueAndTheShellsRefusalIsShown) {
    Ui({"menu", kTitle, "57664"});  // "&About Ravlan..."
    ASSERT_TRUE(Eventually([&] { return Field(kAbout, kLink, "textColor") == "#0000ee"; }, 10s));
    Ui({"click", kAbout, std::to_string(kLink)});
    json box;
    ASSERT_TRUE(Eventually(
        [&] {
            const Ran read = computer.Ui({"msgbox", "--json"});
            box = read.code == 0 ? json::parse(read.out) : json::object();
            return box.contains("text");
        },
        10s));
    EXPECT_EQ(box["caption"], kTitle);
    EXPECT_EQ(box["text"],
              "Unable to open hyperlink:\n\nThe operating system denied\naccess to the specified "
              "file.");
    Ui({"msgbox", "--answer", "OK"});
    EXPECT_EQ(Field(kAbout, kLink, "textColor"), "#0000ee") << "not visited: the open failed";
}

TEST_F(RavlanLookTest, TheSignalTextsAreGreenOnBlackAndTheRadioSwitchHasItsTip) {
    Ui({"select", kTitle, "1000", "1"});  // "Config"
    EXPECT_TRUE(
        Eventually([&] { return Field(kTitle, 1082, "tooltip") == "Turn ON/OF Radio"; }, 10s));
    Ui({"select", kTitle, "1000", "4"});  // "Signal"
    for (const int id : {1047, 1048}) {
        EXPECT_TRUE(Eventually([&] { return Field(kTitle, id, "textColor") == "#00ff00"; }, 10s))
            << id;
        EXPECT_EQ(Field(kTitle, id, "backColor"), "#000000") << id;
    }
}

}  // namespace
