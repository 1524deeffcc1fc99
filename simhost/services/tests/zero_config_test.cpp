// The zero-configuration service: its interfaces follow the present wireless adapters, its
// entry layout follows the service pack, it steers the adapters it manages, and a stopped
// service answers nothing.
#include <cstring>

#include "device_manager.h"
#include "preferred_network.h"
#include "service_manager.h"
#include "service_seed.h"
#include "services_fixture.h"
#include "svcctl/service_errors.h"
#include "zero_config.h"

namespace {

// Runs a zero-configuration service against a fake adapter layer and checks its answers, its
// steering calls and its entry layout. In most tests a device manager built from the same scenario
// feeds the service: the service is registered as its listener, so disabling, enabling or plugging
// in an adapter reaches it as a removal or an arrival. Both objects act through one fake, so
// restarts and steering land in a single ordered log that the tests compare whole. The service has
// to be started before it answers queries or steers, either directly or through a service manager.
constexpr const char* kManaged = "{00000000-0000-0000-0000-000000000001}";
constexpr const char* kOwn = "{00000000-0000-0000-0000-000000000002}";

// The third adapter starts unplugged, so two interfaces are expected until a test makes it
// present. The network order matters too: the WEP network comes first, so picking the second one
// proves a choice by security, and one test erases index 1 to remove the only open network.
std::string Computer(const std::string& os) {
    return ServicesComputer(os, R"(,
        {"model": "AX10", "mac": "00:0A:1B:00:00:03", "plugged": false,
         "deviceName": "{00000000-0000-0000-0000-000000000003}"})",
                            R"([
        {"ssid": "Office", "bssid": "02:10:00:00:00:02", "channel": 11, "wepKey": "0a1b2c3d4e"},
        {"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}])");
}

class ZeroConfigTest : public ServicesTest {
  protected:
    // May be called repeatedly in one test. Replacing the device manager first destroys the old
    // one while the service it points to still exists; the manager only gets a raw pointer, and
    // ownership stays here.
    void Build(const std::string& os) {
        scenario_ = Parse(Computer(os));
        devices_ = std::make_unique<DeviceManager>(DevicesForScenario(scenario_), adapters_);
        service_ = std::make_unique<ZeroConfigService>(adapters_, ZeroConfigSettingsFor(scenario_));
        devices_->AddInterfaceListener(service_.get());
    }
    DWORD Flags(const std::string& guid) {
        ZeroConfigInterface entry;
        DWORD outFlags = 0;
        // EXPECT is used because ASSERT returns without a value and cannot compile in a function
        // returning one. After a failure the caller still gets the entry's initial flags.
        EXPECT_EQ(service_->QueryInterface(guid, INTF_ALL, &entry, &outFlags), ERROR_SUCCESS);
        return entry.ctlFlags;
    }
    std::vector<std::string> Interfaces() {
        std::vector<std::string> guids;
        EXPECT_EQ(service_->EnumInterfaces(&guids), ERROR_SUCCESS);
        return guids;
    }
    // Disables or enables the adapter the way the utility's restart does.
    void Change(const std::string& deviceName, DWORD stateChange) {
        DeviceInfoSet set = 0;
        const std::string net(kNetClassGuid);
        // A disabled adapter must still count as present here, or the later enabling call would
        // not find it.
        ASSERT_EQ(devices_->GetClassDevs(1, &net, DIGCF_PRESENT, &set), ERROR_SUCCESS);
        for (const DeviceRecord& device : devices_->Devices()) {
            if (device.deviceName != deviceName) {
                continue;
            }
            DeviceInfoData data;
            for (DWORD i = 0; devices_->EnumDeviceInfo(1, set, i, &data) == ERROR_SUCCESS; ++i) {
                char key[256];
                DWORD required = 0;
                devices_->GetDeviceRegistryProperty(1, set, data.devInst, SPDRP_DRIVER, nullptr,
                                                    reinterpret_cast<BYTE*>(key), sizeof key,
                                                    &required);
                // The enumeration yields only device instances, so the record found by device name
                // is matched to its instance through the driver key both share.
                if (device.driverKey != key) {
                    continue;
                }
                // The header's size field covers the header alone, while the size passed to
                // SetClassInstallParams covers the whole structure.
                SP_PROPCHANGE_PARAMS params{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE},
                                            stateChange,
                                            DICS_FLAG_CONFIGSPECIFIC,
                                            0};
                ASSERT_EQ(
                    devices_->SetClassInstallParams(
                        1, set, &data.devInst, reinterpret_cast<BYTE*>(&params), sizeof params),
                    ERROR_SUCCESS);
                // The installer call carries no state of its own: it acts on the parameters stored
                // just before for the same set and device.
                ASSERT_EQ(devices_->CallClassInstaller(1, DIF_PROPERTYCHANGE, set, &data.devInst),
                          ERROR_SUCCESS);
            }
        }
        devices_->DestroyDeviceInfoList(1, set);
    }

