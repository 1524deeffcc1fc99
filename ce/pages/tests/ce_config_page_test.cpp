// The Config page on a CE device: the settings read (with WPA states turned back to open), the
// apply in its order and stopping at the first failure, the "ANY" rules, the default key's bytes,
// the radio switch and the apply that only switches it on, and the lists the page builds.
#include <gtest/gtest.h>

#include "ce_config_page_fixture.h"
#include "private_oids.h"
#include "win32/ndis_oids.h"

namespace {

using namespace ce_config_testing;

// Puts an SSID into slot 0 as a profile or the Site Survey page would.
void SetSsid(const char* text) {
    // The record is zeroed first so that no bytes of a longer earlier SSID stay behind the new
    // one. SsidLength counts the bytes without the terminator, and the caller keeps the text
    // within the 32 bytes of the Ssid array.
    NDIS_802_11_SSID& ssid = CeAdapterSlots[0].desiredSsid;
    ssid = {};
    ssid.SsidLength = static_cast<ULONG>(std::strlen(text));
    std::memcpy(ssid.Ssid, text, ssid.SsidLength);
}

// Stores a key text in slot 0 and makes that key the default one, so the next send of the
// encryption settings picks it. A format of 1 goes with hexadecimal text and 0 with ASCII. The key
// index counts from 0.
void SetKey(int key, ULONG format, const char16_t* text) {
    CeAdapterSlot& slot = CeAdapterSlots[0];
    // The zeroes end the text, since the copy below brings no terminator, and they fill the rest
    // of the array. The last test of this file counts on that rest when it sends more than the
    // text.
    std::memset(slot.keyTexts[key], 0, sizeof slot.keyTexts[key]);
    size_t length = std::char_traits<char16_t>::length(text);
    std::memcpy(slot.keyTexts[key], text, length * 2);
    slot.keyFormat[key] = format;
    // The size is in characters, not in key bytes: "ABCDEF0123" is stored as 10 though it is sent
    // as five bytes.
    slot.keySizes[key] = static_cast<BYTE>(length);
    slot.defaultKeyIndex = static_cast<BYTE>(key);
}

// The two WPA values go straight to the driver and not through the page, so the slot knows nothing
// of them until the read asks. The test then checks the read from three sides: the requests it
// made, the slot it filled and the controls that the refresh drew from the slot.
TEST_F(CeConfigPageTest, TheReadTurnsWpaPskBackToOpenAndAskesInItsOrder) {
    Open(CeScenario({Adapter("AX10")}));
    // The adapter is left in WPA-PSK with TKIP, as another program may leave it.
    ULONG returned = 0;
    // In the NDIS enumerations 4 is WPA-PSK for the authentication mode and TKIP for the
    // encryption status, so both queries answer with the same number.
    const ULONG wpaPsk = 4;
    const ULONG tkip = 4;
    ASSERT_TRUE(
        UioSetOid(UioHandle, u"AXCE1", OID_802_11_AUTHENTICATION_MODE, &wpaPsk, 4, &returned));
    ASSERT_TRUE(UioSetOid(UioHandle, u"AXCE1", OID_802_11_WEP_STATUS, &tkip, 4, &returned));
    // Called to drop what is logged so far, the two sets above among it; the list compared below
    // then holds the read's own requests.
    Requests(true);
    // A start value that is neither of the results tested in this file, 1 and -1, so a lambda that
    // did not run would show up as -2.
    int read = -2;
    ASSERT_TRUE(Run([&] {
        read = page.ReadAdapterSettings();
        page.RefreshConfigPage();
    }));
    EXPECT_EQ(read, 1) << "not associated";
    // An entry with "?" is a query and one with "=" is a set with its value. The two sets stand
    // directly after the query they answer: 0D010118 came back as 4 and is set to 0, 0D01011B came
    // back as 4 and is set to 1. The queries after them still run, so the turn back to open does
    // not end the read.
    EXPECT_EQ(Requests(true),
              (std::vector<std::string>{"?FF110633", "?0D010203", "?0D010204", "?FF110634",
                                        "?0D010102", "?0D010108", "?0D010211", "?0D010118",
                                        "0D010118=0", "?0D01011B", "0D01011B=1", "?0D010216",
                                        "?0D010209", "?0D01020A", "?0D010101"}));
    EXPECT_TRUE(Boxes().empty());
    const CeAdapterSlot& slot = CeAdapterSlots[0];
    // The slot holds the values written back, not the 4 that was read, so slot and adapter agree.
    // For the encryption status 1 means off and 0 means WEP on.
    EXPECT_EQ(slot.authenticationMode, 0u);
    EXPECT_EQ(slot.encryptionStatus, 1u);
    // An a/b/g adapter in Automode, not associated: "ANY", infrastructure, the power-on values.
    EXPECT_EQ(slot.bandClass, 2);
    // The index is the position in the network type list: 3 is "Auto", the last of the four items
    // checked below.
    EXPECT_EQ(slot.networkTypeIndex, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot.desiredSsid.Ssid),
                          slot.desiredSsid.SsidLength),
              "ANY");
    EXPECT_EQ(slot.operationMode, 1);
    EXPECT_EQ(slot.fragThreshold, 2312u);
    EXPECT_EQ(Items(IDC_CE_CONFIG_NETWORK_TYPE),
              (std::vector<std::string>{"11b", "11g", "11a", "Auto"}));
    EXPECT_EQ(Selected(IDC_CE_CONFIG_NETWORK_TYPE), "Auto");
    // Thirteen rates give the indexes 0 to 12, so the dataRateIndex of 12 used by the apply tests
    // is the last item.
    EXPECT_EQ(Items(IDC_CE_CONFIG_DATA_RATE).size(), 13u);
    EXPECT_EQ(win32::WindowTextOf(Control(IDC_CE_CONFIG_SSID)), "ANY");
    EXPECT_EQ(Describe(IDC_CE_CONFIG_INFRASTRUCTURE).checked, BST_CHECKED);
    EXPECT_TRUE(Describe(IDC_CE_CONFIG_AP_MODE).visible) << "shown by the first refresh";
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_CHANNEL).enabled);
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_AUTO_CONNECT).enabled);
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_TX_POWER).visible);
}

