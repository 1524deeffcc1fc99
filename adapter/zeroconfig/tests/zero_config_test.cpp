// Coexistence with the system's wireless service against a whole computer in the test process:
// the kind chosen after the first binding on each system, the client library's two entry
// layouts really switching the zero-configuration service, the WLAN service stopped, the
// adapter restarted and the slot reopened on Vista, another program's change followed, and the
// failures (an unknown interface, a stopped service, a missing library).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "adapter/zeroconfig/wlan_service_control.h"
#include "adapter/zeroconfig/zero_config_coexistence.h"
#include "adapter_slots.h"
#include "in_process_computer.h"
#include "registry/registry.h"
#include "svcctl/scm_defs.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/tests/thread_helpers.h"
#include "win32/thread.h"
#include "wzc/wzc_defs.h"

namespace {

using std::chrono::milliseconds;
// The slot's zero-config wanted and zero-config state.
using States = std::pair<ULONG, ULONG>;

constexpr const char* kGuid = "{00000000-0000-0000-0000-00000000C001}";
constexpr const char* kFlagKey =
    "Software\\MicroSoft\\WLANSVC\\Interfaces\\{00000000-0000-0000-0000-00000000C001}";

std::string Scenario(const std::string& os, bool zeroConfig, const std::string& extra = "") {
    return R"({"os": )" + os + R"(,
      "adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01", "deviceName": ")" +
           kGuid + R"(", "zeroConfig": )" + (zeroConfig ? "true" : "false") + R"(}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}])" +
           extra + "}";
}

// The tabbed view as both hosts see it: what was posted, shown and switched.
class RecordingHost : public SlotHost, public ZeroConfigHost {
  public:
    void ClearDeviceList() override {}
    void AddDeviceItem(int, const std::string&, int) override {}
    void EnablePages(bool) override {}
    void PostAdapterNotify(WPARAM wParam, LPARAM lParam) override {
        std::lock_guard lock(mutex);
        posts.emplace_back(wParam, lParam);
    }
    void AfterSlotOpened(AdapterSlot& slot) override { supervisor->AfterSlotOpened(slot); }
    void SetWzcAvailable(BOOL available) override {
        std::lock_guard lock(mutex);
        availability.push_back(available);
    }
    void EnableZeroConfigButtons(bool enable) override {
        std::lock_guard lock(mutex);
        buttonsEnabled = enable;
    }
    void ShowMessage(const std::string& text) override {
        std::lock_guard lock(mutex);
        messages.push_back(text);
    }

    bool Posted(WPARAM wParam, LPARAM lParam) {
        std::lock_guard lock(mutex);
        return std::find(posts.begin(), posts.end(), std::pair(wParam, lParam)) != posts.end();
    }

    ZeroConfigSupervisor* supervisor = nullptr;
    std::mutex mutex;
    std::vector<std::pair<WPARAM, LPARAM>> posts;
    std::vector<BOOL> availability;
    std::vector<std::string> messages;
    bool buttonsEnabled = true;
};

// Hears the adapter's network interface go and come back, with the manual time of each.
class InterfaceWatch : public NetworkInterfaceListener {
  public:
    void OnInterfaceArrived(const NetworkInterface& networkInterface) override {
        Record(networkInterface.deviceName, true);
    }
    void OnInterfaceRemoved(const std::string& deviceName) override { Record(deviceName, false); }

    struct Event {
        bool arrived;
        milliseconds at;
    };
    std::vector<Event> Events() {
        std::lock_guard lock(mutex);
        return events;
    }

  private:
    void Record(const std::string& deviceName, bool arrived) {
        if (deviceName != kGuid) {
            return;
        }
        std::lock_guard lock(mutex);
        events.push_back(
            {arrived, std::chrono::duration_cast<milliseconds>(win32::CurrentClock().Now())});
    }
    std::mutex mutex;
    std::vector<Event> events;
};

