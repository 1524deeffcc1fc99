// Skylet end to end: a computer of its own whose Run key holds Skylet's entry, so the log-on
// starts `skylet` beside `simhost serve`; the icon listed and clicked through `simhost ui tray`,
// the popup chosen through `simhost ui menu`, and auto-connect bringing a replugged adapter back
// onto its default profile's network without Ravlan. Real clock, bounded polling.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "process_helpers.h"
#include "profile_record.h"
#include "profile_store.h"
#include "registry/registry.h"
#include "testing/eventually.h"

namespace {

using demotest::Ran;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kMac = "00:0A:1B:2C:3D:4E";

// XP with a clock ticking every millisecond (a monitor pass of about 200 ms), one AX10, the
// open "Lobby" and the WEP-protected "Office".
std::string Scenario(const std::string& extra) {
    return R"({"os": {"name": "xp", "servicePack": 2, "timeIncrement": 10000},
      "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E", "zeroConfig": false,
                    "deviceName": "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}"}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6},
                   {"ssid": "Office", "bssid": "02:10:00:00:00:02", "channel": 11,
                    "wepKey": "0a1b2c3d4e", "authentication": "shared"}])" +
           extra + "}";
}
constexpr const char* kSkyletRuns = R"(, "run": [{"name": "Skylet", "command": "Skylet.exe"}])";

class SkyletEndToEndTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (!directory.empty()) {
            RegistrySetDatabasePath(nullptr);
            Simhost({"stop"});
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        }
    }
    bool Serve(const std::string& scenario) {
        char pattern[] = "/tmp/skylet_e2e_XXXXXX";
        directory = ::mkdtemp(pattern);
        std::ofstream(directory + "/computer.json") << scenario;
        return Simhost({"serve", "--detach", "--scenario", directory + "/computer.json"}).code == 0;
    }
    Ran Simhost(std::vector<std::string> args) {
        args.insert(args.begin(), {SIMHOST_BIN, "--dir", directory});
        Ran ran;
        const std::string out = directory + "/cmd.out";
        const std::string err = directory + "/cmd.err";
        const pid_t pid = demotest::Spawn(args, out, err);
        if (pid < 0) {
            return ran;
        }
        ran.code = demotest::WaitFor(pid);
        ran.out = demotest::ReadFile(out);
        ran.err = demotest::ReadFile(err);
        return ran;
    }
    json Ui(std::vector<std::string> args) {
        args.insert(args.begin(), "ui");
        args.push_back("--json");
        const Ran ran = Simhost(args);
        return ran.code == 0 ? json::parse(ran.out, nullptr, false) : json();
    }
    static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testing_support::Eventually(done, limit, 100ms);
    }
    // The window of that title and class, as `ui windows` lists it; 0 when there is none.
    std::uint64_t Window(const std::string& title, const std::string& className = "") {
        const json windows = Ui({"windows"});
        for (const json& entry : windows.is_array() ? windows : json::array()) {
            if ((title.empty() || entry["title"] == title) &&
                (className.empty() || entry["class"] == className)) {
                return entry["hwnd"].get<std::uint64_t>();
            }
        }
        return 0;
    }
    json TrayIcons() {
        const json icons = Ui({"tray"});
        return icons.is_array() ? icons : json::array();
    }
    std::string AssociatedSsid() {
        const Ran status = Simhost({"status", "--json"});
        if (status.code != 0) {
            return "<no status>";
        }
        const json adapter = json::parse(status.out)["adapters"][0];
        return adapter.value("associated", false) ? adapter.value("ssid", "") : "";
    }
    std::string Log() { return demotest::ReadFile(directory + "/simhost.log"); }

    std::string directory;
};

