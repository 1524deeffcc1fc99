/*
 * Checks how a simulated adapter presents itself: its identity for each model, the channels its
 * zone and bands allow, and its refusals while stopped. Expected values come from tables in the
 * tests and from the AdapterConfig, which Make takes by value, so the test's own copy stays usable
 * for comparison. Requests pass through the fixture's helpers, which trim successful answers to
 * their real length, and several checks rely on that length.
 */
#include "adapter_fixture.h"
#include "kestrin_ids.h"

namespace {

using Identity = AdapterFixture;

// Builds the buffer that serves as both request and answer: operation, start offset, 16-bit count,
// then room for the data, which comes back from byte 4 on. The size must therefore be at least 4
// plus count, as in 10 for the 6 bytes of a MAC address.
std::vector<BYTE> PrivateRead(BYTE start, USHORT count, size_t size) {
    std::vector<BYTE> payload(size, 0);
    payload[0] = KsPrivateReadOperation;
    payload[1] = start;
    le::StoreU16(payload.data() + 2, count);
    return payload;
}

TEST_F(Identity, EachModelAnswersAsItsDriverWould) {
    struct Case {
        AdapterModel model;
        ULONG physicalMedium;
        NDIS_STATUS identifierStatus;
        ULONG identifier;
        ULONG networkTypes;  // 0: no 802.11 OIDs at all
        bool privateOids;
    };
    // The foreign model answers the identifier query but no other private OID, so a successful
    // answer does not by itself prove a Kestrin adapter; the value has to be tested. The wired
    // model's 0xFFFFFFFF is what QueryUlong leaves after a failure, and it must not pass as a
    // Kestrin identifier either.
    const Case cases[] = {
        {AdapterModel::AX10, 1, NDIS_STATUS_SUCCESS, AdapterIdAX10, 3, true},
        {AdapterModel::AX20, 1, NDIS_STATUS_SUCCESS, AdapterIdAX20, 2, true},
        {AdapterModel::Kestrin11b, 1, NDIS_STATUS_SUCCESS, AdapterId11b, 1, true},
        {AdapterModel::ForeignWireless, 1, NDIS_STATUS_SUCCESS, 0x00011B0F, 2, false},
        {AdapterModel::WiredEthernet, 0, NDIS_STATUS_INVALID_OID, 0xFFFFFFFF, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DefaultDescription(c.model));
        AdapterConfig config = ConfigOf(c.model);
        SimAdapter& adapter = Make(config);

        EXPECT_EQ(Ulong(adapter, OID_GEN_PHYSICAL_MEDIUM), c.physicalMedium);
        ULONG identifier = 0;
        EXPECT_EQ(QueryUlong(adapter, OID_KS_ADAPTER_ID, identifier), c.identifierStatus);
        EXPECT_EQ(identifier, c.identifier);
        EXPECT_EQ(IsKestrinAdapterId(identifier), c.privateOids);
        EXPECT_EQ(Ulong(adapter, OID_GEN_HARDWARE_STATUS), 0u);
        EXPECT_EQ(Ulong(adapter, OID_GEN_VENDOR_DRIVER_VERSION), config.driverVersion);

        std::vector<BYTE> mac(6);
        ASSERT_EQ(Query(adapter, OID_802_3_CURRENT_ADDRESS, mac), NDIS_STATUS_SUCCESS);
        EXPECT_TRUE(std::equal(mac.begin(), mac.end(), config.mac.begin()));

        std::vector<BYTE> description(512);
        ASSERT_EQ(Query(adapter, OID_GEN_VENDOR_DESCRIPTION, description), NDIS_STATUS_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(description.data())),
                  DefaultDescription(c.model));
        // The answer was cut to the bytes written, so a zero at the end shows that the terminator
        // is counted in the reported length.
        EXPECT_EQ(description.back(), 0);

        std::vector<BYTE> types(256);
        NDIS_STATUS typesStatus = Query(adapter, OID_802_11_NETWORK_TYPES_SUPPORTED, types);
        if (c.networkTypes == 0) {
            EXPECT_EQ(typesStatus, NDIS_STATUS_INVALID_OID);
        } else {
            ASSERT_EQ(typesStatus, NDIS_STATUS_SUCCESS);
            EXPECT_EQ(le::LoadU32(types.data()), c.networkTypes);
            // A 4-byte count is followed by 4 bytes for each type: three types make 16 bytes, one
            // makes 8.
            EXPECT_EQ(types.size(), 4 + 4 * c.networkTypes);
        }

        // The CE edition reads the MAC address as 6 bytes from offset 0 of the private space.
        std::vector<BYTE> read = PrivateRead(0, 6, 10);
        NDIS_STATUS readStatus = Query(adapter, OID_KS_PRIVATE_READ, read);
        ULONG build = 0;
        NDIS_STATUS buildStatus = QueryUlong(adapter, OID_KS_DRIVER_BUILD, build);
        if (c.privateOids) {
            ASSERT_EQ(readStatus, NDIS_STATUS_SUCCESS);
            EXPECT_TRUE(std::equal(config.mac.begin(), config.mac.end(), read.begin() + 4));
            EXPECT_EQ(buildStatus, NDIS_STATUS_SUCCESS);
            EXPECT_EQ(build, config.driverBuild);
        } else {
            EXPECT_EQ(readStatus, NDIS_STATUS_INVALID_OID);
            EXPECT_EQ(buildStatus, NDIS_STATUS_INVALID_OID);
        }
    }
}

