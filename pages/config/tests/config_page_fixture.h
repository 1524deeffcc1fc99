// The Config page's tests against an in-process simulated computer: one adapter in a slot of the
// manual clock's computer, the page on its own thread, message boxes answered and recorded, and
// the adapter's set requests read from its trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "adapter_params.h"
#include "afx/controls/message_box.h"
#include "config_page.h"
#include "page_host.h"
#include "slot_fixture.h"

namespace config_testing {

inline constexpr const char* kDevice = "{00000000-0000-0000-0000-0000000C0001}";
inline constexpr BYTE kMac[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};

// One adapter of the model, its stored parameters present (or not; RadioControl as given), two
// networks in reach: an open one and one that takes only the shared key 0A1B2C3D4E.
inline std::string Computer(const std::string& model, bool parameters = true,
                            const std::string& faults = "{}", const std::string& radio = "0") {
    const std::string stored = parameters
                                   ? R"(, "parameters": {"Channel": "1", "ConnectionRate": "12",
                      "DesiredSSID": "ANY", "RadioControl": ")" +
                                         radio + "\"}"
                                   : "";
    return R"({"os": {"name": "xp", "servicePack": 2},
      "adapters": [{"model": ")" +
           model + R"(", "mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-0000000C0001}", "faults": )" +
           faults + stored + R"(}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52},
                   {"ssid": "Vault", "bssid": "02:10:00:00:00:02", "channel": 11, "rssi": -50,
                    "wepKey": "0A1B2C3D4E", "authentication": "shared"}]})";
}

inline std::string Hex(ULONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

class ConfigApplyFixture : public SlotTest {
  protected:
    void Open(const std::string& scenario) {
        BootSlots(scenario);
        ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kDevice, kMac));
        // One poll cycle: the radio state of an adapter without a software switch is polled.
        RunPollCycles(1);
        host = std::make_unique<pages_testing::PageHost>(clock.clock(),
                                                         [] { return new CConfigPage; });
        ASSERT_TRUE(host->RunToEnd([] {}));
        ASSERT_TRUE(host->created);
        start = LastSequence();
    }
    void TearDown() override {
        host.reset();
        SlotTest::TearDown();
    }
    CConfigPage* Page() { return static_cast<CConfigPage*>(host->Page()); }
    HWND Control(int id) { return host->Control(id); }

    // Changes the slot's settings as a profile or the site survey would, and reloads the page.
    void Desire(const std::function<void(DesiredSettings&)>& change) {
        {
            SlotLock lock(AdapterSlots[0]);
            change(AdapterSlots[0].state.desired);
        }
        ASSERT_TRUE(host->RunToEnd([this] { Page()->ReloadFromSlot(); }));
    }
    // A person's click, run on the page's thread so its requests and boxes may take their time.
    bool Click(int id) {
        bool clicked = false;
        const bool ended = host->RunToEnd([&] { clicked = afx::ClickControl(Control(id)); });
        return ended && clicked;
    }

    // The sets the adapter received since the page opened (or the last call): "OID=value" for
    // 32-bit values, "OID[length]" for other buffers.
    std::vector<std::string> Sets() {
        std::vector<std::string> sets;
        for (const TraceEntry& entry : SetEntries()) {
            if (entry.length == 4 && entry.data.size() == 4) {
                ULONG value = 0;
                std::memcpy(&value, entry.data.data(), 4);
                sets.push_back(Hex(entry.oid) + "=" + std::to_string(value));
            } else {
                sets.push_back(Hex(entry.oid) + "[" + std::to_string(entry.length) + "]");
            }
        }
        return sets;
    }
    std::vector<TraceEntry> SetEntries() {
        TraceFilter filter;
        filter.adapter = kDevice;
        filter.afterSequence = start;
        std::vector<TraceEntry> sets;
        for (TraceEntry& entry : computer->TraceSnapshotOf(filter).entries) {
            start = std::max(start, entry.sequence);
            if (entry.type == TraceRequestType::Set) {
                sets.push_back(std::move(entry));
            }
        }
        return sets;
    }
    std::string Parameter(const char* name) {
        std::string text;
        return ReadAdapterParameter(AdapterSlots[0].Copy().openedInfo, name, &text) ? text
                                                                                    : "<none>";
    }
    std::vector<std::string> Messages() {
        std::lock_guard hold(mutex);
        return std::exchange(messages, {});
    }

    std::unique_ptr<pages_testing::PageHost> host;
    ULONGLONG start = 0;
    std::mutex mutex;
    std::vector<std::string> messages;
    afx::MessageBoxHookScope boxes{[this](const afx::MessageBoxRequest& box) {
        std::lock_guard hold(mutex);
        messages.push_back(box.text);
        return IDOK;
    }};
};

inline const std::vector<std::string> kNoKeys = {"0D010118=0", "0D010114=0", "0D010114=1",
                                                 "0D010114=2", "0D010114=3", "0D01011B=1"};

}  // namespace config_testing