// The count of queries includes the one that failed: when 0x0D010204 fails, the third in the
// order, three are logged and the fourth is not asked. The result is -1 then, while an adapter
// that is merely not associated gives 1.
TEST_F(CeConfigPageTest, AFailedQueryOfTheFirstFourStopsTheReadWithItsMessage) {
    const struct {
        const char* oid;
        const char* message;
        size_t queries;
    } cases[] = {
        {"0xFF110633", "Query Zone code failed!", 1},
        {"0x0D010203", "Query 802.11 type failed!", 2},
        {"0x0D010204", "Query 802.11 mode failed!", 3},
        {"0xFF110634", "Query channel table failed!", 4},
    };
    // The fault is part of the scenario, so each case needs its own start; Reopen at the end of
    // the pass makes way for the next Open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        Open(CeScenario({Adapter("AX10", Failing(c.oid))}));
        int read = 0;
        ASSERT_TRUE(Run([&] { read = page.ReadAdapterSettings(); }));
        EXPECT_EQ(read, -1);
        EXPECT_EQ(Requests(true).size(), c.queries);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        Reopen();
    }
}

// Infrastructure on an AX10 with keys configured: every step in its order, the stored values
// written, and the Status page refreshed at the end.
const std::vector<std::string> kInfrastructureApply = {
    "FF110633=0",    "0D010204=4",   "0D010108=1", "FF110621=12", "0D010216=0",  "0D01020A=2347",
    "0D010209=2346", "0D010102[36]", "0D010118=0", "0D01011B=1",  "0D010113[12]"};

// The expected list shows numbers as "=value" and longer records as "[bytes]". The SSID record is
// 36 bytes, 4 of length and 32 of name. The key record is 12 bytes, a bare header, because no key
// text was put into the slot.
TEST_F(CeConfigPageTest, AnApplySendsTheSlotInItsOrderAndRefreshesTheStatusPage) {
    Open(CeScenario({Adapter("AX10")}));
    SetSsid("Lobby");
    CeAdapterSlots[0].networkTypeIndex = 3;
    CeAdapterSlots[0].dataRateIndex = 12;
    CeAdapterSlots[0].encryptionStatus = 1;  // keys configured, WEP not wanted
    // State 2 lets the apply go through with the keys as they stand. With state 1 the same slot
    // would make the apply open the WEP Config dialog and wait there for input, as a later test
    // shows.
    page.SetWepState(2);
    ASSERT_TRUE(RefreshAndApply());
    EXPECT_EQ(Requests(), kInfrastructureApply);
    EXPECT_TRUE(Boxes().empty());
    // One tick means that the apply reached its end; the failure cases below leave this count at
    // 0.
    EXPECT_EQ(statusPage.statusTicks.load(), 1);
    // The stored values are the decimal text of what was sent, so they can be compared with the
    // list above: the rate 12 appears both as FF110621=12 and as "12".
    EXPECT_EQ(Parm(u"OperationMode"), "1");
    EXPECT_EQ(Parm(u"ConnectionRate"), "12");
    EXPECT_EQ(Parm(u"RTSThreshold"), "2347");
    EXPECT_EQ(Parm(u"FragThreshold"), "2346");
    // The adapter then joins the network (its association takes simulated time).
    ASSERT_TRUE(clock->Advance(std::chrono::seconds(2)));
    EXPECT_TRUE(Until(
        [this] {
            // The adapter is looked up by name. While it is not associated, or is on another
            // network, the answer is false and the wait goes on.
            for (const AdapterReport& adapter : computer->Status().adapters) {
                if (adapter.name == "AXCE1") {
                    return adapter.associated && adapter.ssid == "Lobby";
                }
            }
            return false;
        },
        std::chrono::seconds(5)));
}

