// The Config page against an in-process simulated computer: what Apply, the radio switch and the
// WEP key dialog send, checked in the adapter's request trace, and what the page shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "adapter_params.h"
#include "afx/controls/message_box.h"
#include "config_page.h"
#include "config_page_fixture.h"
#include "kestrin_ids.h"
#include "private_oids.h"
#include "profile_store.h"
#include "win32/ndis_oids.h"

namespace {

using namespace config_testing;

using ConfigApplyTest = ConfigApplyFixture;

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Ad hoc sends CAM whatever the list shows, and the channel as the adapter takes it: the private
// channel OID on the 802.11b-only adapter, a configuration elsewhere; channel 0 sends none.
TEST_F(ConfigApplyTest, AdHocSendsItsChannelAsTheAdapterTakesItAndPowerZero) {
    const struct {
        const char* model;
        BYTE channel;
        std::vector<std::string> channelSets;
        const char* rate;
    } cases[] = {
        {"AX10", 6, {"0D010211[32]"}, "FF110621=12"},
        {"11b", 6, {"FF110620=6"}, "FF110621=4"},
        {"AX10", 0, {}, "FF110621=12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " channel " + std::to_string(c.channel));
        Open(Computer(c.model));
        Desire([&](DesiredSettings& d) {
            d.desiredPowerMode = 2;
            d.desiredSsid = {4, {'C', 'e', 'l', 'l'}};
        });
        ASSERT_TRUE(Click(IDC_CONFIG_AD_HOC));
        // Ad hoc offers 802.11b only, and its rates.
        EXPECT_EQ(afx::DescribeWindow(Control(IDC_CONFIG_NETWORK_TYPE)).items.size(), 1u);
        EXPECT_EQ(afx::DescribeWindow(Control(IDC_CONFIG_DATA_RATE)).items.size(), 5u);
        ASSERT_TRUE(host->RunToEnd([&] {
            afx::SelectItem(Control(IDC_CONFIG_CHANNEL), c.channel);  // "Default", 1, 2, ...
        }));
        ASSERT_EQ(AdapterSlots[0].Copy().desired.desiredChannel, c.channel);
        ASSERT_TRUE(Click(IDOK));
        EXPECT_EQ(
            Sets(),
            Joined({{"0D010204=1", "0D010108=0"},
                    c.channelSets,
                    kNoKeys,
                    {c.rate, "0D010216=0", "0D01020A=2312", "0D010209=2312", "0D010102[36]"}}));
        EXPECT_EQ(Parameter("Channel"), c.channel != 0 ? std::to_string(c.channel) : "1");
        EXPECT_EQ(Parameter("DesiredSSID"), "Cell");
        EXPECT_EQ(AdapterSlots[0].Copy().desired.desiredMode, 0);
        EXPECT_TRUE(Messages().empty());
        TearDown();
    }
}

TEST_F(ConfigApplyTest, TheConfigurationCarriesTheChannelsFrequency) {
    Open(Computer("AX10"));
    Desire([](DesiredSettings& d) {
        d.desiredMode = 3;
        d.desiredChannel = 6;
        d.desiredSsid = {2, {'A', 'P'}};
    });
    ASSERT_TRUE(Click(IDOK));
    const std::vector<TraceEntry> sets = SetEntries();
    ASSERT_GE(sets.size(), 3u);
    EXPECT_EQ(sets[1].oid, OID_KS_OPERATION_MODE);
    ASSERT_EQ(sets[2].oid, OID_802_11_CONFIGURATION);
    NDIS_802_11_CONFIGURATION configuration{};
    std::memcpy(&configuration, sets[2].data.data(), sizeof configuration);
    EXPECT_EQ(configuration.BeaconPeriod, 100u);
    EXPECT_EQ(configuration.ATIMWindow, 0u);
    EXPECT_EQ(configuration.DSConfig, 2437000u);
}

// "ANY" means any network: sent with length 0, stored as it is written; "any" is a name.
TEST_F(ConfigApplyTest, InfrastructureSendsAnyAsLengthZeroAndStoresIt) {
    Open(Computer("AX10"));
    for (const char* text : {"ANY", "any"}) {
        SCOPED_TRACE(text);
        Desire([&](DesiredSettings& d) {
            d.desiredMode = 1;
            d.desiredPowerMode = 1;
            d.desiredSsid = {3, {}};
            std::memcpy(d.desiredSsid.Ssid, text, 3);
        });
        ASSERT_TRUE(Click(IDOK));
        const std::vector<TraceEntry> sets = SetEntries();
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets[1].oid, OID_802_11_INFRASTRUCTURE_MODE);
        const TraceEntry& ssid = sets.back();
        ASSERT_EQ(ssid.oid, OID_802_11_SSID);
        ULONG length = 99;
        std::memcpy(&length, ssid.data.data(), 4);
        EXPECT_EQ(length, std::strcmp(text, "ANY") == 0 ? 0u : 3u);
        EXPECT_EQ(sets[sets.size() - 4].oid, OID_802_11_POWER_MODE);
        EXPECT_EQ(sets[sets.size() - 4].data[0], 1);  // the list's choice in infrastructure
        EXPECT_EQ(Parameter("DesiredSSID"), text);
    }
}

TEST_F(ConfigApplyTest, AnAdapterWithoutIdentifierGetsNoPrivateRequests) {
    Open(Computer("AX10"));
    Desire([](DesiredSettings& d) {
        d.desiredMode = 3;
        d.desiredChannel = 6;
        d.desiredSsid = {2, {'A', 'P'}};
    });
    {
        SlotLock lock(AdapterSlots[0]);
        AdapterSlots[0].state.adapterId = 0;
    }
    ASSERT_TRUE(Click(IDOK));
    // The network type is the slot's: the page's list for the mode only shows it.
    EXPECT_EQ(Sets(), Joined({{"0D010204=4"},
                              kNoKeys,
                              {"0D010216=0", "0D01020A=2312", "0D010209=2312", "0D010102[36]"}}));
}

// What stops Apply: "ANY" in ad hoc or access-point mode before any request; a refused SSID
// after all the others, with nothing stored.
TEST_F(ConfigApplyTest, RefusalsStopApplyWithTheirMessage) {
    Open(Computer("AX10"));
    Desire([](DesiredSettings& d) { d.desiredMode = 0; });
    ASSERT_TRUE(Click(IDOK));
    EXPECT_TRUE(Sets().empty());
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"SSID \"ANY\" is not allowed, please choice another SSID!"});
    TearDown();

    // An adapter that fails every set Apply makes: the removals are reported with their 0-based
    // numbers, everything is still tried, and the refused SSID ends it with nothing stored.
    Open(Computer("AX10", true,
                  R"({"fail": ["0x0D010204", "0x0D010108", "0x0D010118", "0x0D010114",
                               "0x0D01011B", "0xFF110621", "0x0D010216", "0x0D01020A",
                               "0x0D010209", "0x0D010102"]})"));
    Desire([](DesiredSettings& d) { d.desiredSsid = {5, {'L', 'o', 'b', 'b', 'y'}}; });
    ASSERT_TRUE(Click(IDOK));
    const std::vector<std::string> sets = Sets();
    ASSERT_EQ(sets.size(), 13u);
    EXPECT_EQ(sets.back(), "0D010102[36]");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Failed to remove WEP Key 0", "Failed to remove WEP Key 1",
                                        "Failed to remove WEP Key 2", "Failed to remove WEP Key 3",
                                        "Failed SSID"}));
    EXPECT_EQ(Parameter("DesiredSSID"), "ANY");
    EXPECT_EQ(Parameter("ConnectionRate"), "12");
}

