/*
 * Takes simulated wireless adapters through the ways their radio goes on and off: the private
 * radio OID, a disassociation, a switch on the case, and the parameters stored for the start. Each
 * fixture test puts networks or an access point on the air, makes an adapter, lets simulated time
 * pass and reads the result back through OID queries. Joining takes time, so the clock moves by
 * AssociationDelay before a join is expected. The last test needs no adapter and checks only how
 * stored decimal text is parsed.
 */
#include "adapter_fixture.h"

namespace {

using Radio = AdapterFixture;

BYTE PrivateItem(Radio& test, SimAdapter& adapter, BYTE item);

TEST_F(Radio, SwitchedOffAndOnThroughThePrivateOid) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::AX10, StoredSsid("home"));
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(adapter));

    ASSERT_EQ(SetUlong(adapter, OID_KS_RADIO_OFF, 1), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 1u);
    EXPECT_FALSE(Associated(adapter));
    // "home" is still on the air, so these ten seconds show that a switched-off radio does not
    // rejoin by itself.
    Pass(10s);
    EXPECT_FALSE(Associated(adapter));

    // The desktop's switch-on: radio on, read it back, then the SSID.
    ASSERT_EQ(SetUlong(adapter, OID_KS_RADIO_OFF, 0), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 0u);
    SetSsid(adapter, "home");
    Pass(AssociationDelay);
    EXPECT_TRUE(Associated(adapter));
}

TEST_F(Radio, TheElevenBAdapterIsOffWhileDisassociated) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::Kestrin11b, StoredSsid("home"));
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(adapter));

    ASSERT_EQ(SetUlong(adapter, OID_802_11_DISASSOCIATE, 0), NDIS_STATUS_SUCCESS);
    EXPECT_FALSE(Associated(adapter));
    // On this model disassociated and radio off are one state: only the disassociate request was
    // sent, yet the radio OID reads 1.
    EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 1u);
    Pass(30s);
    EXPECT_FALSE(Associated(adapter));  // no roaming back by itself

    // Switching on is sending the SSID; the channel comes through the private channel OID.
    SetSsid(adapter, "home");
    // No time has passed since the set, so the radio counts as on from the SSID request, not from
    // the association.
    EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 0u);
    Pass(AssociationDelay);
    EXPECT_TRUE(Associated(adapter));
    EXPECT_EQ(SetUlong(adapter, OID_KS_CHANNEL, 6), NDIS_STATUS_SUCCESS);
}

TEST_F(Radio, DisassociationKeepsOtherModelsIdleUntilTheNextSsid) {
    // The CE edition switches every model's radio off this way.
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::AX20);
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(adapter));
    SetUlong(adapter, OID_802_11_DISASSOCIATE, 0);
    Pass(30s);
    EXPECT_FALSE(Associated(adapter));
    EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 0u);  // its radio switch was not touched
    SetSsid(adapter, "ANY");  // sent as the three letters: no network of that name
    Pass(AssociationDelay);
    EXPECT_FALSE(Associated(adapter));
    // An empty SSID means any network, so "home" is joined again.
    SetSsid(adapter, "");
    Pass(AssociationDelay);
    EXPECT_TRUE(Associated(adapter));
}

// One buffer carries the request in and the answer out; 5 bytes written make byte 4 the last of
// the answer. The checks are EXPECT because a googletest ASSERT cannot be used in a function that
// returns a value.
BYTE PrivateItem(Radio& test, SimAdapter& adapter, BYTE item) {
    // The desktop's private read: {7, item, 1, 0, 0, 0}, the value in byte 4.
    std::vector<BYTE> payload = {KsPrivateReadOperation, item, 1, 0, 0, 0};
    ULONG written = 0;
    ULONG needed = 0;
    EXPECT_EQ(adapter.Query(test.now, OID_KS_PRIVATE_READ, payload.data(), 6, written, needed),
              NDIS_STATUS_SUCCESS);
    EXPECT_EQ(written, 5u);
    return payload[4];
}

