// Skylet end to end: a computer of its own whose Run key holds Skylet's entry, so the log-on
// starts `skylet` beside `simhost serve`; the icon listed and clicked through `simhost ui tray`,
// the popup chosen through `simhost ui menu`, and auto-connect bringing a replugged adapter back
// onto its default profile's network without Ravlan. Real clock, bounded polling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "private_session_bus.h"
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

// Two AX10s on XP, both joining the open "Lobby"; auto-connect on through the scenario's registry.
constexpr const char* kTwoAdapters =
    R"({"os": {"name": "xp", "servicePack": 2, "timeIncrement": 10000},
  "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E", "zeroConfig": false,
                "deviceName": "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}"},
               {"model": "AX10", "mac": "00:0A:1B:2C:3D:4F", "zeroConfig": false,
                "deviceName": "{3F1D9B62-0C47-4E85-A1D3-6B2E8F4C7A90}"}],
  "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}],
  "run": [{"name": "Skylet", "command": "Skylet.exe"}]})";
constexpr const char* kPhysicalMedium = "0x00010202";  // the first request of a monitor pass
constexpr const char* kSsid = "0x0D010102";            // asked by auto-connect's apply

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
    // The picture Skylet's icon shows (its resource number), 0 while there is no icon.
    int IconPicture() {
        const json icons = TrayIcons();
        return icons.size() == 1 ? icons[0].value("icon", 0) : 0;
    }
    // The OIDs of one adapter's requests from one process, cut into monitor passes (each starts
    // with its OID_GEN_PHYSICAL_MEDIUM query); the first and last, which the trace may hold only
    // in part, are left out.
    std::vector<std::vector<std::string>> Passes(const std::string& adapter, std::uint32_t pid) {
        const Ran trace =
            Simhost({"trace", "--adapter", adapter, "--process", std::to_string(pid), "--json"});
        std::vector<std::vector<std::string>> passes;
        if (trace.code != 0) {
            return passes;
        }
        const json report = json::parse(trace.out, nullptr, false);
        if (!report.is_object() || !report.contains("entries")) {
            return passes;
        }
        for (const json& entry : report["entries"]) {
            const std::string oid = entry["oid"];
            if (oid == kPhysicalMedium || passes.empty()) {
                passes.emplace_back();
            }
            passes.back().push_back(oid);
        }
        if (passes.size() < 2) {
            return {};
        }
        return {passes.begin() + 1, passes.end() - 1};
    }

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

TEST_F(SkyletEndToEndTest, RavlansLinkReportsSwitchTheIconBetweenItsTwoPictures) {
    ASSERT_TRUE(Serve(Scenario(kSkyletRuns))) << Log();
    ASSERT_TRUE(Eventually([&] { return IconPicture() == 120; }, 30s)) << Log();
    ASSERT_TRUE(Eventually([&] { return AssociatedSsid() == "Lobby"; }, 30s));

    // Ravlan tells Skylet its adapter's link: associated shows icon 121.
    const std::string bin = std::filesystem::path(SIMHOST_BIN).parent_path();
    const pid_t ravlan = demotest::Spawn({bin + "/ravlan", "--headless"}, directory + "/ravlan.out",
                                         directory + "/ravlan.err", {"SIMHOST_DIR=" + directory});
    EXPECT_TRUE(Eventually([&] { return IconPicture() == 121; }, 30s))
        << demotest::ReadFile(directory + "/ravlan.err");
    EXPECT_EQ(TrayIcons()[0]["tip"], "Double click to launch Ravlan");

    // The network leaves the air: the link drops and the icon goes back to 120.
    ASSERT_EQ(Simhost({"network", "remove", "02:10:00:00:00:01"}).code, 0);
    EXPECT_TRUE(Eventually([&] { return IconPicture() == 120; }, 30s)) << "now " << IconPicture();
    // It comes back and the adapter joins it again.
    ASSERT_EQ(Simhost({"network", "add", "--ssid", "Lobby", "--bssid", "02:10:00:00:00:01",
                       "--channel", "6"})
                  .code,
              0);
    EXPECT_TRUE(Eventually([&] { return IconPicture() == 121; }, 30s)) << "now " << IconPicture();
    ::kill(ravlan, SIGKILL);
    ::waitpid(ravlan, nullptr, 0);
}