// Parameters the adapter's installation did not create are never added.
TEST_F(ConfigApplyTest, StoredParametersAreWrittenOnlyWhereTheyExist) {
    Open(Computer("AX10", false));
    Desire([](DesiredSettings& d) {
        d.desiredMode = 0;
        d.desiredChannel = 6;
        d.desiredSsid = {4, {'C', 'e', 'l', 'l'}};
    });
    ASSERT_TRUE(Click(IDOK));
    for (const char* name : {"Channel", "ConnectionRate", "DesiredSSID"}) {
        EXPECT_EQ(Parameter(name), "<none>") << name;
    }
    EXPECT_TRUE(Messages().empty());
}

// Apply with a new SSID: the adapter associates with that network.
TEST_F(ConfigApplyTest, ApplyWithANewSsidAssociatesTheAdapter) {
    Open(Computer("AX10"));
    ASSERT_TRUE(host->RunToEnd([&] {
        afx::SetControlText(Control(IDC_CONFIG_SSID), "Lobby");
        afx::FocusControl(Control(IDC_CONFIG_FRAG_THRESHOLD));
    }));
    EXPECT_EQ(AdapterSlots[0].Copy().desired.desiredSsid.SsidLength, 5u);
    ASSERT_TRUE(Click(IDOK));
    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(500)));
    const ComputerStatus status = computer->Status();
    ASSERT_EQ(status.adapters.size(), 1u);
    EXPECT_TRUE(status.adapters[0].associated);
    EXPECT_EQ(status.adapters[0].ssid, "Lobby");
}