    Scenario scenario_;
    // Declared before the manager and the service, which both refer to it, so it is destroyed
    // after them.
    FakeAdapters adapters_;
    std::unique_ptr<DeviceManager> devices_;
    std::unique_ptr<ZeroConfigService> service_;
};

TEST_F(ZeroConfigTest, TheEntryLayoutFollowsTheServicePack) {
    struct Case {
        const char* os;
        // Byte position of the control flags within the encoded entry.
        size_t flagsOffset;
    };
    // The service pack number alone does not decide the layout: pack 1 gives 32 on xp but 36 on
    // server2003. The later layout puts the flags four bytes, one DWORD, further on.
    for (const Case& c : {
             Case{R"({"name": "xp", "servicePack": 0})", 32},
             Case{R"({"name": "xp", "servicePack": 1})", 32},
             Case{R"({"name": "xp", "servicePack": 2})", 36},
             Case{R"({"name": "xp", "servicePack": 3})", 36},
             Case{R"({"name": "server2003", "servicePack": 0})", 32},
             Case{R"({"name": "server2003", "servicePack": 1})", 36},
             Case{R"({"name": "server2003", "servicePack": 2})", 36},
         }) {
        Build(c.os);
        ASSERT_EQ(service_->Start(), ERROR_SUCCESS);
        for (const auto& [guid, managed] : {std::pair{kManaged, true}, std::pair{kOwn, false}}) {
            ZeroConfigInterface entry;
            DWORD outFlags = 0;
            ASSERT_EQ(service_->QueryInterface(guid, INTF_ALL, &entry, &outFlags), ERROR_SUCCESS);
            EXPECT_EQ(outFlags, INTF_ALL);
            EXPECT_EQ(entry.guid, guid);
            // The entry as the client library lays it out, read as the suite reads it.
            const auto bytes = EncodeIntfEntry(
                service_->Layout(), {0x40001000, 0x40001100, entry.ctlFlags, entry.capabilities});
            DWORD atOffset = 0;
            // Copying the bytes avoids an unaligned or wrongly typed read from the raw buffer.
            std::memcpy(&atOffset, bytes.data() + c.flagsOffset, 4);
            EXPECT_EQ((atOffset & INTFCTL_ENABLED) != 0, managed) << c.os << " " << guid;
            EXPECT_EQ(atOffset, entry.ctlFlags) << c.os;
            ULONG first = 0;
            std::memcpy(&first, bytes.data(), 4);
            // The first argument given to the encoder must stay at offset 0 in both layouts; only
            // what follows may shift.
            EXPECT_EQ(first, 0x40001000u);
        }
    }
}

