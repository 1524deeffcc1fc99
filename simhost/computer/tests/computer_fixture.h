// A simulated computer on the manual clock, in a temporary state directory, with the test
// protocol registered in its kernel; and small helpers that speak OIDs as drivers do.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "computer/sim_computer.h"
#include "testing/ndis_test_protocol.h"
#include "win32/clock.h"
#include "win32/le.h"
#include "win32/ndis_oids.h"
#include "win32/ntstatus.h"

using namespace std::chrono_literals;

inline constexpr const char* kAx10Name = "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}";
inline constexpr std::array<BYTE, 6> kAx10Mac{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
inline constexpr std::array<BYTE, 6> kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A temporary directory, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "simcomputer-XXXXXX");
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

inline Scenario ScenarioFrom(const std::string& json) {
    ParsedScenario parsed = ParseScenario(json);
    EXPECT_TRUE(parsed) << parsed.error;
    return parsed ? *parsed.scenario : Scenario{};
}

// XP with one AX10 (the default scenario's identity) and two open networks; `adapterExtra` goes
// into the adapter's object, `extra` at the top level.
inline std::string OneAdapterJson(const std::string& adapterExtra = "",
                                  const std::string& extra = "") {
    return R"({"os": {"name": "xp", "servicePack": 2},
      "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E",
                    "deviceName": "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}")" +
           adapterExtra + R"(}],
      "networks": [
        {"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52},
        {"ssid": "Cafe", "bssid": "02:10:00:00:00:05", "channel": 1, "rssi": -70}
      ])" + extra +
           "}";
}

// OneAdapterJson on another system (`os`: the scenario's os object) with one system service
// running from the start.
inline std::string OneAdapterWithServiceJson(const std::string& os, const std::string& service,
                                             const std::string& adapterExtra) {
    std::string json = OneAdapterJson(adapterExtra, R"(, "services": [{"name": ")" + service +
                                                        R"(", "start": "auto", "running": true}])");
    const std::string xp = R"({"name": "xp", "servicePack": 2})";
    json.replace(json.find(xp), xp.size(), os);
    return json;
}

inline std::vector<BYTE> SsidRecord(const std::string& ssid) {
    std::vector<BYTE> record(36, 0);
    le::Store<ULONG>(record.data(), static_cast<ULONG>(ssid.size()));
    std::memcpy(record.data() + 4, ssid.data(), ssid.size());
    return record;
}

inline std::vector<BYTE> Ulong(ULONG value) {
    std::vector<BYTE> bytes(4);
    le::Store<ULONG>(bytes.data(), value);
    return bytes;
}

class ComputerTest : public ::testing::Test {
  protected:
    void Build(const Scenario& scenario, ComputerOptions options = {}) {
        options.stateDirectory = dir.path;
        pendDelay = options.pendDelay;
        CreatedComputer created = SimComputer::Create(scenario, options);
        ASSERT_TRUE(created) << created.error;
        computer = std::move(created.computer);
        protocol = std::make_unique<TestProtocol>(computer->GetKernel());
        // The computer's adapters close on their own threads: the unbind pends until then.
        protocol->unbinding = TestProtocol::Unbinding::PendTheUnbind;
        ASSERT_NE(protocol->RegisterNewest(), 0);
        clock->RunUntilIdle();
    }
    void TearDown() override {
        protocol.reset();
        computer.reset();
    }

    TestBinding* Binding(const std::string& name = kAx10Name) {
        TestBinding* binding = protocol->BindingForDevice(name);
        EXPECT_NE(binding, nullptr) << "not bound to " << name;
        return binding;
    }

    // A request through NDIS, waited for when it pends (the adapter thread completes it).
    NDIS_STATUS Request(TestBinding* binding, NDIS_REQUEST_TYPE type, NDIS_OID oid,
                        std::vector<BYTE>& buffer) {
        TestRequest request;
        NDIS_STATUS status = protocol->Issue(binding, request, type, oid, buffer);
        if (status == NDIS_STATUS_PENDING) {
            clock->Advance(pendDelay);
            EXPECT_TRUE(request.completed);
            status = request.status;
        }
        buffer = request.buffer;
        return status;
    }
    NDIS_STATUS Query(NDIS_OID oid, std::vector<BYTE>& buffer,
                      const std::string& name = kAx10Name) {
        return Request(Binding(name), NdisRequestQueryInformation, oid, buffer);
    }
    NDIS_STATUS Set(NDIS_OID oid, std::vector<BYTE> buffer, const std::string& name = kAx10Name) {
        return Request(Binding(name), NdisRequestSetInformation, oid, buffer);
    }
    ULONG QueryUlong(NDIS_OID oid, const std::string& name = kAx10Name) {
        std::vector<BYTE> buffer(4);
        EXPECT_EQ(Query(oid, buffer, name), NDIS_STATUS_SUCCESS);
        return le::Load<ULONG>(buffer.data());
    }

    AdapterReport StatusOf(const std::string& name = kAx10Name) {
        for (const AdapterReport& report : computer->Status().adapters) {
            if (report.name == name) {
                return report;
            }
        }
        ADD_FAILURE() << "no adapter " << name;
        return {};
    }

    win32::ManualClockScope clock;
    TempDir dir;
    SimTime pendDelay{};
    std::unique_ptr<SimComputer> computer;
    std::unique_ptr<TestProtocol> protocol;
};
