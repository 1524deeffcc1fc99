// The request functions against a whole computer in the test process: what reaches the adapter
// (its request trace), what a failure leaves in the caller's output, and the value helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "in_process_computer.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "win32/ndis_oids.h"

namespace {

// Each fixture test opens one wireless and one wired adapter by the two names here, which must
// match the deviceName strings in the scenario. SetUp empties the request trace last, so its
// entries are the requests the test itself makes. A test checks status and output, then reads the
// trace by index; the indexes follow the order of the calls, so adding or moving a call shifts
// those after it. The helper test at the end boots no computer.
constexpr const char* kAx10 = "{00000000-0000-0000-0000-00000000A001}";
constexpr const char* kWired = "{00000000-0000-0000-0000-00000000E001}";

// An AX10 whose radio has a switch software cannot move (item 23 is 1), and a wired adapter
// that answers no 802.11 and no private OID. No network: the AX10 never associates.
const char* const kScenario = R"({"os": {"name": "xp", "servicePack": 2},
  "adapters": [
    {"model": "AX10", "mac": "00:0A:1B:00:00:01", "zeroConfig": false, "hardwareSwitch": true,
     "deviceName": "{00000000-0000-0000-0000-00000000A001}"},
    {"model": "ethernet", "mac": "00:50:00:00:00:01",
     "deviceName": "{00000000-0000-0000-0000-00000000E001}"}]})";

class NdisRequestsTest : public InProcessComputer {
  protected:
    void SetUp() override {
        Boot(kScenario);
        adapter = W32N_OpenAdapterA((std::string("\\Device\\") + kAx10).c_str());
        // The request functions treat both -1 and 0 as no adapter, so the handle must be above
        // zero before any test relies on it.
        ASSERT_GT(adapter, 0);
        wired = W32N_OpenAdapterA((std::string("\\Device\\") + kWired).c_str());
        ASSERT_GT(wired, 0);
        // Done after both opens, so that nothing from booting or opening can count towards the
        // trace sizes asserted below.
        computer->ClearTrace();
    }
    void TearDown() override {
        // The handles were opened after Boot, so they are closed before the base class's TearDown.
        W32N_CloseAdapter(adapter);
        W32N_CloseAdapter(wired);
        InProcessComputer::TearDown();
    }

    // Returns a copy, so a vector already taken does not grow with later requests.
    std::vector<TraceEntry> Trace() { return computer->TraceSnapshotOf().entries; }

    // Both handles start invalid because TearDown runs even when an assertion stops SetUp early.
    W32N_HANDLE adapter = W32N_INVALID_HANDLE;
    W32N_HANDLE wired = W32N_INVALID_HANDLE;
};

TEST_F(NdisRequestsTest, NoAdapterFailsWithoutARequestAndLeavesTheOutputAlone) {
    for (W32N_HANDLE none : {W32N_HANDLE(-1), W32N_HANDLE(0)}) {
        // The starting values differ from 0 and 0xFFFFFFFF, the values a failed query could leave,
        // so a stray write would show.
        ULONG value = 0x12345678;
        BYTE buffer[6] = {1, 2, 3, 4, 5, 6};
        BYTE item = 0x55;
        const ULONG word = 9;
        EXPECT_EQ(NdisQueryUlong(none, OID_GEN_LINK_SPEED, &value), RequestFailure);
        EXPECT_EQ(NdisQueryBuffer(none, OID_802_3_CURRENT_ADDRESS, buffer, 6), RequestFailure);
        EXPECT_EQ(NdisQueryPrivateByte(none, KsRadioSwitchItemAX10, &item), RequestFailure);
        EXPECT_EQ(NdisSetUlong(none, OID_802_11_RTS_THRESHOLD, 500), RequestFailure);
        EXPECT_EQ(NdisSetBuffer(none, OID_802_11_RTS_THRESHOLD, &word, 4), RequestFailure);
        EXPECT_EQ(value, 0x12345678u) << none;
        EXPECT_EQ(buffer[0], 1) << none;
        EXPECT_EQ(buffer[5], 6) << none;
        EXPECT_EQ(item, 0x55) << none;
    }
    // Five functions on two handles make ten calls, and none may reach the adapter: the handle is
    // checked before any request is built.
    EXPECT_TRUE(Trace().empty());
}