TEST_F(ZeroConfigTest, InterfacesArePresentWirelessAdaptersAndComeBackWithTheirFlags) {
    Build(R"({"name": "xp", "servicePack": 2})");
    ASSERT_EQ(service_->Start(), ERROR_SUCCESS);
    EXPECT_EQ(Interfaces(), (std::vector<std::string>{kManaged, kOwn}));
    ZeroConfigInterface entry;
    // The Ethernet adapter is present but not wireless, so its name is as unknown to the service
    // as a missing one. The null out-flags pointer is accepted.
    EXPECT_EQ(service_->QueryInterface("{00000000-0000-0000-0000-0000000000E1}", INTF_ALL, &entry,
                                       nullptr),
              ERROR_FILE_NOT_FOUND);

    DWORD outFlags = 0;
    // This adapter starts unmanaged, so finding the flag set after the restart shows that the
    // written value was kept, not that a default was applied again.
    ASSERT_EQ(service_->SetInterface(kOwn, INTF_ENABLED, INTFCTL_ENABLED, &outFlags),
              ERROR_SUCCESS);
    Change(kOwn, DICS_DISABLE);
    EXPECT_EQ(Interfaces(), (std::vector<std::string>{kManaged}));
    EXPECT_EQ(service_->QueryInterface(kOwn, INTF_ALL, &entry, nullptr), ERROR_FILE_NOT_FOUND);
    Change(kOwn, DICS_ENABLE);
    EXPECT_EQ(Interfaces(), (std::vector<std::string>{kManaged, kOwn}));
    EXPECT_NE(Flags(kOwn) & INTFCTL_ENABLED, 0u);

    devices_->SetPresent("{00000000-0000-0000-0000-000000000003}", true);
    EXPECT_EQ(Interfaces().size(), 3u);
}

TEST_F(ZeroConfigTest, AManagedAdapterIsSteeredToThePreferredNetwork) {
    Build(R"({"name": "xp", "servicePack": 2})");
    // The first open infrastructure network of the air; the WEP one is passed over.
    const std::string steer = std::string("ssid ") + kManaged + " Lobby";
    EXPECT_TRUE(adapters_.Calls().empty());  // a stopped service steers nothing
    ASSERT_EQ(service_->Start(), ERROR_SUCCESS);
    EXPECT_EQ(adapters_.Calls(), (std::vector<std::string>{steer}));
    EXPECT_TRUE(service_->IsManaging(kManaged));
    EXPECT_FALSE(service_->IsManaging(kOwn));

    // The periodic pass steers it again until it is on the network, then leaves the link be.
    adapters_.Clear();
    service_->Reassert();
    EXPECT_EQ(adapters_.Calls(), (std::vector<std::string>{steer}));
    adapters_.Join(kManaged, "Lobby");
    adapters_.Clear();
    service_->Reassert();
    EXPECT_TRUE(adapters_.Calls().empty());

    // The utility takes the adapter away: the service lets it be, and its periodic pass too.
    adapters_.Clear();
    DWORD outFlags = 0;
    // The in-flags name the field to write and the value lacks INTFCTL_ENABLED, so this call ends
    // the management.
    ASSERT_EQ(service_->SetInterface(kManaged, INTF_ENABLED, INTFCTL_OIDSSUPP, &outFlags),
              ERROR_SUCCESS);
    EXPECT_EQ(outFlags, INTF_ENABLED);
    service_->Reassert();
    EXPECT_TRUE(adapters_.Calls().empty());
    EXPECT_EQ(Flags(kManaged), INTFCTL_OIDSSUPP);

    // Flags not named by the in-flags are not applied.
    ASSERT_EQ(service_->SetInterface(kManaged, 0, INTFCTL_ENABLED, &outFlags), ERROR_SUCCESS);
    EXPECT_EQ(outFlags, 0u);
    EXPECT_FALSE(service_->IsManaging(kManaged));

    // Given back, it is steered at once.
    ASSERT_EQ(service_->SetInterface(kManaged, INTF_ENABLED, INTFCTL_ENABLED, &outFlags),
              ERROR_SUCCESS);
    // The fake still reports the adapter as joined to Lobby, so being handed back steers without
    // asking about the link; only the periodic pass holds off for that.
    EXPECT_EQ(adapters_.Calls(), (std::vector<std::string>{steer}));
    // A managed adapter that comes back after a restart is steered again.
    adapters_.Clear();
    Change(kManaged, DICS_DISABLE);
    Change(kManaged, DICS_ENABLE);
    // The first two calls come from the device manager and the last from the service, which must
    // wait until the adapter is enabled again.
    EXPECT_EQ(adapters_.Calls(),
              (std::vector<std::string>{std::string("disable ") + kManaged,
                                        std::string("enable ") + kManaged, steer}));
}

