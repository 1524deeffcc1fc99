// RavlanCE's Config page end to end, as a script drives it through `simhost ui` on the CE
// scenario: the device chosen in the selection dialog, the SSID of a network in the air typed
// with a network type that reaches it, and "Apply": the simulated adapter joins that network, and
// the Status page shows the link and the address the network hands out.
#include <gtest/gtest.h>

#include <filesystem>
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

constexpr const char* kTitle = "RavlanCE";
constexpr const char* kDevices = "Halvo Wireless Device Lists";

class RavlanCeConfigEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ravlance_e2e_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        const Ran served = Run({SIMHOST_BIN, "--dir", directory, "serve", "--detach", "--scenario",
                                RAVLANCE_CE_SCENARIO});
        ASSERT_EQ(served.code, 0) << served.err;
        program = demotest::Spawn(
            {RAVLANCE_BIN, "--headless"}, directory + "/ravlance.out", directory + "/ravlance.err",
            {"SIMHOST_DIR=" + directory, std::string("SIMHOST_BIN=") + SIMHOST_BIN});
        ASSERT_GT(program, 0);
    }
    void TearDown() override {
        if (program > 0) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        Run({SIMHOST_BIN, "--dir", directory, "stop"});
        for (int attempt = 0; attempt < 20 && std::filesystem::exists(directory); ++attempt) {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        }
    }

    Ran Run(const std::vector<std::string>& argv) {
        Ran ran;
        const pid_t pid = demotest::Spawn(argv, directory + "/cmd.out", directory + "/cmd.err");
        if (pid < 0) {
            return ran;
        }
        ran.code = demotest::WaitFor(pid);
        ran.out = demotest::ReadFile(directory + "/cmd.out");
        ran.err = demotest::ReadFile(directory + "/cmd.err");
        return ran;
    }
    // A `simhost ui` command that must succeed.
    void Ui(std::vector<std::string> args) {
        args.insert(args.begin(), {SIMHOST_BIN, "--dir", directory, "ui"});
        const Ran ran = Run(args);
        ASSERT_EQ(ran.code, 0) << args[4] << ": " << ran.err;
    }
    json Dump(const char* window) {
        const Ran dump = Run({SIMHOST_BIN, "--dir", directory, "ui", "dump", window, "--json"});
        return dump.code == 0 ? json::parse(dump.out) : json::object();
    }
    json Adapter(const std::string& name) {
        const Ran status = Run({SIMHOST_BIN, "--dir", directory, "status", "--json"});
        if (status.code == 0) {
            const json computer = json::parse(status.out);
            for (const json& adapter : computer.at("adapters")) {
                if (adapter.value("name", "") == name) {
                    return adapter;
                }
            }
        }
        return json::object();
    }
    static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testing_support::Eventually(done, limit, 100ms);
    }

    std::string directory;
    pid_t program = -1;
};

TEST_F(RavlanCeConfigEndToEndTest, AnSsidOfANetworkInTheAirAppliedIsJoined) {
    // Two adapters of the maker: the selection waits for a choice.
    ASSERT_TRUE(Eventually(
        [&] {
            const json tree = Dump(kDevices);
            const json* list = FindControl(tree, 1003);
            return list != nullptr && list->at("items").size() == 2;
        },
        30s))
        << demotest::ReadFile(directory + "/ravlance.err");
    Ui({"click", kDevices, "1003", "--item", "0"});
    ASSERT_TRUE(Eventually(
        [&] {
            const json tree = Dump(kTitle);
            return FindControl(tree, 1006) != nullptr;
        },
        20s));
    Ui({"select", kTitle, "1000", "1"});  // the "Config" tab

    // "Lab5" is on 5 GHz: the AX10 reaches it with the network type "Auto".
    Ui({"select", kTitle, "1031", "3"});
    Ui({"set-text", kTitle, "1006", "Lab5"});
    Ui({"click", kTitle, "1075"});
    json adapter;
    ASSERT_TRUE(Eventually(
        [&] {
            adapter = Adapter("AXCE1");
            return adapter.value("associated", false) && adapter.value("ssid", "") == "Lab5";
        },
        20s))
        << adapter.dump();
    const Ran box = Run({SIMHOST_BIN, "--dir", directory, "ui", "msgbox"});
    EXPECT_NE(box.code, 0) << "no message: " << box.out;
    EXPECT_EQ(Adapter("AXCE2").value("ssid", ""), "Lobby") << "the other adapter is left alone";

    // The Status page shows the link, and the address once the network has handed one out.
    Ui({"select", kTitle, "1000", "0"});
    json grid;
    const auto holds = [&](const std::function<bool(const std::string&)>& wanted) {
        for (const json& row : grid.value("items", json::array())) {
            for (const json& cell : row) {
                if (cell.is_string() && wanted(cell.get<std::string>())) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(Eventually(
        [&] {
            const json tree = Dump(kTitle);
            const json* found = FindControl(tree, 1001);
            grid = found != nullptr ? *found : json::object();
            return holds([](const std::string& cell) { return cell == "Connected with Lab5"; }) &&
                   holds([](const std::string& cell) { return cell.rfind("192.168.", 0) == 0; });
        },
        20s))
        << grid.dump();
}

}  // namespace
