// The Status page's value column from a slot and a query: the three states of the link, the
// tables of speeds, modes and states, and the IP data only with Winsock; the packet error ratio
// of the Statistic page.
#include <gtest/gtest.h>

#include <cstring>

#include "ce_statistic_page.h"
#include "ce_status_values.h"
#include "kestrin_ids.h"

namespace {

// The tests start from one fully associated link built in SetUp and change only the fields they
// are about, so a wrong row points at the field just changed. Rows are addressed by position: 1 is
// the link state, 4 the mode, 5 the channel, 11 and 12 the address and mask. The packet error
// ratio needs none of this state and is tested without the fixture.
class CeStatusValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&slot, 0, sizeof slot);
        slot.present = 1;
        slot.adapterId = AdapterIdAX20;
        slot.operationMode = 1;
        const BYTE mac[6] = {0x00, 0x0A, 0x1B, 0x10, 0xA1, 0xB1};
        std::memcpy(slot.macAddress, mac, 6);
        // Fields not set below stay 0; authenticationMode is one of them, and its 0 is what makes
        // row 8 read "Open Mode".
        std::memset(&query, 0, sizeof query);
        query.associated = TRUE;
        query.ssid = {5, {'L', 'o', 'b', 'b', 'y'}};
        const BYTE bssid[6] = {0x02, 0x10, 0x00, 0xAB, 0x00, 0x01};
        std::memcpy(query.bssid, bssid, 6);
        query.infrastructureMode = 1;
        // The frequency is in kHz: 2437 MHz is channel 6, the text of row 5.
        query.configuration.DSConfig = 2437000;
        // The speed is in units of 100 bit/s, so 540000 is 54 Mbit/s.
        query.linkSpeed = 540000;
        query.encryptionStatus = 1;
        query.rssi = -52;
        query.linkQuality = 87;
        query.ip.dhcpEnabled = TRUE;
        std::memcpy(query.ip.address, u"192.168.1.179", sizeof u"192.168.1.179");
        std::memcpy(query.ip.mask, u"255.255.255.0", sizeof u"255.255.255.0");
        query.ip.hasAddress = TRUE;
    }
    CeAdapterSlot slot;
    CeStatusQuery query;
};

TEST_F(CeStatusValuesTest, AnAssociatedAdapterWithItsAddressShowsEveryRow) {
    EXPECT_EQ(CeStatusValues(query, slot, TRUE),
              (CeStatusRows{"Kestrin AX20 USB Wireless LAN Adapter", "Connected with Lobby",
                            "Lobby", "02:10:00:ab:00:01", "Infrastructure Mode", "6", "54M bps",
                            "WEP Disabled", "Open Mode", "00:0a:1b:10:a1:b1", "Enable",
                            "192.168.1.179", "255.255.255.0", "-52 dBm", "87%"}));
    query.ip.hasAddress = FALSE;
    const CeStatusRows rows = CeStatusValues(query, slot, TRUE);
    EXPECT_EQ(rows[1], "Associated with Lobby");
    EXPECT_EQ(rows[11], "0.0.0.0");
    EXPECT_EQ(rows[12], "0.0.0.0");
    query.ip.hasAddress = TRUE;
    EXPECT_EQ(CeStatusValues(query, slot, FALSE)[11], "0.0.0.0") << "without Winsock";
    EXPECT_EQ(CeStatusValues(query, slot, FALSE)[12], "0.0.0.0");
}

TEST_F(CeStatusValuesTest, AnAdapterNotThereOrNotConnectedShowsOnlyWhatItKnows) {
    // The query still says associated here, so this also shows that a missing adapter outranks the
    // link state.
    slot.present = 0;
    EXPECT_EQ(CeStatusValues(query, slot, TRUE),
              (CeStatusRows{"", "The device is not inserted yet"}));
    slot.present = 1;
    slot.adapterId = 0x77;
    query.associated = FALSE;
    // Rows not listed stay empty. Row 9 survives the lost link because the MAC address comes from
    // the slot, not from the query.
    CeStatusRows expected{"Unknow Device", "The device is not connected"};
    expected[9] = "00:0a:1b:10:a1:b1";
    EXPECT_EQ(CeStatusValues(query, slot, TRUE), expected);
}

TEST_F(CeStatusValuesTest, AnAccessPointShowsItsConfiguredSsidWithoutAnAssociation) {
    query.associated = FALSE;
    // The query's infrastructureMode is still 1, so "AP Mode" in row 4 must come from the slot.
    slot.operationMode = 3;
    slot.desiredSsid = {6, {'R', 'e', 'l', 'a', 'y', 0xE9}};
    const CeStatusRows rows = CeStatusValues(query, slot, TRUE);
    EXPECT_EQ(rows[1], "The device is operated in AP mode");
    EXPECT_EQ(rows[2], "Relay\xC3\xA9") << "bytes widened, one character each";
    EXPECT_EQ(rows[4], "AP Mode");
}

TEST_F(CeStatusValuesTest, TheTablesNameWhatTheyKnowAndSayUnknownOtherwise) {
    // Speeds and channels are matched exactly, not calculated: 50000 would be 5M and 2411000 is 1
    // MHz below channel 1, and both are unknown.
    const struct {
        ULONG value;
        int row;
        const char* text;
    } cases[] = {
        {10000, 6, "1M bps"},
        {55000, 6, "5.5M bps"},
        {50000, 6, "Unknown Link Speed"},
        {0, 4, "Ad hoc Mode"},
        {2, 4, "Auto Unknown Mode"},
        {9, 4, "Unknown Mode"},
        {7, 7, "AES Key Absent"},
        {8, 7, "Unknown Encryption Status"},
        {4, 8, "WPA-PSK Mode"},
        {6, 8, "Unknown Authentication Mode"},
        {5180000, 5, "36@5GHz"},
        {2411000, 5, "Unknown"},
    };
    for (const auto& c : cases) {
        CeStatusQuery changed = query;
        // The last arm takes every row not named before it, so a case for a further row needs its
        // own arm or it would change the frequency.
        ULONG* field = c.row == 6   ? &changed.linkSpeed
                       : c.row == 4 ? &changed.infrastructureMode
                       : c.row == 7 ? &changed.encryptionStatus
                       : c.row == 8 ? &changed.authenticationMode
                                    : &changed.configuration.DSConfig;
        *field = c.value;
        EXPECT_EQ(CeStatusValues(changed, slot, TRUE)[c.row], c.text) << c.value;
    }
}

TEST(CePacketErrorRatio, NotAvailableWithoutPacketsAndAWholePercentageOtherwise) {
    EXPECT_EQ(CePacketErrorRatioText(0, 5, 5), "N/A");
    // The errors count in the total too: 4 + 6 = 10 of 90 + 10 = 100.
    EXPECT_EQ(CePacketErrorRatioText(90, 4, 6), "10%");
    EXPECT_EQ(CePacketErrorRatioText(1000, 0, 0), "0%");
    // Two thirds is 66.67%, cut to 66.
    EXPECT_EQ(CePacketErrorRatioText(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), "66%")
        << "the sum does not wrap";
}

}  // namespace
