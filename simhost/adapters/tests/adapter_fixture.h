// A radio world, adapters in it and the simulated time, with small helpers that speak OIDs the
// way the programs do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/sim_adapter.h"
#include "adapters/supported_oids.h"
#include "private_oids.h"
#include "win32/le.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_wlan.h"
#include "win32/ntstatus.h"
#include "world/signal_drift.h"

using namespace std::chrono_literals;

inline std::vector<BYTE> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// BSSIDs made here differ in the last byte alone, so networks sharing a world need different
// values of last. The channel is a position in the channel table, not a channel number: position
// 30 is channel 36.
inline NetworkConfig Network(BYTE last, const std::string& ssid, ULONG channel = 6,
                             LONG rssi = -50) {
    NetworkConfig network;
    network.ssid = Bytes(ssid);
    network.bssid = {0x00, 0x40, 0x96, 0x00, 0x00, last};
    network.channelPosition = channel;
    network.rssiDbm = rssi;
    return network;
}

// Channel and signal are Network's defaults, position 6 and -50 dBm. The authentication field is
// left as NetworkConfig sets it, so a test that wants a shared-key access point changes it
// afterwards.
inline NetworkConfig WepNetwork(BYTE last, const std::string& ssid, const std::string& key) {
    NetworkConfig network = Network(last, ssid);
    network.privacy = true;
    network.wepKey = Bytes(key);
    return network;
}

inline StoredParameters StoredSsid(const std::string& ssid) {
    StoredParameters stored;
    stored.desiredSsid = Bytes(ssid);
    return stored;
}

// The device name is the same for every configuration; the last byte of the MAC address is what
// tells adapters apart.
inline AdapterConfig ConfigOf(AdapterModel model, BYTE last = 0x01) {
    AdapterConfig config;
    config.model = model;
    config.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, last};
    config.deviceName = "{6B1F0A3C-2D4E-4F50-8A61-7C8D9EA0B1C2}";
    return config;
}

class AdapterFixture : public ::testing::Test {
  public:
    RadioWorld world;
    // Simulated time moves in Pass alone; the helpers below hand the current value to the adapter,
    // so several requests in a row happen at the same instant.
    SimTime now{std::chrono::seconds(100)};

    SimAdapter& Make(AdapterConfig config, const StoredParameters& stored = {}) {
        adapters.push_back(std::make_unique<SimAdapter>(world, std::move(config)));
        adapters.back()->Start(now, stored);
        return *adapters.back();
    }
    // The number is taken before the new adapter is stored, so the first MAC address ends in 01
    // and the second in 02.
    SimAdapter& Make(AdapterModel model, const StoredParameters& stored = {}) {
        return Make(ConfigOf(model, static_cast<BYTE>(adapters.size() + 1)), stored);
    }

    // Time jumps in a single step: each adapter gets one Advance with the final time, in order of
    // creation. An adapter that a test builds outside Make is not advanced.
    void Pass(SimTime elapsed) {
        now += elapsed;
        for (auto& adapter : adapters) {
            adapter->Advance(now);
        }
    }

