// The computer as a whole: the default scenario, the status report and its JSON form, the control
// operations, the scenario's operating system in the kernel, and two computers in one process.
#include <nlohmann/json.hpp>

#include "computer_fixture.h"
#include "ddk/io_calls.h"
#include "scenario/scenario_values.h"

namespace {

// Checks a simulated computer from outside: Build makes it from a scenario, control operations
// change its hardware or its air, and the status report, the protocol's status list and the
// request trace show what came of it. Radio effects are not instant, so the tests move the
// simulated clock between an operation and the check of its outcome. A refused operation is read
// from its returned result and message instead. Where a test makes more than one computer, all
// that are to live together must use the fixture's directory, as they share one registry file.
class ComputerControl : public ComputerTest {};

TEST_F(ComputerControl, TheDefaultComputerJoinsTheOpenNetwork) {
    Build(DefaultScenario());
    ASSERT_EQ(protocol->OpenBindings(), 1u);
    // The step goes through the computer's own control operation here and its result is checked;
    // the other tests move the fixture's clock directly.
    ASSERT_TRUE(computer->Advance(1s));
    const AdapterReport adapter = StatusOf();
    EXPECT_TRUE(adapter.plugged);
    EXPECT_TRUE(adapter.radio);
    EXPECT_TRUE(adapter.associated);
    EXPECT_EQ(adapter.ssid, "Lobby");
    // Comparing the whole list means that a repeated connect, or a disconnect in between, fails
    // the test too.
    EXPECT_EQ(protocol->Statuses(), std::vector<NDIS_STATUS>{NDIS_STATUS_MEDIA_CONNECT});

    // The report is turned into text and parsed again, so the checks see what a reader of the JSON
    // gets. The indexes below also pin the order of the networks: Office is at 1 and the ad hoc
    // one at 3.
    const nlohmann::json status = nlohmann::json::parse(ComputerStatusToJson(computer->Status()));
    EXPECT_EQ(status["os"]["name"], "xp");
    EXPECT_EQ(status["os"]["servicePack"], 2);
    ASSERT_EQ(status["adapters"].size(), 1u);
    const nlohmann::json& entry = status["adapters"][0];
    EXPECT_EQ(entry["name"], kAx10Name);
    EXPECT_EQ(entry["model"], "AX10");
    EXPECT_EQ(entry["mac"], "00:0A:1B:2C:3D:4E");
    EXPECT_EQ(entry["plugged"], true);
    EXPECT_EQ(entry["radio"], true);
    EXPECT_EQ(entry["associated"], true);
    EXPECT_EQ(entry["ssid"], "Lobby");
    EXPECT_EQ(entry["bssid"], "02:10:00:00:00:01");
    EXPECT_EQ(entry["channel"], 6);
    ASSERT_EQ(status["networks"].size(), 4u);
    const nlohmann::json& office = status["networks"][1];
    EXPECT_EQ(office["ssid"], "Office");
    EXPECT_EQ(office["bssid"], "02:10:00:00:00:02");
    EXPECT_EQ(office["channel"], 11);
    EXPECT_EQ(office["rssi"], -64);
    EXPECT_EQ(office["privacy"], true);
    EXPECT_EQ(status["networks"][3]["mode"], "adhoc");
}

TEST_F(ComputerControl, NetworksAndSignalsChangeTheAir) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Cafe"})")));
    clock->Advance(1s);
    ASSERT_TRUE(StatusOf().associated);

    // Too weak to keep: the link ends and the protocol hears it.
    EXPECT_TRUE(computer->SetSignal(kAx10Name, -95));
    clock->Advance(100ms);
    EXPECT_FALSE(StatusOf().associated);
    EXPECT_EQ(protocol->Statuses().back(), NDIS_STATUS_MEDIA_DISCONNECT);
    // The signal is now set by BSSID: with the link gone, naming the adapter would be refused as
    // not associated.
    EXPECT_TRUE(computer->SetSignal("02:10:00:00:00:05", -60));
    clock->Advance(3s);
    EXPECT_TRUE(StatusOf().associated);
    // Integer division drops the last digit, so a reading from -69 to -60 passes: -64 / 10 is -6,
    // while -59 / 10 is -5. A missing reading becomes 0 and fails.
    EXPECT_EQ(StatusOf().rssi.value_or(0) / 10, -6);

    EXPECT_TRUE(computer->RemoveNetwork("02:10:00:00:00:05"));
    clock->Advance(100ms);
    EXPECT_FALSE(StatusOf().associated);
    ScenarioNetwork cafe = computer->GetScenario().networks[1];
    // A new BSSID lets the check below tell this network from the one just removed.
    cafe.bssid = {0x02, 0x10, 0, 0, 0, 0x09};
    EXPECT_TRUE(computer->AddNetwork(cafe));
    clock->Advance(3s);
    EXPECT_EQ(StatusOf().bssid, cafe.bssid);
    // SetNetwork finds the network by its BSSID, so that stays as it is while the channel changes.
    // The adapter must then be found on channel 11.
    cafe.channel = 11;
    EXPECT_TRUE(computer->SetNetwork(cafe));
    clock->Advance(3s);
    EXPECT_EQ(StatusOf().channel, 11u);
}

