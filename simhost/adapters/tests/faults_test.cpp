// A faulty adapter as the scenario makes one: chosen OIDs fail in both directions, chosen
// queries answer nonsense of their answer's size, and everything else stays as it was.
#include "adapter_fixture.h"

namespace {

using Faults = AdapterFixture;

AdapterConfig Faulty(std::set<NDIS_OID> fail, std::set<NDIS_OID> garbage) {
    AdapterConfig config = ConfigOf(AdapterModel::AX10);
    config.failOids = std::move(fail);
    config.garbageOids = std::move(garbage);
    return config;
}

TEST_F(Faults, FailedOidsFailQueriesAndSetsAndChangeNothing) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter =
        Make(Faulty({OID_802_11_SSID, OID_GEN_XMIT_OK, OID_KS_ADAPTER_ID}, {}), StoredSsid("home"));
    Pass(2s);
    for (NDIS_OID oid : {OID_802_11_SSID, OID_GEN_XMIT_OK, OID_KS_ADAPTER_ID}) {
        std::vector<BYTE> out(36, 0xCC);
        EXPECT_EQ(Query(adapter, oid, out), NDIS_STATUS_FAILURE) << std::hex << oid;
        EXPECT_EQ(out, std::vector<BYTE>(36, 0xCC)) << std::hex << oid;  // nothing written
    }
    // The set fails too, and the adapter stays on the network it had.
    EXPECT_EQ(SetSsid(adapter, "elsewhere"), NDIS_STATUS_FAILURE);
    Pass(1s);
    EXPECT_TRUE(Associated(adapter));
    EXPECT_EQ(adapter.Status(now).desiredSsid, Bytes("home"));
    // The OIDs beside them answer as before.
    EXPECT_GT(Ulong(adapter, OID_GEN_RCV_OK), 0u);
    EXPECT_EQ(Ulong(adapter, OID_KS_DRIVER_BUILD), 15u);
}

// Each garbage answer is the real answer's size (at least one item for the BSSID list, so its
// lengths lie), every byte 0xFF: an SSID length of 0xFFFFFFFF, a list claiming 0xFFFFFFFF items
// of 0xFFFFFFFF bytes, a private read's value 0xFF.
TEST_F(Faults, GarbageAnswersKeepTheirSizeAndLie) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter =
        Make(Faulty({}, {OID_802_11_SSID, OID_802_11_BSSID_LIST, OID_KS_PRIVATE_READ,
                         OID_GEN_XMIT_OK, OID_802_11_BSSID}));
    struct Case {
        NDIS_OID oid;
        ULONG bufferLength;
        ULONG answerLength;
    };
    const Case cases[] = {
        {OID_802_11_SSID, 36, 36},
        {OID_GEN_XMIT_OK, 4, 4},
        // No scan has completed yet: the real list is the count alone.
        {OID_802_11_BSSID_LIST, 19996, 4 + NDIS_WLAN_BSSID_EX_FIXED_SIZE},
        {OID_802_11_BSSID_LIST, 40, 40},  // no room for an item: what fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.oid << std::dec << " in " << c.bufferLength);
        std::vector<BYTE> out(c.bufferLength, 0xCC);
        ASSERT_EQ(Query(adapter, c.oid, out), NDIS_STATUS_SUCCESS);
        EXPECT_EQ(out, std::vector<BYTE>(c.answerLength, 0xFF));
    }
    // The private read's payload comes back garbled, its value byte included.
    std::vector<BYTE> read = {7, 23, 1, 0, 0, 0};
    ASSERT_EQ(Query(adapter, OID_KS_PRIVATE_READ, read), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(read, std::vector<BYTE>(5, 0xFF));

    // A query that fails for its own reason (not associated yet) still fails.
    std::vector<BYTE> bssid(6);
    EXPECT_EQ(Query(adapter, OID_802_11_BSSID, bssid), NDIS_STATUS_ADAPTER_NOT_READY);
    // A buffer too short is still refused as such.
    std::vector<BYTE> shortSsid(35);
    EXPECT_EQ(Query(adapter, OID_802_11_SSID, shortSsid), NDIS_STATUS_INVALID_LENGTH);
    // Sets of a garbage OID work: the adapter joins the network named.
    EXPECT_EQ(SetSsid(adapter, "home"), NDIS_STATUS_SUCCESS);
    Pass(1s);
    EXPECT_TRUE(adapter.Status(now).associated);
}

}  // namespace