TEST_F(Identity, ChannelAvailabilityFollowsZoneAndBands) {
    struct Case {
        AdapterModel model;
        ULONG zone;
        std::vector<ULONG> usable;  // a few positions that must be usable
        std::vector<ULONG> unusable;
    };
    // A channel has to be allowed by the zone and lie in a band of the model. Zone 15 shows both:
    // the AX10 may use positions 15 and 56, while the AX20 loses them in the same zone.
    const Case cases[] = {
        {AdapterModel::AX10, 0, {1, 11, 30, 56}, {12, 13, 14, 15, 23}},  // FCC
        {AdapterModel::AX10, 2, {1, 13, 30}, {14, 56}},                  // ETSI
        {AdapterModel::AX10, 1, {14, 16, 24, 29}, {15}},                 // TELEC
        {AdapterModel::AX10, 15, {1, 14, 15, 56}, {}},                   // ALLBAND
        {AdapterModel::AX20, 15, {1, 14}, {15, 30, 56}},                 // b/g only
        {AdapterModel::Kestrin11b, 61, {1, 14}, {15, 30}},               // JAPAN
        {AdapterModel::AX10, 110, {1, 11, 52}, {12, 13}},                // UNITED_STATES
        {AdapterModel::AX10, 46, {1, 13, 30}, {14, 52}},                 // FRANCE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        AdapterConfig config = ConfigOf(c.model);
        config.zone = c.zone;
        SimAdapter& adapter = Make(config);
        EXPECT_EQ(Ulong(adapter, OID_KS_ZONE), c.zone);
        std::vector<BYTE> channels(56);
        ASSERT_EQ(Query(adapter, OID_KS_CHANNEL_AVAILABILITY, channels), NDIS_STATUS_SUCCESS);
        for (ULONG position : c.usable) {
            // Positions count from 1 and the answer has one byte for each of the 56, so position
            // 14 is found at index 13.
            EXPECT_EQ(channels[position - 1], 1) << position;
        }
        for (ULONG position : c.unusable) {
            EXPECT_EQ(channels[position - 1], 0) << position;
        }
    }
}

TEST_F(Identity, AZoneSetChangesTheChannelsAndIsReadBack) {
    // The CE edition writes back the zone it read at the start of every apply.
    SimAdapter& adapter = Make(AdapterModel::AX20);
    ASSERT_EQ(SetUlong(adapter, OID_KS_ZONE, Ulong(adapter, OID_KS_ZONE)), NDIS_STATUS_SUCCESS);
    ASSERT_EQ(SetUlong(adapter, OID_KS_ZONE, 2), NDIS_STATUS_SUCCESS);
    std::vector<BYTE> channels(56);
    Query(adapter, OID_KS_CHANNEL_AVAILABILITY, channels);
    // Index 12 is position 13, which zone 2 allows and the FCC zone does not, so the set has taken
    // effect on the channels.
    EXPECT_EQ(channels[12], 1);
    // The refused value must leave the earlier zone in place, which the next check reads back as
    // 2.
    EXPECT_EQ(SetUlong(adapter, OID_KS_ZONE, 256), NDIS_STATUS_INVALID_DATA);
    EXPECT_EQ(Ulong(adapter, OID_KS_ZONE), 2u);
    // A code beyond the zone table keeps the FCC channels.
    ASSERT_EQ(SetUlong(adapter, OID_KS_ZONE, 200), NDIS_STATUS_SUCCESS);
    Query(adapter, OID_KS_CHANNEL_AVAILABILITY, channels);
    // Position 11 usable and position 12 not is the upper edge of the FCC range in the 2.4 GHz
    // band. Zone 2 allowed 12 and 13, so this also shows that its channels are gone.
    EXPECT_EQ(channels[10], 1);
    EXPECT_EQ(channels[11], 0);
}

TEST_F(Identity, AStoppedAdapterAnswersNothing) {
    SimAdapter& adapter = Make(AdapterModel::AX10);
    adapter.Stop();
    ULONG value = 0;
    EXPECT_EQ(QueryUlong(adapter, OID_GEN_PHYSICAL_MEDIUM, value), NDIS_STATUS_ADAPTER_NOT_READY);
    EXPECT_EQ(SetSsid(adapter, "x"), NDIS_STATUS_ADAPTER_NOT_READY);
    // The same object can be started again after Stop, and it answers at once without an Advance.
    adapter.Start(now, {});
    EXPECT_EQ(Ulong(adapter, OID_GEN_PHYSICAL_MEDIUM), 1u);
}

}  // namespace