ZeroConfigSystem Xp(ULONG servicePack) {
    return {true, false, false, servicePack};
}
ZeroConfigSystem Server2003(ULONG servicePack) {
    return {true, false, true, servicePack};
}
ZeroConfigSystem Vista(ULONG servicePack) {
    return {true, true, false, servicePack};
}

class ZeroConfigTest : public InProcessComputer {
  protected:
    void TearDown() override {
        // The slots close on the monitor's thread, as the view's destruction does.
        OnMonitor([] {
            RecordingHost quiet;
            for (AdapterSlot& slot : AdapterSlots) {
                if (slot.Copy().open != 0) {
                    CloseSlot(quiet, slot);
                }
            }
        });
        DeleteAdapterSlotLocks();
        client.reset();
        InProcessComputer::TearDown();
    }

    // Boots the computer, loads the client library where the frame would and binds the
    // adapter, which opens its slot and chooses the kind.
    void Start(const std::string& scenario, const ZeroConfigSystem& system) {
        Boot(scenario);
        client = std::make_unique<ZeroConfigClient>();
        if (system.xpOrLater && !system.vistaOrLater) {
            ASSERT_EQ(client->LoadZeroConfigLibrary(), 0u);
        }
        supervisor = std::make_unique<ZeroConfigSupervisor>(*client, host, host, system);
        host.supervisor = supervisor.get();
        InitializeAdapterSlots();
        OnMonitor([this] {
            AdapterEntry entries[MaxAdapterEntries];
            BYTE count = 0;
            EnumerateAdapters(entries, &count);
            BindAdapters(host, entries, count);
        });
        ASSERT_EQ(Slot().Copy().open, 1u);
    }

    // Runs `work` on a thread of the clock's, as the plug monitor runs it, moving the manual
    // clock until it has ended (a restart waits one second).
    void OnMonitor(std::function<void()> work) {
        win32::testing::RunWhileClockMoves(clock.clock(), std::move(work), milliseconds(10));
    }

    void Supervise() {
        OnMonitor([this] { supervisor->Supervise(); });
    }

    static AdapterSlot& Slot() { return AdapterSlots[0]; }
    static void Want(ULONG wanted) {
        SlotLock lock(Slot());
        Slot().state.zeroConfigWanted = wanted;
    }
    static States WantedAndState() {
        const AdapterSlotState state = Slot().Copy();
        return {state.zeroConfigWanted, state.zeroConfigState};
    }
    DWORD WlanState() {
        DWORD state = 0;
        EXPECT_TRUE(QueryWlanServiceState(&state));
        return state;
    }
    static DWORD StoredControlFlags() {
        HKEY key = nullptr;
        DWORD flags = 0xDEAD;
        DWORD size = sizeof(flags);
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFlagKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, "ControlFlags", nullptr, nullptr, reinterpret_cast<BYTE*>(&flags),
                             &size);
            RegCloseKey(key);
        }
        return flags;
    }

    RecordingHost host;
    InterfaceWatch watch;
    std::unique_ptr<ZeroConfigClient> client;
    std::unique_ptr<ZeroConfigSupervisor> supervisor;
};

struct KindCase {
    const char* os;
    ZeroConfigSystem system;
    ZeroConfigKind kind;
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.os;
}

class ZeroConfigKindTest : public ZeroConfigTest, public ::testing::WithParamInterface<KindCase> {};

