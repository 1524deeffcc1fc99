/*
 * Checks the contract of the adapter's Query and Set calls at their edges: buffer lengths, unknown
 * OIDs, and values just inside and just outside their range. Most of the checks are tables or
 * loops that send one request at a time and compare the status with the byte counts or with a
 * value read back. A refused request must leave no trace, which is shown by comparing snapshots of
 * the adapter. WEP status gets its own test because the value read there depends on the stored key
 * as well as on the last set.
 */
#include "adapter_fixture.h"

namespace {

using Requests = AdapterFixture;

TEST_F(Requests, ShortBuffersGetBytesNeededAndNothingIsTouchedOutside) {
    world.AddNetwork(Network(1, "home"));
    world.AddNetwork(WepNetwork(2, "locked", "abcde"));
    // Three kinds of adapter are tried, since each supports its own list of OIDs.
    for (AdapterModel model :
         {AdapterModel::AX10, AdapterModel::Kestrin11b, AdapterModel::WiredEthernet}) {
        SimAdapter& adapter = Make(model);
        Pass(2s);  // associated, the start scan done: every answer at its fullest
        for (NDIS_OID oid : SupportedOids(TraitsOf(model))) {
            std::vector<BYTE> full(20000);
            // Query cuts the vector down to the bytes written, so afterwards full.size() is the
            // length of the complete answer. The loop below then tries each shorter length from 0
            // up.
            NDIS_STATUS fullStatus = Query(adapter, oid, full);
            if (fullStatus != NDIS_STATUS_SUCCESS) {
                continue;  // set-only, or nothing to answer now
            }
            for (size_t length = 0; length < full.size(); ++length) {
                // Exactly sized heap buffers: a byte written past the end is an ASan error.
                std::vector<BYTE> buffer(length, 0xCC);
                ULONG written = 0;
                ULONG needed = 0;
                NDIS_STATUS status = adapter.Query(now, oid, buffer.data(),
                                                   static_cast<ULONG>(length), written, needed);
                SCOPED_TRACE(testing::Message()
                             << std::hex << oid << std::dec << " length " << length);
                // A short buffer has two legal outcomes. Either a shorter form of the answer fits
                // and is written within the length, or the call fails, writes nothing and asks for
                // more than it was given.
                if (status == NDIS_STATUS_SUCCESS) {
                    EXPECT_LE(written, length);  // a shorter form (link quality, rates)
                } else {
                    EXPECT_EQ(status, NDIS_STATUS_INVALID_LENGTH);
                    EXPECT_GT(needed, length);
                    EXPECT_EQ(written, 0u);
                }
            }
        }
    }
}

TEST_F(Requests, NeededSizesOfTheProgramsBuffers) {
    SimAdapter& adapter = Make(AdapterModel::AX10);
    struct Case {
        NDIS_OID oid;
        ULONG length;
        ULONG needed;
    };
    // Most rows are one byte short of a fixed size, such as 35 for an SSID record of 36 (a 4-byte
    // length and 32 bytes of name). The network type list is different: 8 bytes would hold the
    // count and one type, but this adapter needs 16, the count and three types.
    for (const Case& c :
         {Case{OID_802_11_SSID, 35, 36}, Case{OID_802_11_CONFIGURATION, 31, 32},
          Case{OID_802_11_STATISTICS, 103, 104}, Case{OID_GEN_XMIT_OK, 3, 4},
          Case{OID_KS_CHANNEL_AVAILABILITY, 55, 56},
          Case{OID_802_11_NETWORK_TYPES_SUPPORTED, 8, 16}, Case{OID_802_3_CURRENT_ADDRESS, 5, 6}}) {
        std::vector<BYTE> buffer(c.length);
        ULONG written = 1;
        ULONG needed = 0;
        EXPECT_EQ(adapter.Query(now, c.oid, buffer.data(), c.length, written, needed),
                  NDIS_STATUS_INVALID_LENGTH)
            << std::hex << c.oid;
        EXPECT_EQ(needed, c.needed) << std::hex << c.oid;
    }
    // Both forms of the 802.11 statistics, with their own Length.
    for (ULONG length : {104u, 176u, 200u}) {
        std::vector<BYTE> buffer(length);
        ASSERT_EQ(Query(adapter, OID_802_11_STATISTICS, buffer), NDIS_STATUS_SUCCESS);
        ULONG expected = length >= 176 ? 176 : 104;
        EXPECT_EQ(buffer.size(), expected);
        EXPECT_EQ(le::LoadU32(buffer.data()), expected);
    }
}

// Goes through each supported OID with lengths from 0 to 47 in exactly sized heap buffers, so a
// read past the end shows up under ASan. Which status comes back is left open; only the byte
// counts have to be consistent.
TEST_F(Requests, ShortSetBuffersAreNeverReadPast) {
    SimAdapter& adapter = Make(AdapterModel::AX10);
    for (NDIS_OID oid : SupportedOids(TraitsOf(AdapterModel::AX10))) {
        for (size_t length = 0; length < 48; ++length) {
            std::vector<BYTE> buffer(length, 0);
            // The Length and key length fields need 12 bytes to be present. Filled in this way,
            // the record claims 100 bytes and a 13-byte key while the buffer has at most 47, so an
            // adapter that believed the record would read outside it.
            if (length >= 12 && oid == OID_802_11_ADD_WEP) {
                le::StoreU32(buffer.data(), 100);  // a Length beyond the buffer
                le::StoreU32(buffer.data() + 8, 13);
            }
            ULONG read = 0;
            ULONG needed = 0;
            NDIS_STATUS status =
                adapter.Set(now, oid, buffer.data(), static_cast<ULONG>(length), read, needed);
            EXPECT_LE(read, length);
            if (status == NDIS_STATUS_INVALID_LENGTH) {
                EXPECT_GT(needed, length) << std::hex << oid << std::dec << " " << length;
            }
        }
    }
}

TEST_F(Requests, UnknownOidsAndOidsOfOtherKinds) {
    // All three references are used after the later Make calls, so the fixture must keep its
    // adapters at fixed addresses while it adds more.
    SimAdapter& wireless = Make(AdapterModel::AX10);
    SimAdapter& foreign = Make(AdapterModel::ForeignWireless);
    SimAdapter& wired = Make(AdapterModel::WiredEthernet);
    struct Case {
        SimAdapter* adapter;
        NDIS_OID oid;
        NDIS_STATUS query;
        NDIS_STATUS set;
    };
    // INVALID_OID means that this kind of adapter does not know the OID at all; NOT_SUPPORTED
    // means that it knows the OID but not in this direction. The signal strength query gives
    // ADAPTER_NOT_READY because no network is on the air and so nothing is associated.
    const Case cases[] = {
        {&wireless, 0x12345678, NDIS_STATUS_INVALID_OID, NDIS_STATUS_INVALID_OID},
        {&wireless, 0x0D010999, NDIS_STATUS_INVALID_OID, NDIS_STATUS_INVALID_OID},
        {&wireless, 0xFF110699, NDIS_STATUS_INVALID_OID, NDIS_STATUS_INVALID_OID},
        {&wireless, OID_GEN_XMIT_OK, NDIS_STATUS_SUCCESS, NDIS_STATUS_NOT_SUPPORTED},
        {&wireless, OID_802_11_RSSI, NDIS_STATUS_ADAPTER_NOT_READY, NDIS_STATUS_NOT_SUPPORTED},
        {&wireless, OID_802_11_BSSID_LIST_SCAN, NDIS_STATUS_NOT_SUPPORTED, NDIS_STATUS_SUCCESS},
        {&wireless, OID_KS_CLEAR_STATISTICS, NDIS_STATUS_NOT_SUPPORTED, NDIS_STATUS_SUCCESS},
        {&wireless, OID_KS_ADAPTER_ID, NDIS_STATUS_SUCCESS, NDIS_STATUS_NOT_SUPPORTED},
        {&foreign, OID_KS_CHANNEL, NDIS_STATUS_INVALID_OID, NDIS_STATUS_INVALID_OID},
        {&foreign, OID_KS_ADAPTER_ID, NDIS_STATUS_SUCCESS, NDIS_STATUS_NOT_SUPPORTED},
        {&wired, OID_802_11_SSID, NDIS_STATUS_INVALID_OID, NDIS_STATUS_INVALID_OID},
        {&wired, OID_KS_ADAPTER_ID, NDIS_STATUS_INVALID_OID, NDIS_STATUS_INVALID_OID},
        {&wired, OID_802_3_XMIT_DEFERRED, NDIS_STATUS_SUCCESS, NDIS_STATUS_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        ULONG value = 0;
        EXPECT_EQ(QueryUlong(*c.adapter, c.oid, value), c.query) << std::hex << c.oid;
        EXPECT_EQ(SetUlong(*c.adapter, c.oid, 0), c.set) << std::hex << c.oid;
    }
}

// Lays the fields out as little-endian 32-bit values from offset 0 and leaves the rest zero. The
// size must be at least four bytes per field, as nothing here checks it. Record({17, 4, 5}, 18)
// gives Length 17, key index 4, key length 5 and six zero bytes.
std::vector<BYTE> Record(std::initializer_list<ULONG> fields, size_t size) {
    std::vector<BYTE> record(size, 0);
    size_t offset = 0;
    for (ULONG field : fields) {
        le::StoreU32(record.data() + offset, field);
        offset += 4;
    }
    return record;
}

TEST_F(Requests, OutOfRangeSetsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        AdapterModel model;
        NDIS_OID oid;
        std::vector<BYTE> data;
        NDIS_STATUS status;
    };
    auto u = [](ULONG v) { return Record({v}, 4); };
    // Each row is meant to break one rule only. A WEP record's Length is 12 plus its key length:
    // 18 agrees with a key of 6, so the key size is refused, while 16 is one short for a key of 5.
    // Length 25 agrees with a key of 13, but the buffer ends at 24, hence INVALID_LENGTH.
    // Configuration frequencies are in kHz: 2413000 lies between channels 1 and 2, and 2472000 is
    // channel 13.
    const Case cases[] = {
        {"mode 3", AdapterModel::AX10, OID_802_11_INFRASTRUCTURE_MODE, u(3),
         NDIS_STATUS_INVALID_DATA},
        {"auth 8", AdapterModel::AX10, OID_802_11_AUTHENTICATION_MODE, u(8),
         NDIS_STATUS_INVALID_DATA},
        {"WEP key absent is no setting", AdapterModel::AX10, OID_802_11_WEP_STATUS, u(2),
         NDIS_STATUS_INVALID_DATA},
        {"WEP status 8", AdapterModel::AX10, OID_802_11_WEP_STATUS, u(8), NDIS_STATUS_INVALID_DATA},
        {"FH type", AdapterModel::AX10, OID_802_11_NETWORK_TYPE_IN_USE, u(0),
         NDIS_STATUS_INVALID_DATA},
        {"802.11a on b/g", AdapterModel::AX20, OID_802_11_NETWORK_TYPE_IN_USE, u(2),
         NDIS_STATUS_INVALID_DATA},
        {"fragmentation 255", AdapterModel::AX10, OID_802_11_FRAGMENTATION_THRESHOLD, u(255),
         NDIS_STATUS_INVALID_DATA},
        {"fragmentation 2347", AdapterModel::AX10, OID_802_11_FRAGMENTATION_THRESHOLD, u(2347),
         NDIS_STATUS_INVALID_DATA},
        {"RTS 2348", AdapterModel::AX10, OID_802_11_RTS_THRESHOLD, u(2348),
         NDIS_STATUS_INVALID_DATA},
        {"power mode 3", AdapterModel::AX10, OID_802_11_POWER_MODE, u(3), NDIS_STATUS_INVALID_DATA},
        {"rate 13", AdapterModel::AX10, OID_KS_RATE_INDEX, u(13), NDIS_STATUS_INVALID_DATA},
        {"rate 5 on 802.11b", AdapterModel::Kestrin11b, OID_KS_RATE_INDEX, u(5),
         NDIS_STATUS_INVALID_DATA},
        {"channel 0", AdapterModel::AX10, OID_KS_CHANNEL, u(0), NDIS_STATUS_INVALID_DATA},
        {"channel 57", AdapterModel::AX10, OID_KS_CHANNEL, u(57), NDIS_STATUS_INVALID_DATA},
        {"channel 12 under FCC", AdapterModel::AX10, OID_KS_CHANNEL, u(12),
         NDIS_STATUS_INVALID_DATA},
        {"5 GHz channel on b/g", AdapterModel::AX20, OID_KS_CHANNEL, u(30),
         NDIS_STATUS_INVALID_DATA},
        {"radio 2", AdapterModel::AX10, OID_KS_RADIO_OFF, u(2), NDIS_STATUS_INVALID_DATA},
        {"operation mode 4", AdapterModel::AX10, OID_KS_OPERATION_MODE, u(4),
         NDIS_STATUS_INVALID_DATA},
        {"SSID of 33", AdapterModel::AX10, OID_802_11_SSID, Record({33}, 36),
         NDIS_STATUS_INVALID_DATA},
        {"SSID record of 35 bytes", AdapterModel::AX10, OID_802_11_SSID, Record({3}, 35),
         NDIS_STATUS_INVALID_LENGTH},
        {"WEP key of 6", AdapterModel::AX10, OID_802_11_ADD_WEP, Record({18, 0, 6}, 19),
         NDIS_STATUS_INVALID_DATA},
        {"WEP Length short of its key", AdapterModel::AX10, OID_802_11_ADD_WEP,
         Record({16, 0, 5}, 17), NDIS_STATUS_INVALID_DATA},
        {"WEP key index 4", AdapterModel::AX10, OID_802_11_ADD_WEP, Record({17, 4, 5}, 18),
         NDIS_STATUS_INVALID_DATA},
        {"WEP per-client key", AdapterModel::AX10, OID_802_11_ADD_WEP,
         Record({17, 0x40000000, 5}, 18), NDIS_STATUS_INVALID_DATA},
        {"WEP Length beyond the buffer", AdapterModel::AX10, OID_802_11_ADD_WEP,
         Record({25, 0, 13}, 24), NDIS_STATUS_INVALID_LENGTH},
        {"remove key 4", AdapterModel::AX10, OID_802_11_REMOVE_WEP, u(4), NDIS_STATUS_INVALID_DATA},
        {"remove with the transmit bit", AdapterModel::AX10, OID_802_11_REMOVE_WEP, u(0x80000000),
         NDIS_STATUS_INVALID_DATA},
        {"configuration off the table", AdapterModel::AX10, OID_802_11_CONFIGURATION,
         Record({32, 100, 0, 2413000}, 32), NDIS_STATUS_INVALID_DATA},
        {"configuration on channel 13 under FCC", AdapterModel::AX10, OID_802_11_CONFIGURATION,
         Record({32, 100, 0, 2472000}, 32), NDIS_STATUS_INVALID_DATA},
        {"beacon period 0", AdapterModel::AX10, OID_802_11_CONFIGURATION,
         Record({32, 0, 0, 2437000}, 32), NDIS_STATUS_INVALID_DATA},
        {"clear with a value", AdapterModel::AX10, OID_KS_CLEAR_STATISTICS, u(1),
         NDIS_STATUS_INVALID_DATA},
        {"packet filter bits of token ring", AdapterModel::AX10, OID_GEN_CURRENT_PACKET_FILTER,
         u(0x1000), NDIS_STATUS_NOT_SUPPORTED},
        {"look-ahead beyond the maximum", AdapterModel::AX10, OID_GEN_CURRENT_LOOKAHEAD, u(257),
         NDIS_STATUS_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh adapter for each row keeps one row's result from affecting the next.
        SimAdapter& adapter = Make(c.model);
        std::vector<std::vector<BYTE>> before = Snapshot(adapter);
        EXPECT_EQ(Set(adapter, c.oid, c.data), c.status);
        // The clock has not moved since the first snapshot, so any difference comes from the
        // refused set.
        EXPECT_EQ(Snapshot(adapter), before);
    }
}

TEST_F(Requests, InRangeSetsAreReadBack) {
    SimAdapter& adapter = Make(AdapterModel::AX10);
    struct Case {
        NDIS_OID oid;
        ULONG value;
    };
    // Several values are the last legal ones beside a refused neighbour in the test above: 256 and
    // 2346 against 255 and 2347 for fragmentation, 2347 against 2348 for RTS, 12 against 13 for
    // the rate, 56 against 57 for the channel.
    for (const Case& c :
         {Case{OID_802_11_FRAGMENTATION_THRESHOLD, 256},
          Case{OID_802_11_FRAGMENTATION_THRESHOLD, 2346}, Case{OID_802_11_RTS_THRESHOLD, 0},
          Case{OID_802_11_RTS_THRESHOLD, 2347}, Case{OID_802_11_POWER_MODE, 2},
          Case{OID_KS_RATE_INDEX, 12}, Case{OID_KS_RATE_INDEX, 0}, Case{OID_KS_CHANNEL, 56},
          Case{OID_802_11_NETWORK_TYPE_IN_USE, 2}, Case{OID_802_11_AUTHENTICATION_MODE, 2},
          Case{OID_GEN_CURRENT_PACKET_FILTER, 0x0B}}) {
        // Stops at a refused set, since the value read back would then say nothing about this row.
        ASSERT_EQ(SetUlong(adapter, c.oid, c.value), NDIS_STATUS_SUCCESS) << std::hex << c.oid;
        EXPECT_EQ(Ulong(adapter, c.oid), c.value) << std::hex << c.oid;
    }
    // The desktop's channel set: a configuration with the frequency of the position.
    ASSERT_EQ(Set(adapter, OID_802_11_CONFIGURATION, Record({32, 100, 0, 5180000, 16}, 32)),
              NDIS_STATUS_SUCCESS);
    // The channel OID counts positions in the channel table, not 802.11 channel numbers: 5180000
    // kHz is channel 36 and sits at position 30.
    EXPECT_EQ(Ulong(adapter, OID_KS_CHANNEL), 30u);
}

TEST_F(Requests, WepStatusReportsAnAbsentKey) {
    SimAdapter& adapter = Make(AdapterModel::AX10);
    SetUlong(adapter, OID_802_11_WEP_STATUS, Ndis802_11WEPEnabled);
    // Enabling WEP without a key succeeds, but the status reads back as key absent. That value is
    // only reported; setting it is refused.
    EXPECT_EQ(Ulong(adapter, OID_802_11_WEP_STATUS), ULONG{Ndis802_11WEPKeyAbsent});
    // Adding the key is enough to turn the status to enabled: the earlier enable request is
    // remembered and need not be sent again.
    AddWep(adapter, 0, "abcdefghijklm", true);
    EXPECT_EQ(Ulong(adapter, OID_802_11_WEP_STATUS), ULONG{Ndis802_11WEPEnabled});
    // The CE edition sends an empty key for an empty key text: it clears the key.
    EXPECT_EQ(AddWep(adapter, 0, "", true), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(Ulong(adapter, OID_802_11_WEP_STATUS), ULONG{Ndis802_11WEPKeyAbsent});
    // The key was just cleared, so a new one goes in first to give the remove request something to
    // remove.
    AddWep(adapter, 0, "abcde", true);
    EXPECT_EQ(SetUlong(adapter, OID_802_11_REMOVE_WEP, 0), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(Ulong(adapter, OID_802_11_WEP_STATUS), ULONG{Ndis802_11WEPKeyAbsent});
}

}  // namespace
