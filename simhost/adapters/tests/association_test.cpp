/*
 * Checks when a simulated adapter joins, refuses, founds, loses and regains a network. Tests put
 * networks on the air, set mode and security, name the SSID last, and then let AssociationDelay
 * pass, since the delay runs from the SSID request. Results are read through OID answers, Status
 * or the media events. Events pile up until TakeMediaEvents collects them, so a test empties the
 * queue before the step it wants to observe.
 */
#include "adapter_fixture.h"

namespace {

using Association = AdapterFixture;

TEST_F(Association, CompletesAfterTheDelayWithTheNamedNetwork) {
    world.AddNetwork(Network(1, "home"));
    // Stronger than "home", so joining "home" later shows that the requested name outweighs the
    // signal.
    world.AddNetwork(Network(2, "cafe", 11, -40));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    Pass(1s);
    ASSERT_TRUE(Associated(adapter));  // started without a stored SSID: any network

    ASSERT_EQ(SetSsid(adapter, "home"), NDIS_STATUS_SUCCESS);
    // Discards the events of the first association, so that the last check sees the new Connect
    // alone.
    adapter.TakeMediaEvents();
    EXPECT_FALSE(Associated(adapter));
    EXPECT_EQ(CurrentSsid(adapter), "");
    // Brackets the deadline: one millisecond short the adapter is still unassociated, and at
    // exactly AssociationDelay after the request it has joined.
    Pass(AssociationDelay - 1ms);
    EXPECT_FALSE(Associated(adapter));
    Pass(1ms);
    ASSERT_TRUE(Associated(adapter));
    EXPECT_EQ(CurrentSsid(adapter), "home");
    EXPECT_EQ(Ulong(adapter, OID_KS_CHANNEL), 6u);
    EXPECT_EQ(adapter.TakeMediaEvents(), std::vector<MediaEvent>{MediaEvent::Connect});
}

// JoinsWrongKey is still a full association with media connected; it differs from Joins in the
// wrongKey flag. StartsOwnCell also counts as associated, but with a BSSID of its own.
enum class Outcome { Joins, JoinsWrongKey, StartsOwnCell, Nothing };

// The rows fill these fields by position and leave off the tail that matches the defaults, so
// moving a field changes the meaning of the rows. In the rows, mode 0 is ad hoc, 1 infrastructure
// and 2 automatic; auth 0 is open, 1 shared, 2 automatic and 4 WPA.
struct JoinCase {
    const char* what;
    NetworkConfig network;
    ULONG mode = Ndis802_11Infrastructure;
    ULONG auth = Ndis802_11AuthModeOpen;
    const char* key = nullptr;  // WEP enabled with this transmit key
    const char* ssid = "net";
    Outcome outcome = Outcome::Joins;
    AdapterModel model = AdapterModel::AX10;
    ULONG zone = 0;  // FCC
};

NetworkConfig AdHoc(NetworkConfig network) {
    network.kind = NetworkKind::AdHoc;
    return network;
}

TEST_F(Association, SsidModePrivacyKeyAndChannelMustFit) {
    const NetworkConfig open = Network(1, "net");
    const NetworkConfig wep = WepNetwork(1, "net", "abcde");
    NetworkConfig sharedOnly = wep;
    sharedOnly.authentication = NetworkAuthentication::Shared;
    NetworkConfig unknownKey = wep;
    // Privacy stays on while the key is empty, so no key can match: open authentication joins with
    // the wrong key and shared authentication fails.
    unknownKey.wepKey.clear();
    NetworkConfig fiveGigahertz = Network(1, "net", 30);  // 36@5GHz
    NetworkConfig channel13 = Network(1, "net", 13);
    // This and the next network sit on either side of the limit: SensitivityDbm itself is enough
    // to join, one dBm less is not.
    NetworkConfig weak = Network(1, "net", 6, SensitivityDbm - 1);
    NetworkConfig faint = Network(1, "net", 6, SensitivityDbm);
    const JoinCase cases[] = {
        {"open network, WEP off", open},
        {"other SSID", open, 1, 0, nullptr, "other", Outcome::Nothing},
        {"SSID differs in case", open, 1, 0, nullptr, "Net", Outcome::Nothing},
        {"open network refuses WEP", open, 1, 0, "abcde", "net", Outcome::Nothing},
        {"open network refuses shared authentication", open, 1, 1, nullptr, "net",
         Outcome::Nothing},
        {"privacy needs WEP", wep, 1, 0, nullptr, "net", Outcome::Nothing},
        {"WEP, open, right key", wep, 1, 0, "abcde"},
        {"WEP, open, wrong key", wep, 1, 0, "zzzzz", "net", Outcome::JoinsWrongKey},
        {"WEP, shared, right key", wep, 1, 1, "abcde"},
        {"WEP, shared, wrong key", wep, 1, 1, "zzzzz", "net", Outcome::Nothing},
        {"WEP, automatic, wrong key falls back to open", wep, 1, 2, "zzzzz", "net",
         Outcome::JoinsWrongKey},
        {"WEP, WPA authentication", wep, 1, 4, "abcde", "net", Outcome::Nothing},
        {"shared-key access point refuses open", sharedOnly, 1, 0, "abcde", "net",
         Outcome::Nothing},
        {"shared-key access point, automatic, right key", sharedOnly, 1, 2, "abcde"},
        {"shared-key access point, automatic, wrong key", sharedOnly, 1, 2, "zzzzz", "net",
         Outcome::Nothing},
        {"a key nobody knows, open", unknownKey, 1, 0, "abcde", "net", Outcome::JoinsWrongKey},
        {"a key nobody knows, shared", unknownKey, 1, 1, "abcde", "net", Outcome::Nothing},
        {"infrastructure does not join a cell", AdHoc(open), 1, 0, nullptr, "net",
         Outcome::Nothing},
        {"ad hoc joins the cell", AdHoc(open), 0},
        {"ad hoc starts a cell of its own beside an access point", open, 0, 0, nullptr, "net",
         Outcome::StartsOwnCell},
        {"ad hoc without an SSID starts nothing", open, 0, 0, nullptr, "", Outcome::Nothing},
        {"automatic joins a cell", AdHoc(open), 2},
        {"automatic joins an access point", open, 2},
        {"5 GHz on the a/b/g model", fiveGigahertz},
        {"5 GHz unheard by the b/g model", fiveGigahertz, 1, 0, nullptr, "net", Outcome::Nothing,
         AdapterModel::AX20},
        {"channel 13 outside FCC", channel13, 1, 0, nullptr, "net", Outcome::Nothing},
        {"channel 13 in ETSI", channel13, 1, 0, nullptr, "net", Outcome::Joins, AdapterModel::AX20,
         2},
        {"signal below sensitivity", weak, 1, 0, nullptr, "net", Outcome::Nothing},
        {"signal at sensitivity", faint},
        {"foreign adapter", open, 1, 0, nullptr, "net", Outcome::Joins,
         AdapterModel::ForeignWireless},
    };
    // Each case has its own air and adapter, so a cell founded in one case cannot be heard in the
    // next. The fixture lends its clock and helpers, not its world.
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.what);
        RadioWorld air;
        ASSERT_TRUE(air.AddNetwork(c.network));
        AdapterConfig config = ConfigOf(c.model);
        config.zone = c.zone;
        SimAdapter adapter(air, config);
        adapter.Start(now, {});
        ASSERT_EQ(SetUlong(adapter, OID_802_11_INFRASTRUCTURE_MODE, c.mode), NDIS_STATUS_SUCCESS);
        ASSERT_EQ(SetUlong(adapter, OID_802_11_AUTHENTICATION_MODE, c.auth), NDIS_STATUS_SUCCESS);
        if (c.key != nullptr) {
            // Sets the authentication mode again, then installs the key and enables WEP. Rows
            // without a key skip this, leaving WEP as it was after the start.
            UseWep(adapter, c.auth, c.key);
        }
        ASSERT_EQ(SetSsid(adapter, c.ssid), NDIS_STATUS_SUCCESS);
        // Pass would not reach this local adapter, so the state is asked for directly at the
        // moment the attempt is due.
        AdapterStatus status = adapter.Status(now + AssociationDelay);

