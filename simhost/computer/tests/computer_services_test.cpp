// The computer's system services as the hardware comes and goes under them.
#include "computer/computer_services.h"
#include "computer_fixture.h"

namespace {

// What the services answered while NDIS offered the adapter to a protocol: the first moment a
// driver (and the programs that find the adapter through it) can see it.
struct AtBind {
    std::string device;
    bool present = false;  // in the device manager
    DWORD zeroConfigQuery = ERROR_GEN_FAILURE;
    bool wlanManaging = false;
};

ComputerServices* watchedServices = nullptr;
std::vector<AtBind> binds;

void WatchBind(PNDIS_STATUS status, NDIS_HANDLE, PNDIS_STRING deviceName, PVOID, PVOID) {
    const std::u16string name(deviceName->Buffer, deviceName->Length / sizeof(WCHAR));
    AtBind seen;
    seen.device.assign(name.begin() + name.rfind(u'\\') + 1, name.end());
    for (const DeviceRecord& device : watchedServices->Devices().Devices()) {
        if (device.deviceName == seen.device) {
            seen.present = device.present;
        }
    }
    ZeroConfigInterface entry;
    DWORD outFlags = 0;
    seen.zeroConfigQuery =
        watchedServices->ZeroConfig().QueryInterface(seen.device, INTF_ALL, &entry, &outFlags);
    seen.wlanManaging = watchedServices->Wlan().IsManaging(seen.device);
    binds.push_back(seen);
    *status = NDIS_STATUS_NOT_ACCEPTED;  // it only looks
}

// A protocol that binds to nothing, only noting what the services know at each bind.
class BindWatcher {
  public:
    BindWatcher(Kernel& kernel, ComputerServices& services) : kernel(kernel) {
        watchedServices = &services;
        binds.clear();
        NDIS_PROTOCOL_CHARACTERISTICS characteristics{};
        characteristics.MajorNdisVersion = 4;
        characteristics.BindAdapterHandler = WatchBind;
        RtlInitUnicodeString(&characteristics.Name, u"BindWatch");
        KernelScope scope(kernel);
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisRegisterProtocol(&status, &handle, &characteristics,
                             sizeof(NDIS40_PROTOCOL_CHARACTERISTICS));
        EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    }
    ~BindWatcher() {
        KernelScope scope(kernel);
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisDeregisterProtocol(&status, handle);
        watchedServices = nullptr;
    }
    BindWatcher(const BindWatcher&) = delete;
    BindWatcher& operator=(const BindWatcher&) = delete;

  private:
    Kernel& kernel;
    NDIS_HANDLE handle = nullptr;
};

// In a plug storm the utility found the adapter through its driver and asked the wireless
// service about it at once; the service must know it by then ("Get WZC status return error code
// 9999" when it did not). Once plugged in, the adapter is steered by the service that manages it,
// as it would have been had it been there when its interface arrived.
class PlugUnderServices : public ComputerTest {
  protected:
    void ExpectKnownAtBind(const std::string& os, const std::string& service, bool zeroConfigKnows,
                           bool wlanManages) {
        Build(ScenarioFrom(
            OneAdapterWithServiceJson(os, service, R"(, "zeroConfig": true, "plugged": false)")));
        CreatedServices services = ComputerServices::Create(*computer, dir.path, {});
        ASSERT_TRUE(services) << services.error;
        {
            BindWatcher watcher(computer->GetKernel(), *services.services);
            ASSERT_TRUE(binds.empty());

            ASSERT_TRUE(services.services->Plug(kAx10Name));
            ASSERT_EQ(binds.size(), 1u);
            EXPECT_EQ(binds[0].device, kAx10Name);
            EXPECT_TRUE(binds[0].present) << "not present in the device manager";
            EXPECT_EQ(binds[0].zeroConfigQuery == ERROR_SUCCESS, zeroConfigKnows)
                << "zero-configuration query: error " << binds[0].zeroConfigQuery;
            EXPECT_EQ(binds[0].wlanManaging, wlanManages);
        }
        clock->Advance(1s);
        EXPECT_TRUE(StatusOf().associated) << "not steered once plugged in";
        TraceFilter ssidSets;
        ssidSets.oid = OID_802_11_SSID;
        const std::vector<TraceEntry> sets = computer->TraceSnapshotOf(ssidSets).entries;
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets[0].service, service);
    }
};

TEST_F(PlugUnderServices, ZeroConfigurationServiceKnowsTheAdapterAtItsBindOnXp) {
    ExpectKnownAtBind(R"({"name": "xp", "servicePack": 2})", "WZCSVC", true, false);
}

// Vista has no zero-configuration service: the WLAN service alone must know it.
TEST_F(PlugUnderServices, WlanServiceManagesTheAdapterAtItsBindOnVista) {
    ExpectKnownAtBind(R"({"name": "vista"})", "WLANSVC", false, true);
}

}  // namespace