// Each case fails one step of the full order, and the sent count is that step's place in it. A
// failing 0xFF110621 is the fourth step, so the first four entries are expected and nothing more.
// The WEP state is left as it starts, with no WEP wanted, which gives the same open authentication
// and switched-off encryption at the end of the list.
TEST_F(CeConfigPageTest, AnApplyStopsAtTheFirstFailureWithItsMessage) {
    const struct {
        const char* oid;
        const char* message;
        size_t sent;  // of kInfrastructureApply, the failed one included
    } cases[] = {
        {"0xFF110633", "Set Zone code failed!", 1},
        {"0x0D010204", "Set 802.11 mode failed!", 2},
        {"0x0D010108", "Set infrastructure BSS mode failed!", 3},
        {"0xFF110621", "Set data rate failed!", 4},
        {"0x0D010216", "Set power save mode failed!", 5},
        {"0x0D01020A", "Set RTS threshold failed!", 6},
        {"0x0D010209", "Set fragment threshold failed!", 7},
        {"0x0D010102", "Set SSID failed!", 8},
        {"0x0D010118", "Set authentication type failed!", 9},
        {"0x0D01011B", "Set encrypteion type failed!", 10},
        {"0x0D010113", "Set encryption key failed!", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        Open(CeScenario({Adapter("AX10", Failing(c.oid))}));
        SetSsid("Lobby");
        CeAdapterSlots[0].networkTypeIndex = 3;
        CeAdapterSlots[0].dataRateIndex = 12;
        ASSERT_TRUE(RefreshAndApply());
        // The whole log is compared with the beginning of the list, so a request made after the
        // failed one would fail the test. The cast gives the iterator a signed offset.
        EXPECT_EQ(Requests(), std::vector<std::string>(
                                  kInfrastructureApply.begin(),
                                  kInfrastructureApply.begin() + static_cast<long>(c.sent)));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        // This holds even for the last case, where ten steps went through and the key alone was
        // refused: the Status page is not refreshed after a failure.
        EXPECT_EQ(statusPage.statusTicks.load(), 0);
        Reopen();
    }
}

// Mode 0 is ad hoc and mode 3 access point. Ad hoc announces itself with 0D010108=0, while the
// access point has its own request, FF110631=3, in the same place. The channel follows the mode
// and precedes the data rate. Channel 0 stands for "Default": no channel is sent and none is
// stored.
TEST_F(CeConfigPageTest, AdHocAndAccessPointSendTheirChannelAndStopAtItsFailure) {
    const struct {
        BYTE mode;
        BYTE channel;
        const char* fault;
        std::vector<std::string> sets;
        const char* message;
        const char* channelParm;
    } cases[] = {
        {0, 6, "", {"0D010108=0", "FF110620=6", "FF110621=12"}, nullptr, "6"},
        {0, 0, "", {"0D010108=0", "FF110621=12"}, nullptr, "<none>"},
        {3, 6, "", {"FF110631=3", "FF110620=6", "FF110621=12"}, nullptr, "6"},
        {0,
         6,
         "0xFF110620",
         {"0D010108=0", "FF110620=6"},
         "Set channel of IBSS mode failed!",
         "<none>"},
        {3,
         6,
         "0xFF110620",
         {"FF110631=3", "FF110620=6"},
         "Set channel of AP mode failed!",
         "<none>"},
        {3, 6, "0xFF110631", {"FF110631=3"}, "Set AP mode failed!", "<none>"},
        {0, 6, "0x0D010108", {"0D010108=0"}, "Set IBSS mode failed!", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.fault);
        // An empty fault string stands for a device without faults and adds nothing to the
        // adapter's description.
        Open(CeScenario({Adapter("AX10", *c.fault ? Failing(c.fault) : "")}));
        SetSsid("Cell");
        CeAdapterSlots[0].operationMode = c.mode;
        CeAdapterSlots[0].channel = c.channel;
        CeAdapterSlots[0].networkTypeIndex = 3;
        CeAdapterSlots[0].dataRateIndex = 12;
        // The refresh lists the available channels and resets a chosen channel that is not among
        // them to 0. Without these fourteen marks, channel 6 could become "Default" before the
        // apply, and FF110620=6 would not be sent.
        std::memset(CeAdapterSlots[0].channelAvailability, 1, 14);
        ASSERT_TRUE(RefreshAndApply());
        std::vector<std::string> requests = Requests();
        // The unsigned subtraction below would wrap around with fewer than two requests, and the
        // iterators would start past the end.
        ASSERT_GE(requests.size(), 2u);
        // The first two requests, the zone code and the network mode, are the same as in
        // infrastructure mode and are skipped. The comparison covers as many entries as the case
        // lists, leaving out the later steps of an apply that goes on. With too few requests the
        // minimum keeps the range inside the log, and the shorter list then fails the comparison.
        EXPECT_EQ(std::vector<std::string>(
                      requests.begin() + 2,
                      requests.begin() + 2 +
                          static_cast<long>(std::min(c.sets.size(), requests.size() - 2))),
                  c.sets);
        EXPECT_EQ(Boxes(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(Parm(u"Channel"), c.channelParm);
        Reopen();
    }
}

// "ANY" can be a wish to join whatever network is there, which makes sense for infrastructure
// mode. Ad hoc and access point modes announce a network of their own and need a real name, so the
// apply ends with a message.
TEST_F(CeConfigPageTest, AnyIsRefusedForAdHocAndAccessPointAndSentEmptyForInfrastructure) {
    const struct {
        BYTE mode;
        bool refused;
    } cases[] = {{0, true}, {3, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Open(CeScenario({Adapter("AX10")}));
        SetSsid("ANY");
        CeAdapterSlots[0].operationMode = c.mode;
        ASSERT_TRUE(RefreshAndApply());
        const std::vector<std::string> requests = Requests();
        if (c.refused) {
            // The zone code goes out before the name is looked at, so a refused apply has still
            // sent one request.
            EXPECT_EQ(requests, std::vector<std::string>{"FF110633=0"});
            EXPECT_EQ(Boxes(), std::vector<std::string>{
                                   "SSID \"ANY\" is not allowed, please choice another SSID!"});
        } else {
            EXPECT_TRUE(Boxes().empty());
            const std::vector<BYTE> ssid = LastSetData(OID_802_11_SSID);
            ASSERT_EQ(ssid.size(), 36u);
            // The record starts with the four-byte length, lowest byte first, and the name follows
            // at offset 4. For "ANY" the length would be 3 but is sent as 0, while the letters
            // remain in the name field.
            EXPECT_EQ(ssid[0], 0) << "length 0: any network";
            EXPECT_EQ(ssid[4], 'A') << "the bytes stay; the length says none";
        }
        Reopen();
    }
}

// The default key as NDIS_802_11_WEP: hexadecimal in either case, also mixed within one pair,
// and ':' to '?' as 10 to 15; ASCII by its bytes. The trace keeps only the record's header (the
// key material is concealed), so the bytes show in what the adapter does: a shared-key network
// takes only its own key.
TEST_F(CeConfigPageTest, TheDefaultKeyIsSentAsItsBytes) {
    // The first three texts stand for the same five bytes, AB CD EF 01 23. In the third, ':' is
    // 0x3A, ten past '0' at 0x30, so it counts as A, and '?' at 0x3F counts as F. The last text
    // differs in its final digit and must not join, which proves that the network really compares
    // the key. The cases also go through all four key indexes.
    const struct {
        int key;
        ULONG format;
        const char16_t* text;
        const char* network;
        bool joins;
    } cases[] = {
        {0, 1, u"ABCDEF0123", "Vault", true},  {1, 1, u"aBcDeF0123", "Vault", true},
        {2, 1, u":;<=>?0123", "Vault", true},  {3, 0, u"Hello", "Attic", true},
        {0, 1, u"ABCDEF0124", "Vault", false},
    };
    // The text begins with a comma because it is put in after the closed list of adapters, still
    // inside the outer JSON object.
    const std::string networks =
        R"(, "networks": [{"ssid": "Vault", "bssid": "02:10:00:00:00:07", "channel": 6,
        "wepKey": "ABCDEF0123", "authentication": "shared"}, {"ssid": "Attic",
        "bssid": "02:10:00:00:00:08", "channel": 11, "wepKey": "Hello",
        "authentication": "shared"}])";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.network);
        Open(R"({"os": {"name": "ce"}, "adapters": [)" + Adapter("AX10") + "]" + networks + "}");
        SetSsid(c.network);
        // Encryption status 0 switches WEP on and authentication mode 1 is shared key. With shared
        // key a wrong key already fails at the authentication, so joining depends on the bytes
        // sent.
        CeAdapterSlots[0].encryptionStatus = 0;
        CeAdapterSlots[0].authenticationMode = 1;
        SetKey(c.key, c.format, c.text);
        page.SetWepState(2);
        ASSERT_TRUE(RefreshAndApply());
        EXPECT_TRUE(Boxes().empty());
        const std::vector<BYTE> sent = LastSetData(OID_802_11_ADD_WEP);
        ASSERT_GE(sent.size(), 12u + 5);
        // The three header fields are the total length, the key index and the key length. They are
        // copied out because the byte buffer need not be aligned for ULONG.
        ULONG header[3];
        std::memcpy(header, sent.data(), sizeof header);
        // The length covers header and key: 12 + 5 = 17.
        EXPECT_EQ(header[0], 12u + 5);
        // The top bit marks the key as the one to transmit with; the low bits carry its index, so
        // key 3 is sent as 0x80000003.
        EXPECT_EQ(header[1], 0x80000000u | static_cast<ULONG>(c.key));
        EXPECT_EQ(header[2], 5u);
        ASSERT_TRUE(clock->Advance(std::chrono::seconds(2)));
        // A case that must not join can pass only by letting the wait run out, so it gets one
        // second where a joining case gets up to five.
        EXPECT_EQ(Until(
                      [&] {
                          for (const AdapterReport& adapter : computer->Status().adapters) {
                              if (adapter.associated && adapter.ssid == c.network) {
                                  return true;
                              }
                          }
                          return false;
                      },
                      std::chrono::seconds(c.joins ? 5 : 1)),
                  c.joins);
        Reopen();
    }
}