        EXPECT_EQ(status.associated, c.outcome != Outcome::Nothing);
        EXPECT_EQ(status.wrongKey, c.outcome == Outcome::JoinsWrongKey);
        EXPECT_EQ(status.mediaConnected, c.outcome != Outcome::Nothing);
        if (c.outcome == Outcome::Joins || c.outcome == Outcome::JoinsWrongKey) {
            EXPECT_EQ(status.bssid, c.network.bssid);
        }
        if (c.outcome == Outcome::StartsOwnCell) {
            EXPECT_NE(status.bssid, c.network.bssid);
            // Bit 1 of the first byte marks a local address and bit 0 a group address. The mask
            // must leave 0x02; the access point's first byte, 0x00, would leave 0.
            EXPECT_EQ(status.bssid[0] & 0x03, 0x02);  // locally administered, unicast
            // The access point and the new cell are both on the air.
            EXPECT_EQ(air.HeardBy(ScenarioOwner, now).size(), 2u);
        }
    }
}

// The strongest network, at -50 dBm, needs a key the adapter lacks and is passed over. Signal
// ranks what remains, so -60 wins over -80.
TEST_F(Association, EmptySsidTakesTheStrongestAcceptableNetwork) {
    world.AddNetwork(Network(1, "weak", 1, -80));
    world.AddNetwork(WepNetwork(2, "locked and strong", "abcde"));
    world.AddNetwork(Network(3, "fair", 11, -60));
    SimAdapter& adapter = Make(AdapterModel::AX20);
    ASSERT_EQ(SetSsid(adapter, ""), NDIS_STATUS_SUCCESS);
    Pass(AssociationDelay);
    EXPECT_EQ(CurrentSsid(adapter), "fair");
}