TEST_F(ZeroConfigTest, WithoutAnOpenNetworkTheAdapterIsParked) {
    Scenario scenario = Parse(Computer(R"({"name": "xp", "servicePack": 1})"));
    // Leaves only the WEP network, which is never preferred.
    scenario.networks.erase(scenario.networks.begin() + 1);
    EXPECT_EQ(PreferredNetworkFor(scenario), ParkingSsid());
    // 32 bytes is the longest SSID that 802.11 allows.
    EXPECT_EQ(ParkingSsid().size(), 32u);
}

TEST_F(ZeroConfigTest, AStoppedServiceAnswersNothing) {
    Build(R"({"name": "xp", "servicePack": 2})");
    // The keys must be seeded before the manager loads them, and the program attached before the
    // start, so that starting and stopping reach this service object.
    ASSERT_EQ(SeedServiceKeys(scenario_), ERROR_SUCCESS);
    FakeDrivers drivers;
    ServiceManager manager(drivers);
    ASSERT_EQ(manager.LoadFromRegistry(), ERROR_SUCCESS);
    manager.AttachProgram(kZeroConfigServiceName, service_.get());
    ASSERT_EQ(manager.Start(kZeroConfigServiceName), ERROR_SUCCESS);
    // Shows that the service was answering, so the refusals below come from the stop.
    ASSERT_EQ(Interfaces().size(), 2u);
    ASSERT_EQ(manager.Stop(kZeroConfigServiceName), ERROR_SUCCESS);

    std::vector<std::string> guids;
    ZeroConfigInterface entry;
    DWORD outFlags = 0;
    EXPECT_EQ(service_->EnumInterfaces(&guids), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(service_->QueryInterface(kManaged, INTF_ALL, &entry, &outFlags),
              RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(service_->SetInterface(kManaged, INTF_ENABLED, 0, &outFlags),
              RPC_S_SERVER_UNAVAILABLE);
    // The adapter's enabled flag was never cleared, since the SetInterface call was refused; being
    // stopped is enough to end management.
    EXPECT_FALSE(service_->IsManaging(kManaged));
}

TEST_F(ZeroConfigTest, OnCeTheDescriptionIsTheMiniportsName) {
    const Scenario scenario = Parse(R"({"os": {"name": "ce"},
        "adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01", "deviceName": "AX101"}]})");
    const ZeroConfigSettings settings = ZeroConfigSettingsFor(scenario);
    EXPECT_TRUE(settings.ceForm);
    ZeroConfigService service(adapters_, settings);
    ASSERT_EQ(service.Start(), ERROR_SUCCESS);
    // The arrival is delivered by hand, without a device manager, and carries a longer description
    // so that the test can tell which of the two names the entry reports.
    service.OnInterfaceArrived({"AX101", "Halvo AX10 Wireless LAN Adapter", true});
    ZeroConfigInterface entry;
    ASSERT_EQ(service.QueryInterface("AX101", INTF_ALL, &entry, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(entry.description, "AX101");
    EXPECT_NE(entry.ctlFlags & INTFCTL_ENABLED, 0u);  // CE's service manages by default
}

}  // namespace
