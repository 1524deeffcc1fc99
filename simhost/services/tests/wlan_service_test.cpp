// The WLAN service: its flag per adapter in the registry, its running state through the
// service manager, and what the utility's switch does with both.
#include "wlan_service.h"
#include "registry_values.h"
#include "service_manager.h"
#include "service_seed.h"
#include "services_fixture.h"

namespace {

constexpr const char* kManaged = "{00000000-0000-0000-0000-000000000001}";
constexpr const char* kOwn = "{00000000-0000-0000-0000-000000000002}";
constexpr const char* kWired = "{00000000-0000-0000-0000-0000000000E1}";

std::string Computer(const char* os) {
    return ServicesComputer(std::string(R"({"name": ")") + os + R"("})", "",
                            R"([{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}])");
}

std::optional<DWORD> ControlFlags(const std::string& deviceName) {
    return service_registry::ReadDword(std::string(kWlanInterfacesKey) + "\\" + deviceName,
                                       "ControlFlags");
}

using WlanServiceTest = ServicesTest;

TEST_F(WlanServiceTest, TheFlagsAreSeededOnVistaAndLaterOnly) {
    ASSERT_EQ(SeedWlanInterfaceKeys(Parse(Computer("xp"))), ERROR_SUCCESS);
    EXPECT_FALSE(ControlFlags(kManaged));

    ASSERT_EQ(service_registry::SetDword(std::string(kWlanInterfacesKey) + "\\" + kOwn,
                                         "ControlFlags", 0x8001),
              ERROR_SUCCESS);
    ASSERT_EQ(SeedWlanInterfaceKeys(Parse(Computer("win7"))), ERROR_SUCCESS);
    EXPECT_EQ(ControlFlags(kManaged), kWlanManagedFlag);
    EXPECT_EQ(ControlFlags(kOwn), 0x8001u);  // what was written before stays
    EXPECT_FALSE(ControlFlags(kWired));
    EXPECT_TRUE(ReadWlanManagedFlag(kOwn));
    EXPECT_FALSE(ReadWlanManagedFlag("{missing}"));
}

TEST_F(WlanServiceTest, TheServiceManagesFlaggedAdaptersWhileItRuns) {
    const Scenario scenario = Parse(Computer("vista"));
    ASSERT_EQ(SeedServiceKeys(scenario), ERROR_SUCCESS);
    ASSERT_EQ(SeedWlanInterfaceKeys(scenario), ERROR_SUCCESS);
    FakeAdapters adapters;
    FakeDrivers drivers;
    WlanService wlan(adapters, "Lobby");
    for (const char* name : {kManaged, kOwn}) {
        wlan.OnInterfaceArrived({name, "", true});
    }
    wlan.OnInterfaceArrived({kWired, "", false});
    ServiceManager manager(drivers);
    ASSERT_EQ(manager.LoadFromRegistry(), ERROR_SUCCESS);
    manager.AttachProgram(kWlanServiceName, &wlan);

    ASSERT_EQ(manager.Start(kWlanServiceName), ERROR_SUCCESS);
    EXPECT_EQ(adapters.Calls(),
              (std::vector<std::string>{std::string("ssid ") + kManaged + " Lobby"}));
    EXPECT_TRUE(wlan.IsManaging(kManaged));
    EXPECT_FALSE(wlan.IsManaging(kOwn));

    // The periodic pass steers it again until it is on the network, then leaves the link be.
    adapters.Clear();
    wlan.Reassert();
    EXPECT_EQ(adapters.Calls(),
              (std::vector<std::string>{std::string("ssid ") + kManaged + " Lobby"}));
    adapters.Join(kManaged, "Lobby");
    adapters.Clear();
    wlan.Reassert();
    EXPECT_TRUE(adapters.Calls().empty());

    // The utility's switch off: flag off, service stopped; nothing is steered any more.
    adapters.Clear();
    ASSERT_EQ(service_registry::SetDword(std::string(kWlanInterfacesKey) + "\\" + kManaged,
                                         "ControlFlags", 0),
              ERROR_SUCCESS);
    ASSERT_EQ(manager.Stop(kWlanServiceName), ERROR_SUCCESS);
    EXPECT_EQ(manager.StateOf(kWlanServiceName), SERVICE_STOPPED);
    EXPECT_FALSE(wlan.IsManaging(kManaged));
    wlan.Reassert();
    ASSERT_EQ(manager.Start(kWlanServiceName), ERROR_SUCCESS);
    EXPECT_TRUE(adapters.Calls().empty());

    // Switched on for the other adapter: steered when it next comes up.
    ASSERT_EQ(service_registry::SetDword(std::string(kWlanInterfacesKey) + "\\" + kOwn,
                                         "ControlFlags", kWlanManagedFlag),
              ERROR_SUCCESS);
    wlan.OnInterfaceRemoved(kOwn);
    wlan.OnInterfaceArrived({kOwn, "", true});
    EXPECT_EQ(adapters.Calls(), (std::vector<std::string>{std::string("ssid ") + kOwn + " Lobby"}));
}

}  // namespace