TEST_F(NdisRequestsTest, QueriesGiveTheAnswerOrTheirFailureValue) {
    ULONG medium = 0;
    EXPECT_EQ(NdisQueryUlong(adapter, OID_GEN_PHYSICAL_MEDIUM, &medium), 0u);
    EXPECT_EQ(medium, 1u) << "wireless";
    BYTE mac[6] = {};
    EXPECT_EQ(NdisQueryBuffer(adapter, OID_802_3_CURRENT_ADDRESS, mac, sizeof mac), 0u);
    EXPECT_EQ(FormatMacAddress(mac), "00:0A:1B:00:00:01");

    // Not associated: the RSSI query fails, and whatever the caller had becomes 0xFFFFFFFF.
    ULONG rssi = 0x12345678;
    EXPECT_NE(NdisQueryUlong(adapter, OID_802_11_RSSI, &rssi), 0u);
    EXPECT_EQ(rssi, 0xFFFFFFFFu);
    ULONG build = 0;
    // The wired adapter answers no private OID, so this is the same failure path through a
    // different cause.
    EXPECT_NE(NdisQueryUlong(wired, OID_KS_DRIVER_BUILD, &build), 0u);
    EXPECT_EQ(build, 0xFFFFFFFFu);

    // A private read takes payload byte 4, which a failed read leaves 0.
    BYTE indicator = 0x55;
    EXPECT_EQ(NdisQueryPrivateByte(adapter, KsRadioSwitchItemAX10, &indicator), 0u);
    EXPECT_EQ(indicator, 1);
    indicator = 0x55;
    // Here 0 is a real answer with status 0. The wired read below leaves the same 0 with a failing
    // status, because the payload's byte 4 starts at 0, so only the status tells the two apart.
    EXPECT_EQ(NdisQueryPrivateByte(adapter, KsRadioSwitchItemAX20, &indicator), 0u);
    EXPECT_EQ(indicator, 0) << "the AX10 has no indicator at item 24";
    indicator = 0x55;
    EXPECT_NE(NdisQueryPrivateByte(wired, KsRadioSwitchItemAX10, &indicator), 0u);
    EXPECT_EQ(indicator, 0);

    const std::vector<TraceEntry> trace = Trace();
    // Four plain queries take indexes 0 to 3 and the three private reads 4 to 6. Failed queries
    // are counted too, since they still reached the adapter.
    ASSERT_EQ(trace.size(), 7u);
    EXPECT_EQ(trace[0].oid, OID_GEN_PHYSICAL_MEDIUM);
    EXPECT_EQ(trace[0].type, TraceRequestType::Query);
    EXPECT_EQ(trace[0].length, 4u);
    EXPECT_EQ(trace[1].length, 6u);
    const TraceEntry& read = trace[4];
    EXPECT_EQ(read.oid, OID_KS_PRIVATE_READ);
    EXPECT_EQ(read.type, TraceRequestType::Query);
    // The request offers all six payload bytes, while the recorded answer below holds only five.
    EXPECT_EQ(read.length, 6u);
    // The adapter answers into the payload it was sent: {7, item, 1, 0} and the item's byte.
    EXPECT_EQ(read.data, (std::vector<BYTE>{7, 23, 1, 0, 1}));
    EXPECT_EQ(trace[5].data, (std::vector<BYTE>{7, 24, 1, 0, 0}));
    EXPECT_EQ(trace[6].adapter, kWired);
    EXPECT_NE(trace[6].status, 0u);
}

// A batch asks in its order and leaves each answer as the single query would.
TEST_F(NdisRequestsTest, ABatchOfQueriesAnswersEachAsAlone) {
    ULONG medium = 0;
    BYTE mac[6] = {};
    ULONG rssi = 0x12345678;
    // Each entry keeps a pointer to its local variable, so those must live until NdisQueryEach
    // returns. The failing query shares the batch with two that succeed, to show that it does not
    // disturb them.
    NdisQuery queries[] = {
        QueryUlong(OID_GEN_PHYSICAL_MEDIUM, &medium),
        QueryBuffer(OID_802_3_CURRENT_ADDRESS, mac, sizeof mac),
        QueryUlong(OID_802_11_RSSI, &rssi),
    };
    NdisQueryEach(adapter, queries);
    EXPECT_EQ(queries[0].status, 0u);
    EXPECT_EQ(medium, 1u);
    EXPECT_EQ(queries[1].status, 0u);
    EXPECT_EQ(FormatMacAddress(mac), "00:0A:1B:00:00:01");
    EXPECT_NE(queries[2].status, 0u) << "not associated";
    EXPECT_EQ(rssi, 0xFFFFFFFFu);
    const std::vector<TraceEntry> trace = Trace();
    // Sending the queries together does not merge them: the trace has one entry for each.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].oid, OID_GEN_PHYSICAL_MEDIUM);
    EXPECT_EQ(trace[1].oid, OID_802_3_CURRENT_ADDRESS);
    EXPECT_EQ(trace[2].oid, OID_802_11_RSSI);

    ULONG untouched = 7;
    NdisQuery none[] = {QueryUlong(OID_GEN_LINK_SPEED, &untouched)};
    NdisQueryEach(W32N_HANDLE(-1), none);
    // The status is set to failure before the handle is checked, and the missing handle then skips
    // the 0xFFFFFFFF that a failed ULONG query stores.
    EXPECT_EQ(none[0].status, RequestFailure);
    EXPECT_EQ(untouched, 7u);
    EXPECT_EQ(Trace().size(), 3u);
}

