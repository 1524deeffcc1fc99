// The tray tests' computer: an in-process simulated computer on the manual clock, the profile
// store's writing side, and the adapters' request trace read as OIDs and sets.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "computer/computer_status.h"
#include "in_process_computer.h"
#include "profile_record.h"
#include "profile_store.h"
#include "tray_slot.h"

inline constexpr const char* kFirstDevice = "{00000000-0000-0000-0000-0000000B0001}";
inline constexpr const char* kSecondDevice = "{00000000-0000-0000-0000-0000000B0002}";

// An AX10 adapter with a fixed device name (its MAC ends in `number`).
inline std::string TrayAdapter(int number, bool plugged = true, const char* model = "AX10") {
    return std::string(R"({"model": ")") + model + R"(", "mac": "00:0A:1B:00:00:0)" +
           std::to_string(number) + R"(", "deviceName": "{00000000-0000-0000-0000-0000000B000)" +
           std::to_string(number) + R"(}", "zeroConfig": false, "plugged": )" +
           (plugged ? "true" : "false") + "}";
}

// XP with a clock ticking every millisecond, the given adapters, the open network "Lobby" and
// the WEP-protected "Office" (shared key 0a1b2c3d4e).
inline std::string TrayScenario(const std::vector<std::string>& adapters,
                                const std::string& networks = R"(
      {"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6},
      {"ssid": "Office", "bssid": "02:10:00:00:00:02", "channel": 11, "wepKey": "0a1b2c3d4e",
       "authentication": "shared"})") {
    std::string list;
    for (const std::string& adapter : adapters) {
        list += (list.empty() ? "" : ", ") + adapter;
    }
    return R"({"os": {"name": "xp", "servicePack": 2, "timeIncrement": 10000}, "adapters": [)" +
           list + R"(], "networks": [)" + networks + "]}";
}

// A stored profile as the profile dialog writes it: the key texts scrambled with its SSID.
struct StoredProfile {
    std::string name;
    std::string ssid;
    BYTE mode = 1;
    ULONG wepStatus = 1;
    ULONG authMode = 0;
    BYTE transmitKey = 0;
    std::vector<std::string> keys;  // key i present when given and not empty
};

inline ProfileRecord MakeProfileRecord(const StoredProfile& profile) {
    ProfileRecord record{};
    TrayDesiredSettings settings;
    settings.desiredSsid.SsidLength = static_cast<ULONG>(profile.ssid.size());
    std::memcpy(settings.desiredSsid.Ssid, profile.ssid.data(), profile.ssid.size());
    settings.operationMode = profile.mode;
    settings.wepStatus = profile.wepStatus;
    settings.authenticationMode = profile.authMode;
    settings.transmitKeyIndex = profile.transmitKey;
    for (size_t key = 0; key < profile.keys.size() && key < 4; ++key) {
        settings.keyPresent[key] = profile.keys[key].empty() ? 0 : 1;
        std::strncpy(settings.keyTexts[key], profile.keys[key].c_str(), 127);
    }
    ProfileKeyCipher(settings.desiredSsid, reinterpret_cast<BYTE*>(settings.keyTexts),
                     sizeof settings.keyTexts);
    std::strncpy(reinterpret_cast<char*>(record.data()), profile.name.c_str(), 63);
    std::memcpy(record.data() + TrayDesiredSettingsOffset, &settings, sizeof settings);
    return record;
}

class TrayComputerTest : public InProcessComputer {
  protected:
    ULONGLONG LastSequence() {
        const TraceSnapshot all = computer->TraceSnapshotOf();
        return all.entries.empty() ? 0 : all.entries.back().sequence;
    }
    std::vector<TraceEntry> EntriesSince(ULONGLONG after, const std::string& device = "") {
        TraceFilter filter;
        filter.afterSequence = after;
        if (!device.empty()) {
            filter.adapter = device;
        }
        return computer->TraceSnapshotOf(filter).entries;
    }
    std::vector<NDIS_OID> OidsSince(ULONGLONG after, const std::string& device = "") {
        std::vector<NDIS_OID> oids;
        for (const TraceEntry& entry : EntriesSince(after, device)) {
            oids.push_back(entry.oid);
        }
        return oids;
    }
    std::vector<NDIS_OID> SetsSince(ULONGLONG after, const std::string& device = "") {
        std::vector<NDIS_OID> oids;
        for (const TraceEntry& entry : EntriesSince(after, device)) {
            if (entry.type == TraceRequestType::Set) {
                oids.push_back(entry.oid);
            }
        }
        return oids;
    }
    // The adapter's current SSID as `simhost status` reports it; empty when not associated.
    std::string AssociatedSsid(const std::string& device) {
        for (const AdapterReport& adapter : computer->Status().adapters) {
            if (adapter.name == device) {
                return adapter.associated ? adapter.ssid : "";
            }
        }
        return "<no adapter>";
    }
};