// XP without a service pack (and after SP2) gets no handling: the check box is unavailable and
// the service, which does not manage the adapter here, is never asked (the slot keeps its
// initial state 1). Vista takes the WLAN service whatever its service pack.
TEST_P(ZeroConfigKindTest, TheKindIsChosenOnceAtTheFirstBinding) {
    const KindCase& c = GetParam();
    Start(Scenario(c.os, false), c.system);
    EXPECT_EQ(client->Kind(), c.kind);
    EXPECT_EQ(supervisor->Supervising(), c.kind != 0);
    EXPECT_EQ(host.availability, std::vector<BOOL>{c.kind != 0 ? 1 : 0});
    EXPECT_EQ(WantedAndState(), (c.kind == 0 ? States{1, 1} : States{0, 0}));
    EXPECT_TRUE(host.messages.empty());

    // A later binding neither chooses again nor tells the page again.
    OnMonitor([this] { supervisor->AfterSlotOpened(Slot()); });
    Supervise();
    EXPECT_EQ(host.availability.size(), 1u);
    EXPECT_EQ(client->Kind(), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, ZeroConfigKindTest,
    ::testing::Values(KindCase{R"({"name": "win2000", "servicePack": 4})", {}, 0},
                      KindCase{R"({"name": "xp", "servicePack": 0})", Xp(0), 0},
                      KindCase{R"({"name": "xp", "servicePack": 3})", Xp(3), 0},
                      KindCase{R"({"name": "server2003", "servicePack": 2})", Server2003(2), 2},
                      KindCase{R"({"name": "vista", "servicePack": 1})", Vista(1), 3},
                      KindCase{R"({"name": "vista", "servicePack": 2})", Vista(2), 3}));

class ZeroConfigLayoutTest : public ZeroConfigTest,
                             public ::testing::WithParamInterface<KindCase> {};

// The state read at binding and the wish carried out on the next pass go through the entry
// layout of the system's service pack, so the service really lets go of the adapter and takes
// it back.
TEST_P(ZeroConfigLayoutTest, TheWishSwitchesTheServiceThroughTheSystemsEntry) {
    const KindCase& c = GetParam();
    Start(Scenario(c.os, true), c.system);
    ASSERT_EQ(client->Kind(), c.kind);
    EXPECT_EQ(WantedAndState(), (States{1, 1}));
    EXPECT_FALSE(host.buttonsEnabled);
    ASSERT_TRUE(services->ZeroConfig().IsManaging(kGuid));

    Want(0);
    Supervise();
    EXPECT_FALSE(services->ZeroConfig().IsManaging(kGuid));
    EXPECT_EQ(WantedAndState(), (States{0, 0}));
    EXPECT_TRUE(host.buttonsEnabled);
    ULONG state = 7;
    EXPECT_EQ(client->QueryZeroConfig(kGuid, &state), 0);
    EXPECT_EQ(state, 0u);

    // The device path form of the name finds the same interface.
    EXPECT_EQ(client->SetZeroConfig((std::string("\\Device\\") + kGuid).c_str(), 1), 0);
    EXPECT_TRUE(services->ZeroConfig().IsManaging(kGuid));
    EXPECT_FALSE(host.Posted(0, 0)) << "the utility's own change is no news";
}

INSTANTIATE_TEST_SUITE_P(
    ServicePacks, ZeroConfigLayoutTest,
    ::testing::Values(KindCase{R"({"name": "xp", "servicePack": 1})", Xp(1), 1},
                      KindCase{R"({"name": "xp", "servicePack": 2})", Xp(2), 2},
                      KindCase{R"({"name": "server2003"})", Server2003(0), 1},
                      KindCase{R"({"name": "server2003", "servicePack": 1})", Server2003(1), 2}));

TEST_F(ZeroConfigTest, ClearingTheWishOnVistaStopsTheServiceAndRestartsTheAdapter) {
    Start(Scenario(R"({"name": "vista"})", true), Vista(0));
    ASSERT_EQ(client->Kind(), 3);
    EXPECT_EQ(WantedAndState(), (States{1, 1}));
    ASSERT_EQ(WlanState(), SERVICE_RUNNING);
    services->Devices().AddInterfaceListener(&watch);
    const LONG handleBefore = Slot().Copy().handle;

    Want(0);
    Supervise();
    EXPECT_EQ(WlanState(), SERVICE_STOPPED);
    EXPECT_EQ(StoredControlFlags() & 0x8000, 0u);
    EXPECT_EQ(WantedAndState(), (States{0, 0}));
    // Present at the start, gone for the restart's second, back again.
    const std::vector<InterfaceWatch::Event> events = watch.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[1].arrived);
    EXPECT_TRUE(events[2].arrived);
    // Away for the restart's second. Only the lower bound is sure here: a thread waiting for the
    // device manager's answer looks idle to the manual clock, which this test keeps moving.
    EXPECT_GE(events[2].at - events[1].at, milliseconds(1000));
    // The slot's handle was opened anew on the adapter that came back.
    const AdapterSlotState reopened = Slot().Copy();
    EXPECT_NE(reopened.handle, handleBefore);
    EXPECT_NE(reopened.handle, 0);
    EXPECT_NE(reopened.handle, -1);
    EXPECT_FALSE(host.Posted(0, 0));

    Want(1);
    Supervise();
    EXPECT_EQ(WlanState(), SERVICE_RUNNING);
    EXPECT_EQ(StoredControlFlags() & 0x8000, 0x8000u);
    EXPECT_EQ(WantedAndState(), (States{1, 1}));
    EXPECT_TRUE(services->Wlan().IsManaging(kGuid));
}