// The encryption settings are sent directly here, without the apply around them. The status goes
// out as 0, WEP on, and the key record follows although the key has no characters.
TEST_F(CeConfigPageTest, AnEmptyKeyIsSentAsABareHeader) {
    Open(CeScenario({Adapter("AX10")}));
    SetKey(2, 0, u"");
    // Drops the sets logged since the program was opened, so the list below belongs to the call
    // alone.
    Requests();
    ASSERT_TRUE(Run([&] { page.SendEncryptionSettings(); }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"0D010118=0", "0D01011B=0", "0D010113[12]"}));
    const std::vector<BYTE> sent = LastSetData(OID_802_11_ADD_WEP);
    ASSERT_EQ(sent.size(), 12u);
    ULONG header[3];
    std::memcpy(header, sent.data(), sizeof header);
    // The header still names key 2 and marks it as the transmit key; the key length of 0 in the
    // next field says that no key bytes follow.
    EXPECT_EQ(header[1], 0x80000002u);
    EXPECT_EQ(header[2], 0u);
}

// The test follows one round of the switch: off by a click, then on again by an apply. In both
// directions it checks the adapter's requests, the slot, the stored value and the controls.
TEST_F(CeConfigPageTest, WithTheRadioOffAPostedApplyOnlySwitchesItOnAndSendsTheSsid) {
    Open(CeScenario({Adapter("AX10")}));
    SetSsid("Lobby");
    ASSERT_TRUE(Run([&] { page.RefreshConfigPage(); }));
    ASSERT_TRUE(Click(IDC_CE_CONFIG_RADIO));
    // Switching off reaches the adapter as a single request, the disassociate OID.
    EXPECT_EQ(Requests(), std::vector<std::string>{"0D010115=0"});
    // The slot and the stored RadioControl use the same sense: 1 is off and 0 is on. The button
    // also shows as checked while the radio is off.
    EXPECT_EQ(CeAdapterSlots[0].radioOff, 1);
    EXPECT_EQ(Parm(u"RadioControl"), "1");
    EXPECT_EQ(win32::WindowTextOf(Control(IDC_CE_CONFIG_RADIO)), "Radio is OFF    ");
    EXPECT_EQ(Describe(IDC_CE_CONFIG_RADIO).checked, BST_CHECKED);
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_APPLY).enabled);
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_WEP).enabled);
    // Tabs 2 and 3 are closed while the radio is off, but tab 1 stays open.
    EXPECT_FALSE(tabs.IsTabEnabled(2));
    EXPECT_FALSE(tabs.IsTabEnabled(3));
    EXPECT_TRUE(tabs.IsTabEnabled(1));

    // The shell's posted apply: the radio comes back, the SSID goes as stored, and with no WEP
    // wanted the encryption is switched off; nothing else of the settings is sent.
    ASSERT_TRUE(Run([&] { page.ApplySettings(); }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"0D010102[36]", "0D010118=0", "0D01011B=1",
                                                    "0D010113[12]"}));
    EXPECT_EQ(CeAdapterSlots[0].radioOff, 0);
    EXPECT_EQ(Parm(u"RadioControl"), "0");
    EXPECT_EQ(win32::WindowTextOf(Control(IDC_CE_CONFIG_RADIO)), "Radio is ON    ");
    EXPECT_TRUE(Describe(IDC_CE_CONFIG_APPLY).enabled);
    EXPECT_TRUE(tabs.IsTabEnabled(2));
    EXPECT_TRUE(tabs.IsTabEnabled(3));
    // The apply that brings the radio back does not refresh the Status page as a full apply does.
    EXPECT_EQ(statusPage.statusTicks.load(), 0);
    EXPECT_TRUE(Boxes().empty());
}

