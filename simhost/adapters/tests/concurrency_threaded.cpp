// The glue calls an adapter from its own thread and from the request paths of several
// processes while the control interface changes the air: nothing may tear or deadlock.
#include <atomic>
#include <thread>

#include "adapter_fixture.h"

namespace {

TEST(Concurrency, AdaptersAndTheAirChangeTogether) {
    RadioWorld world;
    NetworkConfig home = Network(1, "home");
    world.AddNetwork(home);
    SimAdapter first(world, ConfigOf(AdapterModel::AX10, 1));
    SimAdapter second(world, ConfigOf(AdapterModel::AX20, 2));
    std::atomic<int> wakeups = 0;
    int subscription = world.Subscribe([&wakeups] { ++wakeups; });
    first.Start(SimTime{}, {});
    second.Start(SimTime{}, {});

    auto requests = [](SimAdapter& adapter, ULONG mode) {
        for (int i = 0; i < 2000; ++i) {
            SimTime now = std::chrono::milliseconds(i * 10);
            ULONG value = 0;
            ULONG written = 0;
            ULONG needed = 0;
            adapter.Query(now, OID_GEN_XMIT_OK, &value, 4, written, needed);
            if (i % 100 == 0) {
                // Alternately start an ad hoc cell and join what is there.
                ULONG read = 0;
                value = (i / 100) % 2 == 0 ? mode : 1;
                adapter.Set(now, OID_802_11_INFRASTRUCTURE_MODE, &value, 4, read, needed);
                NDIS_802_11_SSID ssid{4, {'h', 'o', 'm', 'e'}};
                adapter.Set(now, OID_802_11_SSID, &ssid, sizeof(ssid), read, needed);
            }
            adapter.TakeMediaEvents();
        }
    };
    std::thread a(requests, std::ref(first), 0);
    std::thread b(requests, std::ref(second), 0);
    std::thread air([&] {
        for (int i = 0; i < 2000; ++i) {
            world.SetSignal(home.bssid, -50 - i % 50);
            world.HeardBy(ScenarioOwner, std::chrono::milliseconds(i));
        }
    });
    a.join();
    b.join();
    air.join();
    world.Unsubscribe(subscription);
    EXPECT_GE(wakeups.load(), 2000);
}

}  // namespace