// The flag says the user took the adapter, but the service runs: binding takes it back from
// the service. A flag that is set with the service stopped starts it.
TEST_F(ZeroConfigTest, BindingOnVistaCarriesOutTheStoredFlag) {
    Start(Scenario(R"({"name": "vista", "servicePack": 2})", false), Vista(2));
    EXPECT_EQ(WlanState(), SERVICE_STOPPED);
    EXPECT_EQ(WantedAndState(), (States{0, 0}));
    EXPECT_EQ(StoredControlFlags(), 0u);
    EXPECT_TRUE(host.buttonsEnabled);

    WriteWlanControlFlag(kGuid, 1);
    ZeroConfigSupervisor another(*client, host, host, Vista(2));
    OnMonitor([&] { another.AfterSlotOpened(Slot()); });
    EXPECT_EQ(WlanState(), SERVICE_RUNNING);
    EXPECT_EQ(WantedAndState(), (States{1, 1}));
    EXPECT_FALSE(host.buttonsEnabled);
}

struct ForeignCase {
    const char* os;
    ZeroConfigSystem system;
    std::function<void(ComputerServices&)> change;
};

void PrintTo(const ForeignCase& c, std::ostream* out) {
    *out << c.os;
}

class ZeroConfigForeignTest : public ZeroConfigTest,
                              public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ZeroConfigForeignTest, AnotherProgramsChangeIsFollowed) {
    Start(Scenario(GetParam().os, true), GetParam().system);
    ASSERT_EQ(WantedAndState(), (States{1, 1}));
    GetParam().change(*services);
    Supervise();
    EXPECT_EQ(WantedAndState(), (States{0, 0}));
    EXPECT_TRUE(host.Posted(0, 0));
    EXPECT_TRUE(host.buttonsEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ZeroConfigForeignTest,
    ::testing::Values(ForeignCase{R"({"name": "xp", "servicePack": 2})", Xp(2),
                                  [](ComputerServices& services) {
                                      DWORD outFlags = 0;
                                      services.ZeroConfig().SetInterface(kGuid, INTF_ENABLED, 0,
                                                                         &outFlags);
                                  }},
                      ForeignCase{R"({"name": "vista"})", Vista(0), [](ComputerServices& services) {
                                      services.Services().Stop(WlanServiceName);
                                  }}));

// A query that fails at binding shows the box with the reason: an adapter the service does not
// list, or a service that does not answer.
TEST_F(ZeroConfigTest, AFailedQueryAtBindingShowsTheReason) {
    Start(Scenario(R"({"name": "xp", "servicePack": 2})", true), Xp(2));
    ASSERT_TRUE(host.messages.empty());
    const std::string unknown = "{11111111-0000-0000-0000-000000000000}";
    ULONG state = 0;
    EXPECT_EQ(client->QueryZeroConfig(unknown.c_str(), &state), ZeroConfigNoInterface);
    EXPECT_EQ(client->SetZeroConfig(unknown.c_str(), 0), ZeroConfigNoInterface);

    {
        SlotLock lock(Slot());
        std::snprintf(Slot().state.boundInfo.name, sizeof(Slot().state.boundInfo.name), "%s",
                      unknown.c_str());
    }
    OnMonitor([this] { supervisor->AfterSlotOpened(Slot()); });
    ASSERT_TRUE(services->Services().Stop("WZCSVC") == ERROR_SUCCESS);
    OnMonitor([this] { supervisor->AfterSlotOpened(Slot()); });
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Get WZC status return error code 9999",
                                                       "Get WZC status return error code 1722"}));
    // During supervision a failed query only waits for the next pass.
    Want(0);
    Supervise();
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(WantedAndState(), (States{0, 1}));
}

