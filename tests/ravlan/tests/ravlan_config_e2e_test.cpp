// Ravlan's Config page end to end, as a script drives it through `simhost ui`: the
// zero-configuration service let go of the adapter, the keys of the WEP-protected network
// "Office" entered in the WEP key dialog, its SSID typed and applied; the simulated adapter then
// joins it, and the Status page and `simhost status` say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>

#include "process_helpers.h"
#include "testing/eventually.h"
#include "testing/ui_tree.h"

namespace {

using demotest::Ran;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Halvo Ravlan";
constexpr const char* kWepTitle = "WEP Key Setting";

using suite_testing::FindControl;

class RavlanConfigEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(computer.started) << computer.directory;
        ravlan = demotest::Spawn({RAVLAN_BIN, "--headless"}, computer.directory + "/ravlan.out",
                                 computer.directory + "/ravlan.err", computer.Environment());
        ASSERT_GT(ravlan, 0);
        ASSERT_TRUE(Eventually([&] { return StatusRow("State") == "Associated with Lobby"; }, 30s))
            << demotest::ReadFile(computer.directory + "/ravlan.err");
    }
    void TearDown() override {
        if (ravlan > 0) {
            ::kill(ravlan, SIGKILL);
            ::waitpid(ravlan, nullptr, 0);
        }
    }
    static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testing_support::Eventually(done, limit, 100ms);
    }
    json Dump(const char* window) {
        const Ran dump = computer.Ui({"dump", window, "--json"});
        return dump.code == 0 ? json::parse(dump.out) : json::object();
    }
    std::string StatusRow(const std::string& label) {
        const json tree = Dump(kTitle);
        if (const json* list = FindControl(tree, 1135)) {
            for (const json& row : list->at("items")) {
                if (row.size() >= 3 && row[1] == label) {
                    return row[2];
                }
            }
        }
        return {};
    }
    bool Enabled(const char* window, int id) {
        const json tree = Dump(window);
        const json* control = FindControl(tree, id);
        return control != nullptr && control->value("enabled", false);
    }
    // A `simhost ui` command that must succeed.
    void Ui(std::vector<std::string> args) {
        const Ran ran = computer.Ui(args);
        ASSERT_EQ(ran.code, 0) << args[0] << " " << args[2] << ": " << ran.err;
    }
    json AdapterStatus() {
        const Ran status =
            computer.Run({SIMHOST_BIN, "--dir", computer.directory, "status", "--json"});
        return status.code == 0 ? json::parse(status.out).at("adapters").at(0) : json::object();
    }

    demotest::TempComputer computer;
    pid_t ravlan = -1;
};

TEST_F(RavlanConfigEndToEndTest, KeysAndAnSsidAppliedJoinTheProtectedNetwork) {
    Ui({"select", kTitle, "1000", "1"});  // the "Config" tab
    // The zero-configuration service is in charge of the adapter: nothing can be sent by hand
    // until its box is cleared.
    ASSERT_TRUE(Eventually([&] { return !Enabled(kTitle, 1); }, 10s));
    Ui({"check", kTitle, "1134", "off"});
    ASSERT_TRUE(Eventually([&] { return Enabled(kTitle, 1) && Enabled(kTitle, 99); }, 10s));

    Ui({"click", kTitle, "99"});
    ASSERT_TRUE(Eventually([&] { return FindControl(Dump(kWepTitle), 1019) != nullptr; }, 10s));
    Ui({"select", kWepTitle, "1019", "1"});  // "WEP"
    Ui({"select", kWepTitle, "1020", "1"});  // "Shared"
    Ui({"check", kWepTitle, "1022", "on"});
    Ui({"set-text", kWepTitle, "1026", "0A1B2C3D4E"});
    // The key edit shows its mask character, never the key.
    const json dialog = Dump(kWepTitle);
    ASSERT_NE(FindControl(dialog, 1026), nullptr);
    EXPECT_EQ(dialog.dump().find("0A1B2C3D4E"), std::string::npos) << dialog.dump();
    Ui({"click", kWepTitle, "1"});
    ASSERT_TRUE(Eventually([&] { return FindControl(Dump(kWepTitle), 1019) == nullptr; }, 10s));

    Ui({"set-text", kTitle, "1003", "Office"});
    Ui({"click", kTitle, "1"});  // Apply: the SSID edit loses the focus first
    json adapter;
    ASSERT_TRUE(Eventually(
        [&] {
            adapter = AdapterStatus();
            return adapter.value("associated", false) && adapter.value("ssid", "") == "Office";
        },
        20s))
        << adapter.dump();
    EXPECT_TRUE(Eventually([&] { return StatusRow("State") == "Associated with Office"; }, 20s))
        << StatusRow("State");
    EXPECT_EQ(demotest::ReadFile(computer.directory + "/ravlan.out").find("0A1B2C3D4E"),
              std::string::npos);
    // The key reached the adapter (it joined Office), but its bytes never reach the trace: the
    // add-key request shows its header (KeyLength 5) and a mark for each key byte. (The
    // adapter's MAC address, 00:0A:1B:2C:3D:4E, happens to hold the same digits.)
    const Ran trace = computer.Run({SIMHOST_BIN, "--dir", computer.directory, "trace", "--json"});
    ASSERT_EQ(trace.code, 0) << trace.err;
    std::string lower = trace.out;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(lower.find("050000000a1b2c3d4e"), std::string::npos);
    EXPECT_NE(lower.find("050000002a2a2a2a2a\""), std::string::npos) << "the key was added";
}

// "Join Network" on the Site Survey tab: the Config page applies the joined network's settings
// at once, and the adapter leaves Lobby for it.
TEST_F(RavlanConfigEndToEndTest, JoiningAnOpenNetworkOnTheSiteSurveyAssociatesTheAdapter) {
    Ui({"select", kTitle, "1000", "1"});  // the "Config" tab: let the adapter go to the utility
    ASSERT_TRUE(Eventually([&] { return !Enabled(kTitle, 1); }, 10s));
    Ui({"check", kTitle, "1134", "off"});
    ASSERT_TRUE(Eventually([&] { return Enabled(kTitle, 1); }, 10s));

    Ui({"select", kTitle, "1000", "2"});  // "Site Survey"
    constexpr int kGrid = 1138;
    int row = -1;
    ASSERT_TRUE(Eventually(
        [&] {
            const json tree = Dump(kTitle);
            const json* grid = FindControl(tree, kGrid);
            if (grid == nullptr || !grid->contains("items")) {
                return false;
            }
            const json& rows = grid->at("items");
            for (size_t i = 1; i < rows.size(); ++i) {
                if (rows[i].dump().find("Lab5") != std::string::npos) {
                    row = static_cast<int>(i);
                    return Enabled(kTitle, 1);
                }
            }
            return false;
        },
        20s))
        << Dump(kTitle).dump();
    Ui({"select", kTitle, std::to_string(kGrid), std::to_string(row)});
    Ui({"click", kTitle, "1"});  // "Join Network"
    json adapter;
    EXPECT_TRUE(Eventually(
        [&] {
            adapter = AdapterStatus();
            return adapter.value("associated", false) && adapter.value("ssid", "") == "Lab5";
        },
        20s))
        << adapter.dump();
}

}  // namespace