TEST_F(SkyletEndToEndTest, TheLogOnStartsSkyletWhoseIconIsListedAndClicked) {
    ASSERT_TRUE(Serve(Scenario(kSkyletRuns))) << Log();
    ASSERT_TRUE(Eventually([&] { return TrayIcons().size() == 1; }, 30s)) << Log();
    const json icon = TrayIcons()[0];
    EXPECT_EQ(icon["id"], 120);
    EXPECT_EQ(icon["tip"], "Double click to launch Ravlan");
    EXPECT_EQ(icon["callbackMessage"], 0x401);
    EXPECT_EQ(icon["owner"].get<std::uint64_t>(), Window("Skylet"));

    // A right click opens the popup; Skylet is registered, so it offers to leave the start-up.
    ASSERT_EQ(Simhost({"ui", "tray", "click", "Skylet", "120", "--right"}).code, 0);
    std::uint64_t popup = 0;
    ASSERT_TRUE(Eventually([&] { return (popup = Window("", "#32768")) != 0; }, 10s));
    const json menu = Ui({"menu", std::to_string(popup)});
    std::vector<int> commands;
    for (const json& item : menu["menu"]) {
        commands.push_back(item.value("id", 0));
    }
    EXPECT_EQ(commands, (std::vector<int>{32771, 32772, 0, 32773, 32774}));
    // "&Launch Ravlan" starts the utility on this computer.
    ASSERT_EQ(Simhost({"ui", "menu", std::to_string(popup), "32771"}).code, 0);
    EXPECT_TRUE(Eventually([&] { return Window("Halvo Ravlan") != 0; }, 30s)) << Log();

    // A second start (as a person would run it again) leaves one Skylet.
    const pid_t second = demotest::Spawn(
        {std::filesystem::path(SIMHOST_BIN).parent_path() / "skylet", "--headless"},
        directory + "/second.out", directory + "/second.err", {"SIMHOST_DIR=" + directory});
    EXPECT_EQ(demotest::WaitFor(second), 0) << demotest::ReadFile(directory + "/second.err");
    EXPECT_EQ(TrayIcons().size(), 1u);
}

TEST_F(SkyletEndToEndTest, AutoConnectBringsARepluggedAdapterBackOntoItsDefaultProfile) {
    ASSERT_TRUE(Serve(Scenario(kSkyletRuns))) << Log();
    ASSERT_TRUE(Eventually([&] { return TrayIcons().size() == 1; }, 30s)) << Log();
    ASSERT_TRUE(Eventually([&] { return AssociatedSsid() == "Lobby"; }, 30s));

    // The profile dialog's records, written into this computer's registry.
    ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
    ProfileRecord record{};
    std::strcpy(reinterpret_cast<char*>(record.data()), "Work");
    NDIS_802_11_SSID ssid{6, {'O', 'f', 'f', 'i', 'c', 'e'}};
    std::memcpy(record.data() + profile_offset::ssid, &ssid, sizeof ssid);
    record[profile_offset::mode] = 1;
    record[profile_offset::rate] = 12;
    record[profile_offset::networkType] = 4;
    record[profile_offset::authMode] = 1;  // shared
    record[profile_offset::keySet] = 1;    // key 0 present
    std::strcpy(reinterpret_cast<char*>(record.data() + profile_offset::keyTexts), "0a1b2c3d4e");
    ProfileKeyCipher(ssid, record.data() + profile_offset::keyTexts, 512);
    ASSERT_TRUE(WriteProfileRecord(0, record));
    ASSERT_TRUE(WriteDefaultProfileName("{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}", "Work"));
    ASSERT_TRUE(WriteAutoConnect(1));
    EXPECT_TRUE(Eventually([&] { return AssociatedSsid() == "Office"; }, 30s));

    ASSERT_EQ(Simhost({"unplug", kMac}).code, 0);
    ASSERT_EQ(Simhost({"plug", kMac}).code, 0);
    EXPECT_TRUE(Eventually([&] { return AssociatedSsid() == "Office"; }, 30s))
        << "now " << AssociatedSsid();
    EXPECT_EQ(Window("Halvo Ravlan"), 0u) << "without the utility";
}

TEST_F(SkyletEndToEndTest, WithTheLogOnOffRavlansLaunchSkyletStartsIt) {
    ASSERT_TRUE(Serve(Scenario(std::string(kSkyletRuns) + R"(, "logon": false)"))) << Log();
    const std::string bin = std::filesystem::path(SIMHOST_BIN).parent_path();
    const pid_t ravlan = demotest::Spawn({bin + "/ravlan", "--headless"}, directory + "/ravlan.out",
                                         directory + "/ravlan.err", {"SIMHOST_DIR=" + directory});
    ASSERT_TRUE(Eventually([&] { return Window("Halvo Ravlan") != 0; }, 30s))
        << demotest::ReadFile(directory + "/ravlan.err");
    EXPECT_EQ(Window("Skylet"), 0u) << "nobody logged on";
    EXPECT_TRUE(TrayIcons().empty());

    ASSERT_EQ(Simhost({"ui", "menu", "Halvo Ravlan", "32772"}).code, 0);  // "Launch Skylet"
    EXPECT_TRUE(Eventually([&] { return TrayIcons().size() == 1; }, 30s)) << Log();
    ::kill(ravlan, SIGKILL);
    ::waitpid(ravlan, nullptr, 0);
}

}  // namespace