TEST_F(ComputerControl, ControlOperationsRefuseWhatIsNotThere) {
    Build(ScenarioFrom(OneAdapterJson()));
    ScenarioNetwork lobby = computer->GetScenario().networks[0];
    ScenarioNetwork ownMac = lobby;
    ownMac.bssid = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    // The initializers run in the order listed, so every operation below has been made before the
    // first result is checked. Each must be refused and leave the state as it was, or a later row
    // would meet a different computer. The test never advances the clock, which keeps the adapter
    // unassociated for the signal row.
    const struct {
        const char* what;
        ControlResult result;
        const char* message;
    } cases[] = {
        {"plug unknown", computer->Plug("00:0A:1B:00:00:99"), "no adapter \"00:0A:1B:00:00:99\""},
        {"plug twice", computer->Plug(kAx10Name), "is already plugged"},
        {"duplicate network", computer->AddNetwork(lobby), "already there"},
        {"an adapter's own MAC", computer->AddNetwork(ownMac), "is the MAC address of adapter"},
        {"remove malformed", computer->RemoveNetwork("02:10"), "malformed BSSID"},
        {"remove unknown", computer->RemoveNetwork("02:10:00:00:00:77"), "no network"},
        {"signal out of range", computer->SetSignal("02:10:00:00:00:01", -5), "outside"},
        {"signal unassociated", computer->SetSignal(kAx10Name, -60), "not associated"},
        {"signal unknown", computer->SetSignal("nothing", -60), "no adapter or BSSID"},
        {"no switch", computer->SetHardwareRadioOff(kAx10Name, true), "no hardware radio switch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.result);
        EXPECT_NE(c.result.message.find(c.message), std::string::npos) << c.result.message;
    }
    // SetNetwork changes a network that is there and does not add one: with a BSSID that no
    // network has, it must fail.
    lobby.bssid = {0x02, 0x10, 0, 0, 0, 0x77};
    EXPECT_FALSE(computer->SetNetwork(lobby));
}

TEST_F(ComputerControl, TheHardwareSwitchTakesTheRadioAway) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "hardwareSwitch": true)")));
    clock->Advance(1s);
    ASSERT_TRUE(StatusOf().associated);
    // The adapter can be named by its MAC address, here in lower case, as well as by its device
    // name.
    ASSERT_TRUE(computer->SetHardwareRadioOff("00:0a:1b:2c:3d:4e", true));
    // This finishes the work due now without adding time, so the link must end at the same instant
    // as the switch is thrown.
    clock->RunUntilIdle();
    EXPECT_FALSE(StatusOf().radio);
    EXPECT_FALSE(StatusOf().associated);
    EXPECT_EQ(protocol->Statuses().back(), NDIS_STATUS_MEDIA_DISCONNECT);
    // A switch stays where it was put while the adapter is out.
    ASSERT_TRUE(computer->Unplug(kAx10Name));
    ASSERT_TRUE(computer->Plug(kAx10Name));
    // The same three seconds bring the association back once the switch is on again below, so the
    // radio is off here because of the switch and not because the wait was short.
    clock->Advance(3s);
    EXPECT_FALSE(StatusOf().radio);
    ASSERT_TRUE(computer->SetHardwareRadioOff(kAx10Name, false));
    clock->Advance(3s);
    EXPECT_TRUE(StatusOf().associated);
}