    // The size of out on entry is the buffer length offered to the adapter, and its contents go
    // along as input, which private reads need. Success cuts it to the bytes written, so a
    // 256-byte buffer holding a count and three network types ends up with 16. After a failure the
    // size stays as it was.
    NDIS_STATUS Query(SimAdapter& a, NDIS_OID oid, std::vector<BYTE>& out) {
        ULONG written = 0;
        ULONG needed = 0;
        NDIS_STATUS status =
            a.Query(now, oid, out.data(), static_cast<ULONG>(out.size()), written, needed);
        out.resize(status == NDIS_STATUS_SUCCESS ? written : out.size());
        return status;
    }
    // A failed query yields 0xFFFFFFFF, which tests compare against when a model has no such OID.
    NDIS_STATUS QueryUlong(SimAdapter& a, NDIS_OID oid, ULONG& value) {
        std::vector<BYTE> out(4);
        NDIS_STATUS status = Query(a, oid, out);
        value = status == NDIS_STATUS_SUCCESS ? le::LoadU32(out.data()) : 0xFFFFFFFF;
        return status;
    }
    // A failure is recorded but does not end the test; the caller then goes on with 0xFFFFFFFF.
    ULONG Ulong(SimAdapter& a, NDIS_OID oid) {
        ULONG value = 0;
        EXPECT_EQ(QueryUlong(a, oid, value), NDIS_STATUS_SUCCESS) << std::hex << oid;
        return value;
    }
    NDIS_STATUS Set(SimAdapter& a, NDIS_OID oid, const std::vector<BYTE>& data) {
        ULONG read = 0;
        ULONG needed = 0;
        return a.Set(now, oid, data.data(), static_cast<ULONG>(data.size()), read, needed);
    }
    NDIS_STATUS SetUlong(SimAdapter& a, NDIS_OID oid, ULONG value) {
        std::vector<BYTE> data(4);
        le::StoreU32(data.data(), value);
        return Set(a, oid, data);
    }
    // The layout is a 4-byte length and 32 bytes for the name, sent whole whatever the length.
    // "home" gives a length of 4, four characters and 28 zeros. The name must not exceed 32
    // characters, and an empty one is sent as length 0.
    NDIS_STATUS SetSsid(SimAdapter& a, const std::string& ssid) {
        std::vector<BYTE> data(36);
        le::StoreU32(data.data(), static_cast<ULONG>(ssid.size()));
        std::copy(ssid.begin(), ssid.end(), data.begin() + 4);
        return Set(a, OID_802_11_SSID, data);
    }
    // A 12-byte header of total length, index and key length comes before the key. For "abcde" the
    // total is 17 and the key length 5, while the buffer has 18 bytes, one more than the header
    // claims. The top bit of the index marks the transmit key, so index 0 is sent as 0x80000000.
    NDIS_STATUS AddWep(SimAdapter& a, ULONG index, const std::string& key, bool transmit) {
        std::vector<BYTE> data(12 + key.size() + 1);
        le::StoreU32(data.data(), static_cast<ULONG>(12 + key.size()));
        le::StoreU32(data.data() + 4, index | (transmit ? 0x80000000 : 0));
        le::StoreU32(data.data() + 8, static_cast<ULONG>(key.size()));
        std::copy(key.begin(), key.end(), data.begin() + 12);
        return Set(a, OID_802_11_ADD_WEP, data);
    }
    // The WEP key dialog's sequence: authentication, the key, WEP status.
    void UseWep(SimAdapter& a, ULONG authMode, const std::string& key) {
        EXPECT_EQ(SetUlong(a, OID_802_11_AUTHENTICATION_MODE, authMode), NDIS_STATUS_SUCCESS);
        EXPECT_EQ(AddWep(a, 0, key, true), NDIS_STATUS_SUCCESS);
        EXPECT_EQ(SetUlong(a, OID_802_11_WEP_STATUS, Ndis802_11WEPEnabled), NDIS_STATUS_SUCCESS);
    }
    std::string CurrentSsid(SimAdapter& a) {
        std::vector<BYTE> out(36);
        EXPECT_EQ(Query(a, OID_802_11_SSID, out), NDIS_STATUS_SUCCESS);
        return std::string(out.begin() + 4, out.begin() + 4 + le::LoadU32(out.data()));
    }
    // Success of the BSSID query is the sign of an association; a failure for whatever reason, a
    // stopped adapter included, counts as not associated.
    bool Associated(SimAdapter& a) {
        std::vector<BYTE> out(6);
        return Query(a, OID_802_11_BSSID, out) == NDIS_STATUS_SUCCESS;
    }

    // Every answer the adapter gives, to see that a refused set changed nothing.
    std::vector<std::vector<BYTE>> Snapshot(SimAdapter& a) {
        std::vector<std::vector<BYTE>> answers;
        for (NDIS_OID oid : SupportedOids(TraitsOf(a.Config().model))) {
            std::vector<BYTE> out(20000);
            NDIS_STATUS status = Query(a, oid, out);
            // The low byte of the status goes at the end, so two answers with equal bytes but
            // different results still compare unequal.
            out.push_back(static_cast<BYTE>(status));
            answers.push_back(std::move(out));
        }
        return answers;
    }

    // Declared after world, so the adapters are destroyed before the world they were built on. The
    // pointers keep the references returned by Make valid when the vector grows.
    std::vector<std::unique_ptr<SimAdapter>> adapters;
};