// Authentication 1 and encryption 0 are put into the slot so that they differ from the
// switched-off values. State 0 sends 0 and 1 in their place, state 2 sends the slot's own values,
// and state 1 sends nothing after the SSID. The key record is 12 bytes of header and the five of
// "Hello", 17 in all.
TEST_F(CeConfigPageTest, TheRadioSwitchedOnSendsKeysOnlyWhenWanted) {
    const struct {
        int wepState;
        std::vector<std::string> after;
    } cases[] = {
        // The default key goes whatever the encryption status.
        {0, {"0D010118=0", "0D01011B=1", "0D010113[17]"}},
        {1, {}},
        {2, {"0D010118=1", "0D01011B=0", "0D010113[17]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wepState);
        Open(CeScenario({Adapter("AX10")}));
        // Must be set before the refresh: the page then shows the radio as off and the click below
        // switches it on.
        CeAdapterSlots[0].radioOff = 1;
        CeAdapterSlots[0].authenticationMode = 1;
        CeAdapterSlots[0].encryptionStatus = 0;
        SetKey(0, 0, u"Hello");
        page.SetWepState(c.wepState);
        ASSERT_TRUE(Run([&] { page.RefreshConfigPage(); }));
        ASSERT_TRUE(Click(IDC_CE_CONFIG_RADIO));
        std::vector<std::string> expected{"0D010102[36]"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(Requests(), expected);
        Reopen();
    }
}

// The item's place in the channel list is not the channel number. With 10 to 13 available and
// "Default" first, item 3 is channel 12, and both the request and the stored value must carry 12.
TEST_F(CeConfigPageTest, AnAvailableRangeIsListedAndTheChosenChannelIsSent) {
    Open(CeScenario({Adapter("AX10", R"(, "zone": 2)")}));  // ETSI: channels 12 and 13 too
    CeAdapterSlot& slot = CeAdapterSlots[0];
    ASSERT_TRUE(Run([&] { page.ReadAdapterSettings(); }));
    // This comes after the read, which asks the adapter for its channel table; the marks set here
    // then decide what the refresh lists.
    std::memset(slot.channelAvailability, 0, sizeof slot.channelAvailability);
    for (int position = 10; position <= 13; ++position) {
        // Positions count from 1 and the array from 0, so position 10 is element 9.
        slot.channelAvailability[position - 1] = 1;
    }
    slot.networkTypeIndex = 1;
    slot.operationMode = 0;
    slot.channel = 3;  // below the range: "Default"
    SetSsid("Cell");
    ASSERT_TRUE(Run([&] { page.RefreshConfigPage(); }));
    EXPECT_EQ(Items(IDC_CE_CONFIG_CHANNEL),
              (std::vector<std::string>{"Default", "10", "11", "12", "13"}));
    EXPECT_EQ(Selected(IDC_CE_CONFIG_CHANNEL), "Default");
    // The refresh does more than show "Default": it writes 0 back to the slot, so slot and list
    // agree before the apply.
    EXPECT_EQ(slot.channel, 0);
    ASSERT_TRUE(Run([&] { afx::SelectItem(Control(IDC_CE_CONFIG_CHANNEL), 3); }));
    Requests();
    ASSERT_TRUE(Click(IDC_CE_CONFIG_APPLY));
    EXPECT_EQ(slot.channel, 12);
    const std::vector<std::string> requests = Requests();
    // The channel is searched for in the log; its exact place among the requests is checked by the
    // ad hoc and access point cases.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "FF110620=12"), requests.end());
    EXPECT_EQ(Parm(u"Channel"), "12");
    EXPECT_TRUE(Boxes().empty());

    // "11a" on this a/b/g adapter: only the available 4.9 and 5 GHz positions.
    std::memset(slot.channelAvailability, 1, sizeof slot.channelAvailability);
    // Position 15 is taken out to show that availability counts here too: the list then starts at
    // position 16. Positions 1 to 14 are marked available and still do not appear under "11a".
    slot.channelAvailability[15 - 1] = 0;
    ASSERT_TRUE(Run([&] { afx::SelectItem(Control(IDC_CE_CONFIG_NETWORK_TYPE), 2); }));
    const std::vector<std::string> channels = Items(IDC_CE_CONFIG_CHANNEL);
    // Positions 16 to 56 are 56 - 15 = 41 channels, and "Default" makes 42 items.
    ASSERT_EQ(channels.size(), 1u + 56 - 15);
    EXPECT_EQ(channels[0], "Default");
    EXPECT_EQ(channels[1], ChannelTable[16 - 1].name);
    EXPECT_EQ(channels.back(), ChannelTable[56 - 1].name);
}

// The mode buttons change controls on this page and the Join button on the Site Survey page at
// once, but the adapter hears nothing of it. The order of the clicks matters, because each group
// of checks looks at what changed from the mode before.
TEST_F(CeConfigPageTest, TheModeRadiosSwitchJoinNetworkPowerSaveAndTheRate) {
    Open(CeScenario({Adapter("AX10")}));
    ASSERT_TRUE(Run([&] {
        page.ReadAdapterSettings();
        page.RefreshConfigPage();
    }));
    // The Join Network button has the id IDOK on the Site Survey page, so it is searched for there
    // and not among this page's controls.
    const HWND join = afx::FindControl(surveyPage.m_hWnd, IDOK);
    ASSERT_TRUE(Click(IDC_CE_CONFIG_AP_MODE));
    EXPECT_FALSE(IsWindowEnabled(join));
    EXPECT_TRUE(Describe(IDC_CE_CONFIG_CHANNEL).enabled);
    ASSERT_TRUE(Click(IDC_CE_CONFIG_AD_HOC));
    EXPECT_TRUE(IsWindowEnabled(join));
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_POWER_SAVE).enabled);
    // A rate other than "Auto Rate" is chosen first; otherwise the reset caused by the click on
    // infrastructure could not be seen.
    ASSERT_TRUE(Run([&] { afx::SelectItem(Control(IDC_CE_CONFIG_DATA_RATE), 2); }));
    ASSERT_TRUE(Click(IDC_CE_CONFIG_INFRASTRUCTURE));
    EXPECT_EQ(Selected(IDC_CE_CONFIG_DATA_RATE), "Auto Rate");
    EXPECT_TRUE(Describe(IDC_CE_CONFIG_POWER_SAVE).enabled);
    EXPECT_FALSE(Describe(IDC_CE_CONFIG_CHANNEL).enabled);
    EXPECT_TRUE(Requests().empty()) << "the radios send nothing";
}

// Leaving the field is what starts the check, so the focus moves to the SSID after the text is
// set. The value 100 is below 256 and is replaced with the slot's 1500. For the RTS field 700 is
// in range and stays without a message.
TEST_F(CeConfigPageTest, AThresholdOutOfRangeIsReportedAndTakesTheSlotsValue) {
    Open(CeScenario({Adapter("AX10")}));
    // A value chosen to differ from the 2346 that an untouched slot sends, so the text that comes
    // back must be the slot's own.
    CeAdapterSlots[0].fragThreshold = 1500;
    ASSERT_TRUE(Run([&] { page.RefreshConfigPage(); }));
    ASSERT_TRUE(Run([&] {
        afx::SetControlText(Control(IDC_CE_CONFIG_FRAG_THRESHOLD), "100");
        afx::FocusControl(Control(IDC_CE_CONFIG_SSID));
    }));
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"Please enter a positive integer between 256 and 2346."});
    EXPECT_EQ(win32::WindowTextOf(Control(IDC_CE_CONFIG_FRAG_THRESHOLD)), "1500");
    ASSERT_TRUE(Run([&] {
        afx::SetControlText(Control(IDC_CE_CONFIG_RTS_THRESHOLD), "700");
        afx::FocusControl(Control(IDC_CE_CONFIG_SSID));
    }));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(win32::WindowTextOf(Control(IDC_CE_CONFIG_RTS_THRESHOLD)), "700");
}

