// RavlanCE's Site Survey page end to end, as a script drives it through `simhost ui`: on the CE
// device (simhost/scenario/ce.json with a hidden network added), the first adapter chosen, the
// networks in the grid after the page's read, "Join Network" disassociating the adapter, and
// "Add New..." with its masked key, its refusal of a key with a space and its acceptance.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "process_helpers.h"
#include "testing/eventually.h"
#include "testing/ui_tree.h"

namespace {

using demotest::Ran;
using nlohmann::json;
using namespace std::chrono_literals;
using suite_testing::FindControl;

// Serves a CE scenario with one more network on a temporary computer, starts the program headless
// there, picks the first adapter and opens the survey page before each test. Both tests then call
// Rows, which waits until the page has finished reading and its buttons work again. One test
// checks the grid and looks for the effect of a join in the adapter's request trace; the other
// goes through the dialog for a new network and its message box.
constexpr const char* kTitle = "RavlanCE";
constexpr const char* kDevices = "Halvo Wireless Device Lists";
constexpr const char* kAddNew = "Add New...";
constexpr int kGrid = 1034;

class RavlanCeSurveyEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(computer.started) << computer.directory;
        // The temporary computer starts as a desktop; it is served again as the CE device.
        ASSERT_EQ(computer.Run({SIMHOST_BIN, "--dir", computer.directory, "stop"}).code, 0);
        std::ifstream file(RAVLANCE_CE_SCENARIO);
        json scenario = json::parse(file);
        // Goes into a copy of the scenario, leaving the shared file as it is; the grid test looks
        // for a "[No SSID]" row.
        scenario["networks"].push_back(
            {{"ssid", ""}, {"bssid", "02:30:00:00:00:09"}, {"channel", 3}});
        const std::string path = computer.directory + "/ce-survey.json";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before `serve` reads it.
        std::ofstream(path) << scenario.dump();
        const Ran serve = computer.Run(
            {SIMHOST_BIN, "--dir", computer.directory, "serve", "--detach", "--scenario", path});
        ASSERT_EQ(serve.code, 0) << serve.err;
        program =
            demotest::Spawn({RAVLANCE_BIN, "--headless"}, computer.directory + "/ravlance.out",
                            computer.directory + "/ravlance.err", computer.Environment());
        ASSERT_GT(program, 0);
        // Two adapters of the maker: the list waits for a choice.
        ASSERT_TRUE(Eventually(
            [&] {
                const json tree = Dump(kDevices);
                const json* list = FindControl(tree, 1003);
                return list != nullptr && list->value("items", json::array()).size() == 2;
            },
            20s))
            << demotest::ReadFile(computer.directory + "/ravlance.err");
        // The first item has to be AXCE1, because the join test reads the trace of that adapter.
        Ui({"click", kDevices, "1003", "--item", "0"});
        Ui({"select", kTitle, "1000", "2"});  // "Site Survey"
    }
    void TearDown() override {
        if (program > 0) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
    }
    static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testing_support::Eventually(done, limit, 100ms);
    }
    json Dump(const char* window) {
        const Ran dump = computer.Ui({"dump", window, "--json"});
        return dump.code == 0 ? json::parse(dump.out) : json::object();
    }
    // Needs at least two arguments, since the failure message prints both. A failed assertion
    // leaves this helper but not the calling test, which carries on and is reported as failed.
    void Ui(std::vector<std::string> args) {
        const Ran ran = computer.Ui(args);
        ASSERT_EQ(ran.code, 0) << args[0] << " " << args[1] << ": " << ran.err;
    }
    // The grid's rows once the page has read a list and given its buttons back.
    json Rows() {
        json rows;
        Eventually(
            [&] {
                const json tree = Dump(kTitle);
                const json* grid = FindControl(tree, kGrid);
                const json* join = FindControl(tree, 1);
                if (grid == nullptr || join == nullptr || !join->value("enabled", false)) {
                    return false;
                }
                rows = grid->at("items");
                return rows.size() > 1 && rows[1][1] != "";
            },
            20s);
        return rows;
    }
    // Row 0 is the heading, so a found row is at least 1 and callers test for above 0. The index
    // counts the heading too and is passed unchanged as the `--item` of a click.
    static int RowOf(const json& rows, const std::string& ssid) {
        for (size_t row = 1; row < rows.size(); ++row) {
            if (rows[row][1] == ssid) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }
    // In trace order and from the start of the trace, which is not cleared here; a caller that
    // wants new requests must remember the earlier count.
    std::vector<std::string> SetsToAxce1() {
        std::vector<std::string> oids;
        const Ran trace = computer.Run(
            {SIMHOST_BIN, "--dir", computer.directory, "trace", "--adapter", "AXCE1", "--json"});
        if (trace.code == 0) {
            const json parsed = json::parse(trace.out);
            for (const json& entry : parsed.at("entries")) {
                if (entry.at("type") == "set") {
                    oids.push_back(entry.at("oid"));
                }
            }
        }
        return oids;
    }

    demotest::TempComputer computer;
    pid_t program = -1;
};