TEST_F(SkyletEndToEndTest, UnpluggingOneOfTwoAdaptersGivesOnePassThatNeitherOpensNorReports) {
    ASSERT_TRUE(Serve(kTwoAdapters)) << Log();
    ASSERT_TRUE(Eventually([&] { return TrayIcons().size() == 1; }, 30s)) << Log();
    ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
    ASSERT_TRUE(WriteAutoConnect(1));
    const auto skylet = TrayIcons()[0]["process"].get<std::uint32_t>();
    const std::string kept = "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}";
    // Auto-connect at work: every pass asks the kept adapter's SSID.
    ASSERT_TRUE(Eventually([&] { return Passes(kept, skylet).size() >= 2; }, 30s));

    ASSERT_EQ(Simhost({"trace", "--clear"}).code, 0);
    ASSERT_EQ(Simhost({"unplug", "00:0A:1B:2C:3D:4F"}).code, 0);
    ASSERT_TRUE(Eventually([&] { return Passes(kept, skylet).size() >= 6; }, 30s));

    // The pass that finds one adapter fewer only finds: the three queries of the search, no
    // open (its identifier query), no auto-connect. Every other pass works on the kept adapter.
    const std::vector<std::string> searchOnly{kPhysicalMedium, "0xFF110614", "0x01010102"};
    int searchOnlyPasses = 0;
    for (const std::vector<std::string>& pass : Passes(kept, skylet)) {
        if (pass == searchOnly) {
            ++searchOnlyPasses;
        } else {
            EXPECT_NE(std::find(pass.begin(), pass.end(), kSsid), pass.end())
                << "a pass without auto-connect: " << json(pass).dump();
        }
    }
    EXPECT_EQ(searchOnlyPasses, 1);
    // Nothing reported meanwhile: the remaining adapter keeps the icon.
    EXPECT_EQ(TrayIcons().size(), 1u);
}

// A panel on a session bus of the test's own: Skylet's item is registered with its watcher, the
// panel's primary click (Activate) starts Ravlan, and a command chosen in the menu the panel
// draws (dbusmenu's Event) reaches Skylet as the popup's choice would.
TEST_F(SkyletEndToEndTest, APanelsClickStartsRavlanAndItsMenuChoosesSkyletsCommands) {
    if (!sni_test::PrivateSessionBus::Installed()) {
        GTEST_SKIP() << sni_test::kDaemon << " is not installed (scripts/install-deps installs it)";
    }
    ASSERT_TRUE(Serve(Scenario(std::string(kSkyletRuns) + R"(, "logon": false)"))) << Log();
    sni_test::PrivateSessionBus session(directory);
    ASSERT_FALSE(session.address.empty());
    sni_test::Watcher watcher(session.address);
    ASSERT_TRUE(watcher.named);
    const std::string bin = std::filesystem::path(SIMHOST_BIN).parent_path();
    const pid_t skylet = demotest::Spawn(
        {bin + "/skylet", "--headless"}, directory + "/skylet.out", directory + "/skylet.err",
        {"SIMHOST_DIR=" + directory, "DBUS_SESSION_BUS_ADDRESS=" + session.address});
    ASSERT_TRUE(Eventually([&] { return watcher.Items().size() == 1; }, 30s))
        << demotest::ReadFile(directory + "/skylet.err");
    const std::string item = watcher.Items()[0];
    EXPECT_EQ(item, "org.kde.StatusNotifierItem-" + std::to_string(skylet) + "-1");

    sd_bus* panel = sni_test::Connect(session.address);
    ASSERT_NE(panel, nullptr);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    EXPECT_GE(
        sd_bus_call_method(panel, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                           "Activate", &error, nullptr, "ii", 0, 0),
        0)
        << error.message;
    EXPECT_TRUE(Eventually([&] { return Window("Halvo Ravlan") != 0; }, 30s)) << Log();

    // "&Hide Tray Icon" chosen in the panel's menu: the icon leaves the notification area.
    ASSERT_EQ(TrayIcons().size(), 1u);
    EXPECT_GE(sd_bus_call_method(panel, item.c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event",
                                 &error, nullptr, "isvu", 32772, "clicked", "s", "", 0u),
              0)
        << error.message;
    EXPECT_TRUE(Eventually([&] { return TrayIcons().empty(); }, 10s));
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(panel);

    for (const pid_t pid : {skylet}) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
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