TEST_F(Radio, TheHardwareSwitchForcesTheRadioOffAndShowsInItsItem) {
    world.AddNetwork(Network(1, "home"));
    struct Case {
        AdapterModel model;
        BYTE item;
        BYTE otherItem;
    };
    // The AX10 shows its switch in item 23, the AX20 in item 24. The other item must read 0, which
    // catches a value reported under the wrong number.
    for (const Case& c : {Case{AdapterModel::AX10, 23, 24}, Case{AdapterModel::AX20, 24, 23}}) {
        AdapterConfig config = ConfigOf(c.model, c.item);
        config.hardwareRadioSwitch = true;
        config.hardwareRadioOff = true;
        SimAdapter& adapter = Make(config);
        Pass(AssociationDelay);
        EXPECT_EQ(PrivateItem(*this, adapter, c.item), 1);
        EXPECT_EQ(PrivateItem(*this, adapter, c.otherItem), 0);
        EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 1u);
        EXPECT_FALSE(Associated(adapter));

        // Software cannot switch it on: the set is taken, the radio stays off.
        EXPECT_EQ(SetUlong(adapter, OID_KS_RADIO_OFF, 0), NDIS_STATUS_SUCCESS);
        EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 1u);

        // Moved on the case: the radio comes on, the indicator still says software cannot
        // switch it, and software indeed cannot switch it off.
        EXPECT_TRUE(adapter.SetHardwareRadioOff(now, false));
        EXPECT_EQ(PrivateItem(*this, adapter, c.item), 1);
        EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 0u);
        Pass(AssociationDelay);
        // No SSID was sent after the switch moved: the adapter associates on its own once the
        // radio is on.
        EXPECT_TRUE(Associated(adapter));
        // The set reports success but has no effect, so a caller learns the real state only by
        // reading the OID back.
        EXPECT_EQ(SetUlong(adapter, OID_KS_RADIO_OFF, 1), NDIS_STATUS_SUCCESS);
        EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 0u);
        EXPECT_TRUE(Associated(adapter));
    }
    // Without a switch on the case there is nothing to move, and the indicator is 0.
    SimAdapter& plain = Make(AdapterModel::AX10);
    EXPECT_FALSE(plain.SetHardwareRadioOff(now, true));
    EXPECT_EQ(PrivateItem(*this, plain, 23), 0);
}

TEST_F(Radio, AccessPointModeBeaconsAndIsJoined) {
    SimAdapter& ap = Make(AdapterModel::AX10);
    SimAdapter& station = Make(AdapterModel::AX20);
    // The desktop's apply in access-point mode: mode, channel, keys, SSID.
    ASSERT_EQ(SetUlong(ap, OID_KS_OPERATION_MODE, KsOperationModeAccessPoint), NDIS_STATUS_SUCCESS);
    ASSERT_EQ(SetUlong(ap, OID_KS_CHANNEL, 11), NDIS_STATUS_SUCCESS);
    UseWep(ap, Ndis802_11AuthModeOpen, "abcde");
    ASSERT_EQ(SetSsid(ap, "myap"), NDIS_STATUS_SUCCESS);
    Pass(1ms);
    EXPECT_EQ(Ulong(ap, OID_802_11_INFRASTRUCTURE_MODE), ULONG{Ndis802_11AutoUnknown});
    EXPECT_EQ(Ulong(ap, OID_KS_OPERATION_MODE), KsOperationModeAccessPoint);
    // An access point is not associated with anything, yet its media state is connected and its
    // own SSID reads back.
    EXPECT_FALSE(Associated(ap));
    EXPECT_EQ(CurrentSsid(ap), "myap");
    EXPECT_TRUE(ap.Status(now).mediaConnected);

    // The access point's MAC address serves as its BSSID, so the world is asked for the beacon
    // under that address.
    std::optional<HeardNetwork> beacon = world.Hear(ScenarioOwner, ap.Config().mac, now);
    ASSERT_TRUE(beacon.has_value());
    EXPECT_EQ(beacon->network.channelPosition, 11u);
    EXPECT_TRUE(beacon->network.privacy);
    EXPECT_EQ(beacon->network.kind, NetworkKind::Infrastructure);

    // The authentication modes differ, open on the access point and shared here, but the key is
    // the same and the join succeeds.
    UseWep(station, Ndis802_11AuthModeShared, "abcde");
    SetSsid(station, "myap");
    Pass(AssociationDelay);
    EXPECT_TRUE(Associated(station));

    // Back to a station: the access point leaves the air and its station loses it.
    SetUlong(ap, OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure);
    EXPECT_FALSE(world.Hear(ScenarioOwner, ap.Config().mac, now).has_value());
    Pass(1ms);
    EXPECT_FALSE(Associated(station));
}

