// The Status page's value rules, one row at a time, from a copy of an associated slot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kestrin_ids.h"
#include "ravlan_resources.h"
#include "status_page.h"

namespace {

// Indexes into StatusRows::values, in the order in which the page lists its rows. The enum is
// unscoped so that its names convert to the int in Case::row.
enum Row {
    kState = 0,
    kSsid = 1,
    kBssid = 2,
    // Follows infrastructureMode, except that a desired mode of 3 makes it "AP Mode".
    kMode = 3,
    kChannel = 4,
    // The speed reported in linkSpeed, as opposed to the rate chosen by the user in the next row.
    kLinkSpeed = 5,
    // Derived from desired.desiredRate, an index whose meaning depends on the adapter: 4 is
    // automatic on the 11b adapter but 6 Mbps on the AX10.
    kDataRate = 6,
    kEncryption = 7,
    kAuthentication = 8,
    kNetworkType = 9,
    kPowerSave = 10,
    kFragment = 11,
    kRts = 12,
    // The adapter's own address; the access point's is in kBssid.
    kMac = 13,
    kRxAntenna = 14,
    kTxAntenna = 15,
    kDeviceId = 16,
};

// Leaves the bytes after the text as they were, so readers must go by SsidLength. The text must
// not exceed the 32 bytes of Ssid.
void SetSsid(NDIS_802_11_SSID& ssid, const char* text) {
    ssid.SsidLength = static_cast<ULONG>(std::strlen(text));
    std::memcpy(ssid.Ssid, text, ssid.SsidLength);
}

// An AX10 associated with "Lobby" on channel 6 at 54 Mbit/s, as a poll cycle leaves it.
AdapterSlotState Associated() {
    // Fields not assigned below keep the defaults of the structure. The desired settings are among
    // them, and expectations rest on that: "Auto Rate selection" for the rate and "ANY" for the
    // SSID in access point mode.
    AdapterSlotState slot;
    slot.open = 1;
    slot.associated = 1;
    slot.adapterId = AdapterIdAX10;
    SetSsid(slot.ssid, "Lobby");
    // The expected text has two upper-case hexadecimal digits for each byte, so 0x0A must keep its
    // leading zero.
    const BYTE bssid[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::memcpy(slot.bssid, bssid, 6);
    const BYTE mac[6] = {0x00, 0x17, 0xE4, 0x00, 0x00, 0x01};
    std::memcpy(slot.macAddress, mac, 6);
    slot.infrastructureMode = 1;
    slot.channel = 6;
    // In units of 100 bit/s, so 540000 is 54 Mbit/s and 55000 would be 5.5 Mbit/s.
    slot.linkSpeed = 540000;
    slot.encryptionStatus = 1;
    slot.authenticationMode = 0;
    slot.networkTypeInUse = 3;
    slot.powerMode = 0;
    slot.fragThreshold = 2346;
    slot.rtsThreshold = 2347;
    // All bits set is shown as "Diversity" for both antennas.
    slot.rxAntenna = 0xFFFFFFFF;
    slot.txAntenna = 0xFFFFFFFF;
    return slot;
}

// The rules are called directly with a slot copy, so no page, window or clock is needed. Only the
// resource bundle is registered, and it is taken out again by its handle after each test.
class StatusValuesTest : public ::testing::Test {
  protected:
    void SetUp() override { module = win32::RegisterResourceBundle(RavlanResources()); }
    void TearDown() override { win32::UnregisterResourceBundle(module); }
    HINSTANCE module = nullptr;
};

TEST_F(StatusValuesTest, AnAssociatedAdapterFillsEveryRow) {
    const StatusRows rows = StatusValues(Associated());
    const std::vector<std::string> expected = {"Associated with Lobby",
                                               "Lobby",
                                               "00:0A:1B:2C:3D:4E",
                                               "Infrastructure",
                                               "6",
                                               "54 Mbps",
                                               "Auto Rate selection",
                                               "WEP Disabled",
                                               "Open Mode",
                                               "802.11g",
                                               "CAM Mode",
                                               "2346 bytes",
                                               "2347 bytes",
                                               "00:17:E4:00:00:01",
                                               "Diversity",
                                               "Diversity",
                                               "3010"};
    // Comparing whole vectors also fails when the number of rows differs, not just when a text
    // does.
    EXPECT_EQ(std::vector<std::string>(std::begin(rows.values), std::end(rows.values)), expected);
}

// One deviation from the associated slot and the single row it is checked on. The text in what is
// printed on failure, since all cases share one test and one line of code.
struct Case {
    const char* what;
    std::function<void(AdapterSlotState&)> change;
    int row;
    const char* expected;
};

TEST_F(StatusValuesTest, EachValueRule) {
    // The cases sit mostly at the edges of each rule: the last known value and the first unknown
    // one, such as encryption 7 and 8 or authentication 5 and 6. Others fix a conversion: channel
    // 30 reads "36@5GHz", a threshold of 0xFFFFFFFF is printed signed as -1, and the device ID is
    // the upper 16 bits of the identifier in four digits, so 0xBEEF17E4 gives "BEEF" and 0xAB
    // gives "00AB".
    const std::vector<Case> cases = {
        {"access point state", [](auto& s) { s.desired.desiredMode = 3; }, kState,
         "Operating in AP mode."},
        {"access point shows the desired SSID", [](auto& s) { s.desired.desiredMode = 3; }, kSsid,
         "ANY"},
        {"access point mode", [](auto& s) { s.desired.desiredMode = 3; }, kMode, "AP Mode"},
        {"32-byte SSID is shown whole",
         [](auto& s) { SetSsid(s.ssid, "abcdefghijklmnopqrstuvwxyz012345"); }, kSsid,
         "abcdefghijklmnopqrstuvwxyz012345"},
        {"an SSID length above 32 shows 32 bytes",
         [](auto& s) {
             // Fills all 32 bytes first, so the expected text has a real byte in each place.
             SetSsid(s.ssid, "abcdefghijklmnopqrstuvwxyz012345");
             // Set after the copy, because SetSsid would overwrite it with 32. A reader that
             // trusted 200 would run past the end of the array.
             s.ssid.SsidLength = 200;
         },
         kState, "Associated with abcdefghijklmnopqrstuvwxyz012345"},
        {"ad hoc", [](auto& s) { s.infrastructureMode = 0; }, kMode, "Ad hoc"},
        {"auto", [](auto& s) { s.infrastructureMode = 2; }, kMode, "Auto/Unknown"},
        {"mode 3", [](auto& s) { s.infrastructureMode = 3; }, kMode, "Unknown"},
        {"mode out of range", [](auto& s) { s.infrastructureMode = 0xFFFFFFFF; }, kMode, ""},
        {"channel 0 before association", [](auto& s) { s.channel = 0; }, kChannel, "Unknown"},
        {"a 5 GHz channel", [](auto& s) { s.channel = 30; }, kChannel, "36@5GHz"},
        {"1 Mbps", [](auto& s) { s.linkSpeed = 10000; }, kLinkSpeed, "1 Mbps"},
        {"5.5 Mbps", [](auto& s) { s.linkSpeed = 55000; }, kLinkSpeed, "5.5 Mbps"},
        {"6 Mbps", [](auto& s) { s.linkSpeed = 60000; }, kLinkSpeed, "6 Mbps"},
        {"3 Mbit/s is not listed", [](auto& s) { s.linkSpeed = 30000; }, kLinkSpeed,
         "Unknown Link Speed"},
        {"11b: index 3", [](auto& s) { s.adapterId = AdapterId11b, s.desired.desiredRate = 3; },
         kDataRate, "11 Mbps selection"},
        {"11b: 4 is auto", [](auto& s) { s.adapterId = AdapterId11b, s.desired.desiredRate = 4; },
         kDataRate, "Auto Rate selection"},
        {"11b: 5 is unknown",
         [](auto& s) { s.adapterId = AdapterId11b, s.desired.desiredRate = 5; }, kDataRate,
         "Unknown Data Rate selection"},
        {"index 4 is 6 Mbps", [](auto& s) { s.desired.desiredRate = 4; }, kDataRate,
         "6 Mbps selection"},
        {"index 11", [](auto& s) { s.desired.desiredRate = 11; }, kDataRate, "54 Mbps selection"},
        {"index 13", [](auto& s) { s.desired.desiredRate = 13; }, kDataRate,
         "Unknown Data Rate selection"},
        {"WEP enabled", [](auto& s) { s.encryptionStatus = 0; }, kEncryption, "WEP Enabled"},
        {"AES key absent", [](auto& s) { s.encryptionStatus = 7; }, kEncryption, "AES Key Absent"},
        {"encryption 8", [](auto& s) { s.encryptionStatus = 8; }, kEncryption,
         "Unknown Encryption Status"},
        {"shared", [](auto& s) { s.authenticationMode = 1; }, kAuthentication, "Shared Mode"},
        {"WPA-None", [](auto& s) { s.authenticationMode = 5; }, kAuthentication, "WPA-None Mode"},
        {"authentication 6", [](auto& s) { s.authenticationMode = 6; }, kAuthentication,
         "Unknown Authentication Mode"},
        {"DS", [](auto& s) { s.networkTypeInUse = 1; }, kNetworkType, "802.11b only"},
        {"OFDM5", [](auto& s) { s.networkTypeInUse = 2; }, kNetworkType, "802.11a"},
        {"automatic", [](auto& s) { s.networkTypeInUse = 4; }, kNetworkType, "Auto"},
        {"network type 0", [](auto& s) { s.networkTypeInUse = 0; }, kNetworkType, ""},
        {"fast PSP", [](auto& s) { s.powerMode = 2; }, kPowerSave, "FAST Mode"},
        {"power mode 3", [](auto& s) { s.powerMode = 3; }, kPowerSave, "Unknown Power Mode"},
        {"a failed threshold query", [](auto& s) { s.fragThreshold = 0xFFFFFFFF; }, kFragment,
         "-1 bytes"},
        {"RTS 0", [](auto& s) { s.rtsThreshold = 0; }, kRts, "0 bytes"},
        {"antenna 1", [](auto& s) { s.rxAntenna = 1; }, kRxAntenna, "1"},
        {"TX antenna 2", [](auto& s) { s.txAntenna = 2; }, kTxAntenna, "2"},
        {"device id 0xAB", [](auto& s) { s.adapterId = MakeAdapterId(KestrinVendorId, 0xAB); },
         kDeviceId, "00AB"},
        {"device id 0xBEEF", [](auto& s) { s.adapterId = 0xBEEF17E4; }, kDeviceId, "BEEF"},
        {"identifier not known", [](auto& s) { s.adapterId = 0; }, kDeviceId, "Unknown Device"},
    };
    for (const Case& c : cases) {
        // A fresh slot for each case, so no change carries over to the next.
        AdapterSlotState slot = Associated();
        c.change(slot);
        // Only the named row is compared; a change may alter others too, as desired mode 3 alters
        // the state, SSID and mode rows.
        EXPECT_EQ(StatusValues(slot).values[c.row], c.expected) << c.what;
    }
}

}  // namespace