TEST_F(NdisRequestsTest, SetsSendTheCallersBytes) {
    EXPECT_EQ(NdisSetUlong(adapter, OID_802_11_RTS_THRESHOLD, 0x7D0), 0u);
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = 6;
    std::memcpy(ssid.Ssid, "Office", 6);
    EXPECT_EQ(NdisSetBuffer(adapter, OID_802_11_SSID, &ssid, sizeof ssid), 0u);
    // The adapter itself refuses this value; the request function checks no range, so the set
    // still appears as trace entry 2.
    EXPECT_NE(NdisSetUlong(adapter, OID_802_11_RTS_THRESHOLD, 5000), 0u) << "out of range";
    EXPECT_NE(NdisSetUlong(wired, OID_802_11_RTS_THRESHOLD, 500), 0u);

    const std::vector<TraceEntry> trace = Trace();
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0].type, TraceRequestType::Set);
    EXPECT_EQ(trace[0].oid, OID_802_11_RTS_THRESHOLD);
    // The value travels in little-endian order: 0x7D0 is sent as D0 07 00 00.
    EXPECT_EQ(trace[0].data, (std::vector<BYTE>{0xD0, 0x07, 0, 0}));
    EXPECT_EQ(trace[1].oid, OID_802_11_SSID);
    // The whole structure is sent, not just the name: 4 bytes of length and the 32-byte field, of
    // which "Office" fills 6 and the other 26 stay zero.
    EXPECT_EQ(trace[1].length, 36u);
    EXPECT_EQ(trace[1].data, std::vector<BYTE>(reinterpret_cast<BYTE*>(&ssid),
                                               reinterpret_cast<BYTE*>(&ssid + 1)));
    EXPECT_NE(trace[2].status, 0u);
    EXPECT_EQ(trace[3].adapter, kWired);
}

TEST(NdisValueHelpers, MacAddressesAndConfigurations) {
    const BYTE mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    EXPECT_EQ(FormatMacAddress(mac), "00:0A:1B:2C:3D:4E");
    // Bytes of 0x80 and above must still print as two digits, which holds because BYTE is unsigned
    // and is not sign-extended when passed to snprintf.
    const BYTE high[6] = {0xFF, 0xab, 0x80, 0x01, 0x10, 0xF0};
    EXPECT_EQ(FormatMacAddress(high), "FF:AB:80:01:10:F0");

    struct Case {
        ULONG position;
        ULONG frequency;
    };
    // Positions 0 and 57 fall back to the frequency of position 1. Only the low byte of a position
    // counts: 0x10E has low byte 0x0E, which is 14, and so gives 2484000.
    const Case cases[] = {
        {1, 2412000},     {14, 2484000}, {30, 5180000},    {56, 5825000},
        {0, 2412000},     {57, 2412000}, {0x101, 2412000},  // low byte 1
        {0x10E, 2484000},
    };
    for (const Case& c : cases) {
        const NDIS_802_11_CONFIGURATION configuration = MakeConfiguration(100, 7, c.position);
        // Four ULONG fields make 16 bytes and the nested FHConfig another 16, so the outer length
        // is 32 and the inner one 16.
        EXPECT_EQ(configuration.Length, 32u);
        EXPECT_EQ(configuration.BeaconPeriod, 100u);
        EXPECT_EQ(configuration.ATIMWindow, 7u);
        EXPECT_EQ(configuration.DSConfig, c.frequency) << c.position;
        EXPECT_EQ(configuration.FHConfig.Length, 16u);
        // MakeConfiguration sets only the length of FHConfig; the hop fields keep the zeros of its
        // initialisation.
        EXPECT_EQ(configuration.FHConfig.HopPattern, 0u);
        EXPECT_EQ(configuration.FHConfig.HopSet, 0u);
        EXPECT_EQ(configuration.FHConfig.DwellTime, 0u);
    }
}

}  // namespace