TEST_F(Association, AnAdHocCellOfOneAdapterIsJoinedByAnother) {
    SimAdapter& first = Make(AdapterModel::AX10);
    SimAdapter& second = Make(AdapterModel::AX20);
    for (SimAdapter* adapter : {&first, &second}) {
        SetUlong(*adapter, OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11IBSS);
        // Set before the SSID, because the founder opens its cell on this channel.
        SetUlong(*adapter, OID_KS_CHANNEL, 3);
    }
    SetSsid(first, "party");
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(first));
    EXPECT_EQ(Ulong(first, OID_KS_CHANNEL), 3u);
    AdapterStatus cell = first.Status(now);
    EXPECT_TRUE(cell.beaconing);

    // The first cell is already beaconing by now, so the second adapter finds something to join
    // and does not become a founder.
    SetSsid(second, "party");
    Pass(AssociationDelay);
    AdapterStatus joined = second.Status(now);
    EXPECT_TRUE(joined.associated);
    EXPECT_FALSE(joined.beaconing);
    EXPECT_EQ(joined.bssid, cell.bssid);
    // The drift depends on the BSSID and the time, so it has to be computed for the same now that
    // Status was given.
    EXPECT_EQ(joined.rssiDbm, AdapterCellRssiDbm + SignalDrift(cell.bssid, now));

    // The cell goes with its founder; the member loses it.
    SetUlong(first, OID_802_11_DISASSOCIATE, 0);
    Pass(1ms);
    EXPECT_FALSE(Associated(second));
}

TEST_F(Association, EndsWhenTheNetworkGoesOrFadesAndComesBackByItself) {
    NetworkConfig home = Network(1, "home");
    world.AddNetwork(home);
    SimAdapter& adapter = Make(AdapterModel::AX10, StoredSsid("home"));
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(adapter));
    adapter.TakeMediaEvents();

    world.SetSignal(home.bssid, SensitivityDbm - 5);
    Pass(1ms);
    EXPECT_FALSE(Associated(adapter));
    EXPECT_EQ(adapter.TakeMediaEvents(), std::vector<MediaEvent>{MediaEvent::Disconnect});

    world.SetSignal(home.bssid, -70);
    // The adapter must announce its next attempt, no further off than the retry interval, so that
    // a caller sleeping until that time does not miss it.
    std::optional<SimTime> next = adapter.NextEventTime();
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(*next - now, AssociationRetryInterval);
    Pass(AssociationRetryInterval);
    EXPECT_TRUE(Associated(adapter));

    world.RemoveNetwork(home.bssid);
    Pass(1ms);
    EXPECT_FALSE(Associated(adapter));
    // Nothing collected events since the signal was lost, so the Connect of the return and the
    // Disconnect of the removal arrive together, in order.
    EXPECT_EQ(adapter.TakeMediaEvents(),
              (std::vector<MediaEvent>{MediaEvent::Connect, MediaEvent::Disconnect}));
}

TEST_F(Association, ChangedSecurityEndsTheAssociation) {
    world.AddNetwork(WepNetwork(1, "locked", "abcde"));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    UseWep(adapter, Ndis802_11AuthModeShared, "abcde");
    SetSsid(adapter, "locked");
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(adapter));
    // No time passes between this set and the next check: the association ends at once, not at the
    // next Advance.
    EXPECT_EQ(SetUlong(adapter, OID_802_11_WEP_STATUS, Ndis802_11WEPDisabled), NDIS_STATUS_SUCCESS);
    EXPECT_FALSE(Associated(adapter));
}

TEST_F(Association, RepeatingTheSameSsidDoesNotPutOffTheAttempt) {
    // A tray program repeats its wish every 200 ms while the adapter is not associated.
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::AX20);
    SetSsid(adapter, "home");
    SimTime asked = now;
    // Requests go out at 0, 1/4, 1/2 and 3/4 of the delay, and the adapter must join at 4/4. Were
    // each request to restart the delay, it would never run out; the limit of ten delays then ends
    // the loop and the check below fails.
    while (!Associated(adapter) && now - asked < 10 * AssociationDelay) {
        SetSsid(adapter, "home");
        Pass(AssociationDelay / 4);
    }
    EXPECT_EQ(now - asked, AssociationDelay);
}

}  // namespace