TEST_F(CeConfigPageTest, AnApplyThatAsksForKeysRunsTheWepConfigDialogOnce) {
    Open(CeScenario({Adapter("AX10")}));
    SetSsid("Lobby");
    CeAdapterSlots[0].encryptionStatus = 1;
    page.SetWepState(1);
    ASSERT_TRUE(Run([&] { page.RefreshConfigPage(); }));
    // The apply stays inside the modal dialog until it closes. Start returns at once with a flag
    // for the end of the call, which leaves this thread free to fill in the dialog.
    auto done = Start([&] { page.ApplySettings(); });
    ASSERT_TRUE(Until([this] { return Window("WEP Config...") != nullptr; }));
    // The page's thread is in the dialog's modal loop: a person's input reaches it there.
    const HWND dialog = Window("WEP Config...");
    ASSERT_TRUE(afx::SelectItem(afx::FindControl(dialog, IDC_CE_WEP_ENCRYPTION), 0));  // "WEP"
    ASSERT_TRUE(
        afx::SetControlText(afx::FindControl(dialog, IDC_CE_WEP_KEY_TEXT_FIRST), "0a1b2c3d4e"));
    // Posted, not sent, so this thread does not wait inside the dialog's handling of OK.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(Until([&] { return done->load(); }));
    // The dialog leaves the state at 2, keys present, so the apply goes on without asking again.
    EXPECT_EQ(page.WepState(), 2);
    const std::vector<std::string> requests = Requests();
    ASSERT_GE(requests.size(), 3u);
    // The encryption status was 1 before the dialog and is sent as 0, the choice of "WEP". The ten
    // hexadecimal digits become five bytes, 12 + 5 = 17. The three entries are taken from the end
    // of the log, which needs the size check above.
    EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
              (std::vector<std::string>{"0D010118=0", "0D01011B=0", "0D010113[17]"}));
    EXPECT_EQ(statusPage.statusTicks.load(), 1);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace

