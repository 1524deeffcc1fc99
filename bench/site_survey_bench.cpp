// One refresh of the Site Survey page's grid with fifty networks in the slot's BSSID list (41
// shown): the copy under the slot's lock, emptying the cells, walking the list and writing nine
// cells a row, and the grid's redraw request. The page runs on a user-interface thread of the
// manual clock, as in the program; only the refresh itself is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "adapter_slot.h"
#include "page_host.h"
#include "site_survey_page.h"
#include "win32/bssid_list.h"
#include "win32/version.h"

namespace {

class FixedVersion : public win32::VersionSource {
  public:
    std::optional<win32::SystemVersion> Version(DWORD*) override {
        win32::SystemVersion version;
        version.timeIncrement = 10000;
        return version;
    }
};

void FillFiftyNetworks() {
    SlotLock lock(AdapterSlots[0]);
    BssidListWriter writer(AdapterSlots[0].state.bssidList);
    for (int number = 1; number <= 50; ++number) {
        NDIS_WLAN_BSSID_EX item{};
        item.MacAddress[5] = static_cast<BYTE>(number);
        const std::string ssid = "Network " + std::to_string(number);
        item.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
        std::memcpy(item.Ssid.Ssid, ssid.data(), ssid.size());
        item.Rssi = -40 - number;
        item.Configuration.DSConfig = 2412000 + 5000 * (number % 11);
        item.InfrastructureMode = Ndis802_11Infrastructure;
        const BYTE rates[] = {0x82, 0x84, 0x8B, 0x96, 12, 18, 24, 36, 48, 72, 96, 108};
        std::memcpy(item.SupportedRates, rates, sizeof rates);
        writer.Append(item);
    }
    const ULONG count = writer.Count();
    std::memcpy(AdapterSlots[0].state.bssidList, &count, 4);
}

void BM_SiteSurveyRefreshOfFiftyNetworks(benchmark::State& state) {
    win32::SetVersionSource(std::make_shared<FixedVersion>());
    InitializeAdapterSlots();
    FillFiftyNetworks();
    {
        win32::ManualClockScope clock;
        pages_testing::PageHost host(clock.clock(), [] { return new CSiteSurveyPage; });
        auto* page = static_cast<CSiteSurveyPage*>(host.Page());
        for (auto _ : state) {
            std::chrono::steady_clock::duration took{};
            host.Run([&] {
                const auto start = std::chrono::steady_clock::now();
                page->RefreshList();
                took = std::chrono::steady_clock::now() - start;
            });
            state.SetIterationTime(std::chrono::duration<double>(took).count());
        }
    }
    DeleteAdapterSlotLocks();
}
BENCHMARK(BM_SiteSurveyRefreshOfFiftyNetworks)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
