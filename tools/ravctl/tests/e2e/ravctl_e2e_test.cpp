// ravctl end to end: simhost serves a computer in a temporary directory, the real ravctl applies
// a profile stored in that computer's registry, and `simhost status --json` shows the adapter on
// the profile's network while `ravctl status --json` says the same.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "profile_list.h"
#include "profile_record.h"
#include "registry/registry.h"
#include "spawn_program.h"
#include "testing/eventually.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Ran {
    int code = -1;
    std::string output;  // stdout and stderr
};

class RavctlEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravctl-e2e-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // ravctl reaches this computer, and never starts one of its own elsewhere.
        ::setenv("SIMHOST_DIR", dir.c_str(), 1);
        ::setenv("SIMHOST_BIN", SIMHOST_BIN, 1);
    }
    void TearDown() override {
        RegistrySetDatabasePath(nullptr);
        if (serving) {
            Run({SIMHOST_BIN, "--dir", dir, "stop"});
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Another process: no clock to advance, so a bounded wait on the real one.
    Ran Run(std::vector<std::string> args) {
        const std::string output = dir + "/run.out";
        Ran ran;
        const pid_t pid = SpawnProgram(std::move(args), output);
        if (pid > 0) {
            const auto end = std::chrono::steady_clock::now() + 60s;
            int status = 0;
            while (::waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(20ms);
            }
            ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ran.output = ReadTextFile(output);
        return ran;
    }

    json AdapterReport() {
        const Ran status = Run({SIMHOST_BIN, "--dir", dir, "status", "--json"});
        return status.code == 0 ? json::parse(status.output)["adapters"][0] : json();
    }

    std::string dir;
    bool serving = false;
};

TEST_F(RavctlEndToEnd, ApplyProfileJoinsItsNetworkAsSimhostStatusShows) {
    const std::string scenario = dir + "/scenario-in.json";
    std::ofstream(scenario) << R"({"os": {"name": "xp", "servicePack": 2},
        "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E", "zeroConfig": false}],
        "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -50},
                     {"ssid": "Office", "bssid": "02:10:00:00:00:02", "channel": 1, "rssi": -70}]})";
    const Ran serve = Run({SIMHOST_BIN, "--dir", dir, "serve", "--scenario", scenario, "--detach"});
    ASSERT_EQ(serve.code, 0) << serve.output;
    serving = true;
    ASSERT_TRUE(testing_support::Eventually(
        [&] { return AdapterReport().value("ssid", "") == "Lobby"; }, 30s));

    // The profile as Ravlan stored it, in the computer's own registry file.
    ASSERT_EQ(RegistrySetDatabasePath((dir + "/registry.db").c_str()), 0);
    DesiredSettings work;
    work.desiredSsid = NDIS_802_11_SSID{6, {'O', 'f', 'f', 'i', 'c', 'e'}};
    ASSERT_GE(StoreProfileByName(MakeProfileRecord("Work", work)), 0);

    const Ran missing = Run({RAVCTL_BIN, "apply-profile", "Home"});
    EXPECT_EQ(missing.code, 4);
    EXPECT_EQ(missing.output, "ravctl: no profile \"Home\" (see `ravctl profiles`)\n");

    const Ran apply = Run({RAVCTL_BIN, "apply-profile", "Work"});
    ASSERT_EQ(apply.code, 0) << apply.output;
    ASSERT_TRUE(testing_support::Eventually(
        [&] {
            const json adapter = AdapterReport();
            return adapter.value("ssid", "") == "Office" && adapter.value("associated", false);
        },
        30s));
    const Ran status = Run({RAVCTL_BIN, "status", "--json"});
    ASSERT_EQ(status.code, 0) << status.output;
    EXPECT_EQ(json::parse(status.output)["rows"][0]["value"], "Associated with Office");
}

}  // namespace