namespace {

// Nonsense from the adapter or the store: no read or send reaches past what the slot holds.
TEST_F(CeConfigPageTest, NonsenseAnswersAndKeySizesStayInsideTheSlot) {
    // Two queries answer with garbage: the SSID and the list of network types. The read must still
    // come to its normal result of 1, with the values limited to what the slot can hold.
    Open(CeScenario({Adapter("AX10", R"(, "faults": {"garbage": ["0x0D010102", "0x0D010203"]})")}));
    int read = -2;
    ASSERT_TRUE(Run([&] {
        read = page.ReadAdapterSettings();
        page.RefreshConfigPage();
    }));
    EXPECT_EQ(read, 1);
    const CeAdapterSlot& slot = CeAdapterSlots[0];
    EXPECT_EQ(slot.desiredSsid.SsidLength, 32u) << "an answer of 0xFFFFFFFF bytes is cut";
    EXPECT_EQ(slot.bandClass, 3) << "types above OFDM24";
    // Each of the 32 characters takes two bytes in the returned string, 32 * 2 = 64.
    EXPECT_EQ(win32::WindowTextOf(Control(IDC_CE_CONFIG_SSID)).size(), 64u)
        << "32 bytes 0xFF, each widened to one character";

    // A stored key size far beyond its text sends the text and its zero-filled rest, 127 at most.
    SetKey(0, 0, u"Hello");
    // A size of 200 is cut to 127, and 12 + 127 = 139 bytes are sent. The first five key bytes are
    // "Hello" and the others come from the zeroes that SetKey wrote.
    CeAdapterSlots[0].keySizes[0] = 200;
    Boxes();
    Requests();
    ASSERT_TRUE(Run([&] { page.SendEncryptionSettings(); }));
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "0D010113[139]");
    const std::vector<BYTE> sent = LastSetData(OID_802_11_ADD_WEP);
    ASSERT_GE(sent.size(), 12u);
    ULONG keyLength = 0;
    // The key length is the third header field, at offset 8.
    std::memcpy(&keyLength, sent.data() + 8, sizeof keyLength);
    EXPECT_EQ(keyLength, 127u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Set encryption key failed!"})
        << "the adapter takes keys of 5, 13 or 29 bytes only";
}

}  // namespace