TEST_F(Radio, StoredParametersStartTheAdapter) {
    world.AddNetwork(Network(1, "home", 6, -70));
    // "cafe" is 30 dB stronger than "home", so an adapter without a usable stored SSID joins
    // "cafe". That separates a stored SSID that was honoured from one that was ignored.
    world.AddNetwork(Network(2, "cafe", 11, -40));
    struct Case {
        const char* what;
        StoredParameters stored;
        std::string joined;  // empty: not associated
        ULONG channel;       // while not associated
        ULONG rate;
        ULONG radioOff;
    };
    auto ssid = [](const std::string& text) { return StoredSsid(text); };
    auto with = [](auto change) {
        StoredParameters stored;
        change(stored);
        return stored;
    };
    // Unusable stored values fall back to defaults: channel 12 to 6, rate 13 to 12, radio 7 to on.
    // A 33-byte SSID counts as none, so "cafe" is joined; 32 bytes are a valid name that no
    // network here has, so nothing is. A stored "ANY" means any network, unlike "ANY" set through
    // the SSID OID.
    const Case cases[] = {
        {"nothing stored", {}, "cafe", 6, 12, 0},
        {"a stored SSID", ssid("home"), "home", 6, 12, 0},
        {"an empty SSID", ssid(""), "cafe", 6, 12, 0},
        {"ANY, as the utility stores it", ssid("ANY"), "cafe", 6, 12, 0},
        {"33 bytes cannot be an SSID", ssid(std::string(33, 'h')), "cafe", 6, 12, 0},
        {"32 bytes can", ssid(std::string(32, 'h')), "", 6, 12, 0},
        {"channel 11", with([](StoredParameters& s) { s.channel = 11; }), "cafe", 11, 12, 0},
        {"channel 12 is not usable under FCC", with([](StoredParameters& s) { s.channel = 12; }),
         "cafe", 6, 12, 0},
        {"rate 3", with([](StoredParameters& s) { s.connectionRate = 3; }), "cafe", 6, 3, 0},
        {"rate 13 is none", with([](StoredParameters& s) { s.connectionRate = 13; }), "cafe", 6, 12,
         0},
        {"radio off", with([](StoredParameters& s) { s.radioControl = 1; }), "", 6, 12, 1},
        {"radio 7 is nothing", with([](StoredParameters& s) { s.radioControl = 7; }), "cafe", 6, 12,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This adapter is driven directly and the fixture's clock stays put, so each row starts at
        // the same time with a fresh adapter.
        SimAdapter adapter(world, ConfigOf(AdapterModel::AX10));
        adapter.Start(now, c.stored);
        EXPECT_EQ(Ulong(adapter, OID_KS_CHANNEL), c.channel);
        adapter.Advance(now + AssociationDelay);
        EXPECT_EQ(CurrentSsid(adapter), c.joined);
        EXPECT_EQ(Ulong(adapter, OID_KS_RATE_INDEX), c.rate);
        EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), c.radioOff);
    }
}

TEST_F(Radio, TheElevenBAdapterStartsDisassociatedWhenItsRadioWasOff) {
    world.AddNetwork(Network(1, "home"));
    StoredParameters stored;
    stored.radioControl = 1;
    SimAdapter& adapter = Make(AdapterModel::Kestrin11b, stored);
    Pass(AssociationDelay);
    EXPECT_FALSE(Associated(adapter));
    EXPECT_EQ(Ulong(adapter, OID_KS_RADIO_OFF), 1u);
    EXPECT_EQ(Ulong(adapter, OID_KS_RATE_INDEX), KsRateIndexAuto11b);
}

TEST_F(Radio, ARestartForgetsWhatWasSetAndReadsTheStoredParametersAgain) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    UseWep(adapter, Ndis802_11AuthModeShared, "abcde");
    SetUlong(adapter, OID_KS_RATE_INDEX, 5);
    StoredParameters stored = StoredSsid("home");
    stored.connectionRate = 7;
    // Starts the same adapter a second time. Rate 5 was set and 7 is stored, so reading 7 shows
    // that the stored value replaced the set one.
    adapter.Start(now, stored);
    EXPECT_EQ(Ulong(adapter, OID_802_11_WEP_STATUS), ULONG{Ndis802_11WEPDisabled});
    EXPECT_EQ(Ulong(adapter, OID_802_11_AUTHENTICATION_MODE), ULONG{Ndis802_11AuthModeOpen});
    EXPECT_EQ(Ulong(adapter, OID_KS_RATE_INDEX), 7u);
    Pass(AssociationDelay);
    EXPECT_EQ(CurrentSsid(adapter), "home");
}

TEST(StoredParameterText, ParsedAsTheDriverReadsDecimalText) {
    struct Case {
        const char* text;
        std::optional<ULONG> value;
    };
    // An empty optional keeps "no number" apart from a real 0. A leading space is skipped, a
    // trailing letter spoils the whole text, and "-1" wraps to 0xFFFFFFFF. 4294967296 is one more
    // than a ULONG holds and gives no value instead of wrapping to 0.
    for (const Case& c : {Case{"11", 11}, Case{" 7", 7}, Case{"0", 0}, Case{"-1", 0xFFFFFFFF},
                          Case{"", std::nullopt}, Case{"x", std::nullopt},
                          Case{"12x", std::nullopt}, Case{"4294967296", std::nullopt}}) {
        EXPECT_EQ(ParseDecimalParameter(c.text), c.value) << c.text;
    }
}

}  // namespace