TEST_F(ZeroConfigTest, AMissingClientLibraryGivesItsErrorCode) {
    Boot(Scenario(R"({"name": "xp", "servicePack": 2})", true, R"(, "files": [])"));
    ZeroConfigClient missing;
    EXPECT_EQ(missing.LoadZeroConfigLibrary(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(missing.LibraryLoaded());
    missing.SetKind(2);
    ULONG state = 0;
    EXPECT_EQ(missing.QueryZeroConfig(kGuid, &state), ZeroConfigUnavailable);
    EXPECT_EQ(missing.SetZeroConfig(kGuid, 1), ZeroConfigUnavailable);
}

TEST_F(ZeroConfigTest, TheWlanFlagKeepsTheOtherBitsAndIsCreatedWhenMissing) {
    Boot(Scenario(R"({"name": "vista"})", false));
    const std::string device = std::string("\\Device\\") + kGuid;
    struct Step {
        const char* name;
        ULONG on;
        DWORD expected;
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFlagKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const DWORD other = 0x0003;
    RegSetValueExA(key, "ControlFlags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&other), 4);
    RegCloseKey(key);
    for (const Step& step : {Step{kGuid, 1, 0x8003}, Step{device.c_str(), 0, 0x0003}}) {
        WriteWlanControlFlag(step.name, step.on);
        EXPECT_EQ(StoredControlFlags(), step.expected) << step.name;
        EXPECT_EQ(ReadWlanControlFlag(step.name), step.on);
    }

    const std::string absent = "{22222222-0000-0000-0000-000000000000}";
    EXPECT_EQ(ReadWlanControlFlag(absent.c_str()), 0u);
    WriteWlanControlFlag(absent.c_str(), 1);
    EXPECT_EQ(ReadWlanControlFlag(absent.c_str()), 1u);
    WriteWlanControlFlag(absent.c_str(), 0);
    EXPECT_EQ(ReadWlanControlFlag(absent.c_str()), 0u);
}

// The service's periodic pass does not break a link that is already where it steers: the
// adapter stays associated through it, and the utility's pages never see it drop.
TEST_F(ZeroConfigTest, TheServicesPeriodicPassLeavesAnAdapterOnItsNetworkAlone) {
    for (const char* os : {R"({"name": "xp", "servicePack": 2})", R"({"name": "vista"})"}) {
        Boot(Scenario(os, true));
        const auto associated = [this] {
            const ComputerStatus status = computer->Status();
            return !status.adapters.empty() && status.adapters[0].associated &&
                   status.adapters[0].ssid == "Lobby";
        };
        clock->Advance(std::chrono::seconds(5));
        ASSERT_TRUE(associated()) << os;
        for (int pass = 0; pass < 3; ++pass) {
            services->Reassert();
            EXPECT_TRUE(associated()) << os << " pass " << pass;
            clock->Advance(std::chrono::seconds(3));
        }
        Shutdown();
    }
}

}  // namespace