TEST_F(ComputerControl, TheKernelFollowsTheScenariosSystem) {
    const struct {
        const char* os;
        UCHAR protocolVersion;
        bool wdm110;
    } cases[] = {{"xp", 5, true}, {"nt4", 4, false}, {"win98", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        Build(ScenarioFrom(std::string(R"({"os": {"name": ")") + c.os + R"("}})"));
        // Build has already registered the protocol, so it is taken out before RegisterNewest can
        // report the highest version this kernel accepts.
        protocol->Deregister();
        EXPECT_EQ(protocol->RegisterNewest(), c.protocolVersion);
        // The call below names no computer; the scope decides whose kernel answers it.
        KernelScope scope(computer->GetKernel());
        EXPECT_EQ(IoIsWdmVersionAvailable(1, 0x10) != 0, c.wdm110);
        // The protocol works on the computer's kernel, so it goes first. Both are gone before the
        // next round builds another system.
        protocol.reset();
        computer.reset();
    }
}

TEST_F(ComputerControl, TwoComputersInOneProcessNeverMeet) {
    Build(ScenarioFrom(OneAdapterJson()));
    CreatedComputer created =
        SimComputer::Create(ScenarioFrom(R"({"os": {"name": "xp"}, "adapters": [
            {"model": "AX20", "mac": "00:0A:1B:00:00:02", "deviceName": "{00000000-0000-0000-0000-000000000002}",
             "parameters": {"DesiredSSID": "Lobby"}}]})"),
                            ComputerOptions{dir.path});
    ASSERT_TRUE(created) << created.error;
    SimComputer& other = *created.computer;
    // Declared after the computer it uses, so it is destroyed before that computer's kernel is.
    TestProtocol otherProtocol(other.GetKernel());
    otherProtocol.unbinding = TestProtocol::Unbinding::PendTheUnbind;
    ASSERT_EQ(otherProtocol.RegisterNewest(), 5);
    clock->Advance(3s);

    // Each protocol is bound to its own computer's adapter only.
    EXPECT_EQ(protocol->OpenBindings(), 1u);
    EXPECT_NE(protocol->BindingForDevice(kAx10Name), nullptr);
    EXPECT_EQ(otherProtocol.BindingForDevice(kAx10Name), nullptr);
    EXPECT_NE(otherProtocol.BindingForDevice("{00000000-0000-0000-0000-000000000002}"), nullptr);
    // The other computer's air has no networks, so its adapter hears no Lobby.
    EXPECT_FALSE(other.Status().adapters[0].associated);
    EXPECT_TRUE(other.Status().networks.empty());
    // Requests land in their own computer's trace.
    QueryUlong(OID_GEN_MAXIMUM_LOOKAHEAD);
    // A count of exactly one also shows that binding and the three seconds of clock time left no
    // entries of their own.
    EXPECT_EQ(computer->TraceSnapshotOf().entries.size(), 1u);
    EXPECT_TRUE(other.TraceSnapshotOf().entries.empty());

    // A third one on another registry file would read the wrong adapter keys: refused.
    TempDir elsewhere;
    CreatedComputer refused =
        SimComputer::Create(DefaultScenario(), ComputerOptions{elsewhere.path});
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("share one registry file"), std::string::npos) << refused.error;
}

}  // namespace