TEST_F(RavlanCeSurveyEndToEndTest, TheGridListsTheNetworksAndJoinDisassociates) {
    const json rows = Rows();
    // The heading and fifteen networks, the added one included.
    ASSERT_EQ(rows.size(), 16u);
    const int lobby = RowOf(rows, "Lobby");
    ASSERT_GT(lobby, 0) << rows.dump();
    EXPECT_EQ(rows[static_cast<size_t>(lobby)][2], "02-10-00-00-00-01");
    EXPECT_EQ(rows[static_cast<size_t>(RowOf(rows, "Office"))][5], "YES");
    EXPECT_GT(RowOf(rows, "[No SSID]"), 0) << rows.dump();

    // Requests sent while starting and scanning are already in the trace. If there were 4, the
    // loop below starts at index 4 and cannot mistake an old disassociation for the one Join
    // causes.
    const size_t before = SetsToAxce1().size();
    Ui({"click", kTitle, std::to_string(kGrid), "--item", std::to_string(lobby)});
    Ui({"click", kTitle, "1"});
    EXPECT_TRUE(Eventually(
        [&] {
            const std::vector<std::string> sets = SetsToAxce1();
            for (size_t i = before; i < sets.size(); ++i) {
                if (sets[i] == "0x0D010115") {  // OID_802_11_DISASSOCIATE
                    return true;
                }
            }
            return false;
        },
        10s));
}

TEST_F(RavlanCeSurveyEndToEndTest, AddNewMasksTheKeyAndRefusesOneWithASpace) {
    // The rows are not needed, but the wait is: the page must have given its buttons back before
    // "Add New..." is clicked.
    Rows();
    Ui({"click", kTitle, "1038"});
    // The name box stands for the dialog: found means open, and not found, at the end of the test,
    // means closed.
    ASSERT_TRUE(Eventually([&] { return FindControl(Dump(kAddNew), 1039) != nullptr; }, 10s));
    Ui({"set-text", kAddNew, "1039", "Cafe"});
    Ui({"select", kAddNew, "1041", "0"});  // "WEP"
    // Thirteen characters with the space, as many as in the key accepted below, so the length
    // cannot be the reason for the refusal.
    Ui({"set-text", kAddNew, "1042", "abcdef ghijkl"});
    // The whole dump is searched, so the key must not show through in any control's text.
    EXPECT_EQ(Dump(kAddNew).dump().find("ghijkl"), std::string::npos);
    Ui({"click", kAddNew, "1"});
    // Answering also dismisses the message, which returns the script to the dialog for a second
    // try.
    const Ran box = computer.Ui({"msgbox", "--answer", "OK", "--json"});
    ASSERT_EQ(box.code, 0) << box.err;
    const json answered = json::parse(box.out);
    EXPECT_EQ(answered.value("caption", ""), "WEP Key Error");
    EXPECT_EQ(answered.value("text", ""), "WEP key is Invaild!");

    // Just the key is replaced; the name and the WEP choice must have survived the refusal for the
    // dialog to accept and close.
    Ui({"set-text", kAddNew, "1042", "abcdefghijklm"});
    Ui({"click", kAddNew, "1"});
    EXPECT_TRUE(Eventually([&] { return FindControl(Dump(kAddNew), 1039) == nullptr; }, 10s));
}

}  // namespace