// An accepted Apply keeps the settings in force as the profile named after the SSID and makes it
// the adapter's default, so the next start (or the tray program) finds them again.
TEST_F(ConfigApplyTest, AnAcceptedApplyKeepsTheSettingsAsTheAdaptersDefaultProfile) {
    Open(Computer("AX10"));
    EXPECT_EQ(FindProfileByName("Lobby"), -1);
    ASSERT_TRUE(host->RunToEnd([&] {
        afx::SetControlText(Control(IDC_CONFIG_SSID), "Lobby");
        afx::FocusControl(Control(IDC_CONFIG_FRAG_THRESHOLD));
    }));
    ASSERT_TRUE(Click(IDOK));
    const int number = FindProfileByName("Lobby");
    ASSERT_GE(number, 0);
    EXPECT_EQ(FindDefaultProfile(kDevice), number);
    const std::optional<ProfileRecord> record = ReadProfileRecord(number);
    ASSERT_TRUE(record);
    AdapterSlot copy;
    LoadProfileIntoSlot(copy, *record);
    EXPECT_EQ(copy.state.desired.desiredSsid.SsidLength, 5u);
    EXPECT_EQ(std::memcmp(copy.state.desired.desiredSsid.Ssid, "Lobby", 5), 0);
    EXPECT_EQ(copy.state.desired.desiredMode, AdapterSlots[0].Copy().desired.desiredMode);
}

// Apply Profile as the profile dialog leaves it to the view: the profile loaded into the slot,
// then (0,0) reloads the page and (0,1) takes the mode and applies. The adapter hears the
// profile's settings by Apply's own requests, ends with its SSID, and joins its network.
TEST_F(ConfigApplyTest, AnAppliedProfileReachesTheAdapterThroughApply) {
    Open(Computer("AX10"));
    DesiredSettings desired;
    desired.desiredSsid = {5, {'L', 'o', 'b', 'b', 'y'}};
    desired.desiredMode = 1;
    desired.desiredFragThreshold = 2000;
    LoadProfileIntoSlot(AdapterSlots[0], MakeProfileRecord("Front desk", desired));
    ASSERT_TRUE(host->RunToEnd([this] { Page()->ReloadFromSlot(); }));
    ASSERT_TRUE(host->RunToEnd([this] { Page()->TakeDesiredModeAndApply(); }));
    const std::vector<TraceEntry> sets = SetEntries();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().oid, OID_802_11_SSID) << "the SSID goes last";
    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(500)));
    const ComputerStatus status = computer->Status();
    ASSERT_EQ(status.adapters.size(), 1u);
    EXPECT_TRUE(status.adapters[0].associated);
    EXPECT_EQ(status.adapters[0].ssid, "Lobby");
    // Saved again under the SSID's name, which is now the default.
    EXPECT_EQ(FindDefaultProfile(kDevice), FindProfileByName("Lobby"));
}

// The keys of the slot go with every Apply through the hidden dialog: added with their lengths,
// the transmit key marked; with a matching shared key the adapter joins the network with
// privacy, with a wrong one it does not.
TEST_F(ConfigApplyTest, TheSlotsKeysAreSentAndOnlyTheRightKeyJoins) {
    for (const char* key : {"0a1B2c3D4e", "0a1B2c3D4f"}) {
        SCOPED_TRACE(key);
        Open(Computer("AX10"));
        Desire([&](DesiredSettings& d) {
            d.desiredSsid = {5, {'V', 'a', 'u', 'l', 't'}};
            d.wepStatus = 0;
            d.authMode = 1;
            d.defaultKeyIndex = 0;
            d.keySet[0] = d.keySet[2] = 1;
            std::strcpy(d.keyText[0], key);
            std::strcpy(d.keyText[2], "abcdefghijklm");
        });
        ASSERT_TRUE(Click(IDOK));
        const std::vector<TraceEntry> sets = SetEntries();
        ASSERT_GE(sets.size(), 7u);
        const auto field = [](const TraceEntry& entry, size_t offset) {
            ULONG value = 0;
            std::memcpy(&value, entry.data.data() + offset, 4);
            return value;
        };
        EXPECT_EQ(sets[2].oid, OID_802_11_AUTHENTICATION_MODE);
        ASSERT_EQ(sets[3].oid, OID_802_11_ADD_WEP);
        EXPECT_EQ(sets[3].length, 17u);
        EXPECT_EQ(field(sets[3], 4), 0x80000000u);
        EXPECT_EQ(field(sets[3], 8), 5u);
        EXPECT_EQ(sets[4].oid, OID_802_11_REMOVE_WEP);
        ASSERT_EQ(sets[5].oid, OID_802_11_ADD_WEP);
        EXPECT_EQ(sets[5].length, 25u);
        EXPECT_EQ(field(sets[5], 4), 2u);
        EXPECT_EQ(field(sets[5], 8), 13u);
        EXPECT_EQ(sets[6].oid, OID_802_11_REMOVE_WEP);
        EXPECT_EQ(sets[7].oid, OID_802_11_WEP_STATUS);
        EXPECT_EQ(sets[7].data[0], 0);
        ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(500)));
        const bool right = std::strcmp(key, "0a1B2c3D4e") == 0;
        EXPECT_EQ(computer->Status().adapters.at(0).associated, right);
        TearDown();
    }
}

}  // namespace
