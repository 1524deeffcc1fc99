// The Config page's WEP key dialog as a person uses it, the radio switch, and the rules that keep
// Apply, WEP config and the radio switch away while something else is in charge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "config_page_fixture.h"
#include "profile_store.h"
#include "win32/ndis_oids.h"

namespace {

using namespace config_testing;

// The trace's hexadecimal form of `count` key marks.
std::string Marks(size_t count) {
    std::string marks;
    for (size_t i = 0; i < count; ++i) {
        marks += "2a";
    }
    return marks;
}

class ConfigWepRadioTest : public ConfigApplyFixture {
  protected:
    // The WEP key dialog, once something opened it.
    HWND WepDialog() {
        for (int i = 0; i < 1000; ++i) {
            clock->RunUntilIdle();
            if (HWND dialog = FindWindowA(nullptr, "WEP Key Setting");
                dialog != nullptr && IsWindowVisible(dialog)) {
                return dialog;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nullptr;
    }
    // The dialog opened by the WEP config button; `done` is set when the click has ended.
    HWND OpenWepDialog() {
        done = host->Start([this] { afx::ClickControl(Control(IDC_CONFIG_WEP)); });
        return WepDialog();
    }
    HWND In(HWND dialog, int id) { return afx::FindControl(dialog, id); }
    afx::ControlSnapshot Describe(HWND control) { return afx::DescribeWindow(control); }
    void Type(HWND dialog, int editId, const std::string& text) {
        ASSERT_TRUE(afx::FocusControl(In(dialog, editId)));
        ASSERT_TRUE(afx::TypeText(dialog, text));
        clock->RunUntilIdle();
    }

    std::shared_ptr<std::atomic<bool>> done;
};

// "None" with "Open": no key can be set; OK removes all four and switches WEP off.
TEST_F(ConfigWepRadioTest, NoneAndOpenRemoveEveryKey) {
    Open(Computer("AX10"));
    const HWND dialog = OpenWepDialog();
    ASSERT_NE(dialog, nullptr);
    for (int key = 0; key < 4; ++key) {
        EXPECT_FALSE(Describe(In(dialog, 1022 + key)).enabled);
        EXPECT_FALSE(Describe(In(dialog, 1026 + key)).enabled);
    }
    EXPECT_EQ(Describe(In(dialog, 1081)).text.substr(0, 17), "64-bit WEP keys: ");
    ASSERT_TRUE(afx::ClickControl(In(dialog, IDOK)));
    ASSERT_TRUE(host->WaitFor(done));
    EXPECT_EQ(Sets(), kNoKeys);
}

// Keys typed as a person types them: spaces never reach the edit, the size follows the length,
// the transmit key is the Key Index's; the edits show their mask, never the key.
TEST_F(ConfigWepRadioTest, TypedKeysAreSentWithTheirSizesAndTheTransmitKey) {
    Open(Computer("AX10"));
    const HWND dialog = OpenWepDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(afx::SelectItem(In(dialog, 1019), 1));  // "WEP"
    ASSERT_TRUE(afx::SelectItem(In(dialog, 1020), 1));  // "Shared"
    ASSERT_TRUE(afx::SelectItem(In(dialog, 1021), 2));  // "3"
    ASSERT_TRUE(afx::CheckControl(In(dialog, 1022), true));
    Type(dialog, 1026, "0a1b 2c3d4e");
    EXPECT_EQ(Describe(In(dialog, 1030)).selection, std::vector<int>{2});  // "40 bit Hex"
    ASSERT_TRUE(afx::CheckControl(In(dialog, 1024), true));
    Type(dialog, 1028, "abcdefghijklm");
    EXPECT_EQ(Describe(In(dialog, 1032)).selection, std::vector<int>{3});  // "128 bit ASCII"
    EXPECT_EQ(Describe(In(dialog, 1028)).text.find("abc"), std::string::npos);
    {
        const DesiredSettings desired = AdapterSlots[0].Copy().desired;
        EXPECT_STREQ(desired.keyText[0], "0a1b2c3d4e");
        EXPECT_EQ(desired.defaultKeyIndex, 2);
    }
    ASSERT_TRUE(afx::ClickControl(In(dialog, IDOK)));
    ASSERT_TRUE(host->WaitFor(done));
    // The keys reached the adapter, but neither key's bytes reach the trace or its JSON form:
    // only the records' headers and a mark in place of each key byte.
    const std::string json = TraceToJson(computer->TraceSnapshotOf({}));
    EXPECT_EQ(json.find("0a1b2c3d4e"), std::string::npos);
    EXPECT_EQ(json.find("6162636465666768696a6b6c6d"), std::string::npos);
    EXPECT_NE(json.find("\"110000000000000005000000" + Marks(5) + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"19000000020000800d000000" + Marks(13) + "\""), std::string::npos)
        << "key 3, the transmit key: its header, then a mark for each key byte";
    const std::vector<std::string> sets = Sets();
    EXPECT_EQ(sets, (std::vector<std::string>{"0D010118=1", "0D010113[17]", "0D010114=1",
                                              "0D010113[25]", "0D010114=3", "0D01011B=0"}));
    const std::vector<TraceEntry> none = SetEntries();
    EXPECT_TRUE(none.empty());
}

// A key with a digit that is not hexadecimal stops the keys and keeps the dialog open; Escape
// then closes it with nothing more sent, and the slot keeps what was chosen.
TEST_F(ConfigWepRadioTest, ABadDigitStopsTheKeysAndEscapeSendsNothing) {
    Open(Computer("AX10"));
    const HWND dialog = OpenWepDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(afx::SelectItem(In(dialog, 1019), 1));
    ASSERT_TRUE(afx::CheckControl(In(dialog, 1023), true));
    ASSERT_TRUE(afx::SetControlText(In(dialog, 1027), "0a1b2c3d4g"));
    ASSERT_TRUE(afx::ClickControl(In(dialog, IDOK)));
    clock->RunUntilIdle();
    EXPECT_EQ(Sets(), (std::vector<std::string>{"0D010118=0", "0D010114=0"}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"WEP Key Error: Please enter character "
                                                   "between '0'~'9', 'a'~'f' or 'A'~'F'"});
    EXPECT_TRUE(IsWindowVisible(dialog));
    ASSERT_TRUE(afx::PressKey(dialog, VK_ESCAPE));
    ASSERT_TRUE(host->WaitFor(done));
    EXPECT_TRUE(Sets().empty());
    EXPECT_EQ(AdapterSlots[0].Copy().desired.wepStatus, 0u);
}

// A key longer than the slot's buffer is cut to 127 bytes; its length is no key's, so leaving
// the edit unsets the key, and OK removes it.
TEST_F(ConfigWepRadioTest, AnOverlongKeyStaysInsideItsBuffer) {
    Open(Computer("AX10"));
    const HWND dialog = OpenWepDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(afx::SelectItem(In(dialog, 1019), 1));
    ASSERT_TRUE(afx::CheckControl(In(dialog, 1022), true));
    ASSERT_TRUE(afx::SetControlText(In(dialog, 1026), std::string(300, 'k')));
    EXPECT_EQ(std::strlen(AdapterSlots[0].Copy().desired.keyText[0]), 127u);
    ASSERT_TRUE(afx::ClickControl(In(dialog, IDOK)));
    ASSERT_TRUE(host->WaitFor(done));
    EXPECT_EQ(Describe(In(dialog, 1022)).checked, BST_UNCHECKED);
    EXPECT_EQ(AdapterSlots[0].Copy().desired.keySet[0], 0u);
    EXPECT_EQ(Sets(), (std::vector<std::string>{"0D010118=0", "0D010114=0", "0D010114=1",
                                                "0D010114=2", "0D010114=3", "0D01011B=0"}));
    EXPECT_TRUE(Messages().empty());
}

// After joining a network with privacy, the next Apply asks for the keys; Escape sends none, and
// the Apply after that sends the slot's keys without asking.
TEST_F(ConfigWepRadioTest, TheApplyAfterJoiningAPrivateNetworkAsksForTheKeys) {
    Open(Computer("AX10"));
    ASSERT_TRUE(host->RunToEnd([this] { Page()->ShowWepDialogOnNextApply(); }));
    const auto done = host->Start([this] { afx::ClickControl(Control(IDOK)); });
    const HWND dialog = WepDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(afx::PressKey(dialog, VK_ESCAPE));
    ASSERT_TRUE(host->WaitFor(done));
    EXPECT_EQ(Sets(),
              (std::vector<std::string>{"0D010204=4", "0D010108=1", "FF110621=12", "0D010216=0",
                                        "0D01020A=2312", "0D010209=2312", "0D010102[36]"}));
    ASSERT_TRUE(Click(IDOK));
    const std::vector<std::string> again = Sets();
    ASSERT_EQ(again.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(again.begin() + 2, again.begin() + 8), kNoKeys);
}

// Off: the private radio OID (DISASSOCIATE on the 802.11b-only adapter) and RadioControl "1";
// on: the radio back and the SSID, RadioControl "0".
TEST_F(ConfigWepRadioTest, TheRadioSwitchTurnsTheRadioAndRecordsIt) {
    const struct {
        const char* model;
        std::vector<std::string> off;
        std::vector<std::string> on;
    } cases[] = {
        {"AX10", {"FF110629=1"}, {"FF110629=0", "0D010102[36]"}},
        {"11b", {"0D010115=0"}, {"0D010102[36]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Open(Computer(c.model));
        // The 802.11b-only adapter has no radio-switch item to read; as one whose radio
        // software may switch, it is told so here.
        Desire([](DesiredSettings&) { AdapterSlots[0].state.radioSwitch = 0; });
        ASSERT_TRUE(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).enabled);
        ASSERT_TRUE(Click(IDC_CONFIG_RADIO_SWITCH));
        EXPECT_EQ(Sets(), c.off);
        EXPECT_EQ(Parameter("RadioControl"), "1");
        EXPECT_EQ(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).text, "Radio is OFF    ");
        EXPECT_FALSE(Describe(Control(IDOK)).enabled);
        ASSERT_TRUE(Click(IDC_CONFIG_RADIO_SWITCH));
        EXPECT_EQ(Sets(), c.on);
        EXPECT_EQ(Parameter("RadioControl"), "0");
        EXPECT_EQ(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).text, "Radio is ON    ");
        EXPECT_TRUE(Describe(Control(IDOK)).enabled);
        TearDown();
    }
}

// A radio that cannot be read back after switching on stays shown as off; nothing more is sent.
TEST_F(ConfigWepRadioTest, ARadioThatStaysOffKeepsTheSwitchOff) {
    Open(Computer("AX10", true, R"({"fail": ["0xFF110629"]})", "1"));
    EXPECT_EQ(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).text, "Radio is OFF    ");
    ASSERT_TRUE(Click(IDC_CONFIG_RADIO_SWITCH));
    EXPECT_EQ(Sets(), (std::vector<std::string>{"FF110629=0"}));
    EXPECT_EQ(Parameter("RadioControl"), "1");
    EXPECT_EQ(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).text, "Radio is OFF    ");
}

// AutoConnect on, or the zero-configuration service in charge: nothing may be sent by hand.
TEST_F(ConfigWepRadioTest, AutoConnectOrZeroConfigurationDisableTheButtons) {
    Open(Computer("AX10"));
    const int buttons[] = {IDOK, IDC_CONFIG_WEP, IDC_CONFIG_RADIO_SWITCH};
    for (int id : buttons) {
        EXPECT_TRUE(Describe(Control(id)).enabled) << id;
    }
    ASSERT_TRUE(WriteAutoConnect(1));
    ASSERT_EQ(ReadAutoConnect(), 1);
    ASSERT_TRUE(host->RunToEnd([this] { Page()->ReloadFromSlot(); }));
    for (int id : buttons) {
        EXPECT_FALSE(Describe(Control(id)).enabled) << id;
    }
    EXPECT_FALSE(Describe(Control(IDC_CONFIG_SSID)).enabled);
    ASSERT_TRUE(WriteAutoConnect(0));
    ASSERT_TRUE(host->RunToEnd([this] {
        Page()->SetWzcAvailable(TRUE);
        Page()->ReloadFromSlot();
    }));
    ASSERT_TRUE(afx::CheckControl(Control(IDC_CONFIG_ZERO_CONFIG), true));
    clock->RunUntilIdle();
    EXPECT_EQ(AdapterSlots[0].Copy().zeroConfigWanted, 1u);
    EXPECT_TRUE(Page()->WzcAvailable());
    for (int id : buttons) {
        EXPECT_FALSE(Describe(Control(id)).enabled) << id;
    }
    EXPECT_TRUE(Describe(Control(IDC_CONFIG_SSID)).enabled);
    // Switching auto-connect on without a default profile is refused.
    ASSERT_TRUE(
        host->RunToEnd([this] { afx::CheckControl(Control(IDC_CONFIG_AUTO_CONNECT), true); }));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"You must select a profile as Default Profile first!"});
    EXPECT_EQ(Describe(Control(IDC_CONFIG_AUTO_CONNECT)).checked, BST_UNCHECKED);
    EXPECT_EQ(ReadAutoConnect(), 0);
}

// Controls of the page a person edits: the zone list, a 32-character SSID, a threshold out of
// range replaced by the slot's value and sent at once.
TEST_F(ConfigWepRadioTest, EditsAndListsWriteTheSlot) {
    Open(Computer("AX10"));
    EXPECT_EQ(Describe(Control(IDC_CONFIG_ZONE)).items.size(), 104u);
    ASSERT_TRUE(host->RunToEnd([this] {
        // The zone list is never shown: the program chooses for a person.
        ::SendMessageA(Control(IDC_CONFIG_ZONE), CB_SETCURSEL, 3, 0);
        ::SendMessageA(Page()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CONFIG_ZONE, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(Control(IDC_CONFIG_ZONE)));
        afx::SetControlText(Control(IDC_CONFIG_SSID), std::string(32, 'S'));
        afx::FocusControl(Control(IDC_CONFIG_FRAG_THRESHOLD));
        afx::SetControlText(Control(IDC_CONFIG_FRAG_THRESHOLD), "100");
        afx::FocusControl(Control(IDC_CONFIG_RTS_THRESHOLD));
    }));
    const DesiredSettings desired = AdapterSlots[0].Copy().desired;
    EXPECT_EQ(desired.desiredZone, 16);
    EXPECT_EQ(desired.desiredSsid.SsidLength, 32u);
    EXPECT_EQ(desired.desiredFragThreshold, 2312u);
    EXPECT_EQ(Describe(Control(IDC_CONFIG_FRAG_THRESHOLD)).text, "2312");
    EXPECT_EQ(Sets(), (std::vector<std::string>{"0D010209=2312"}));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Please enter a positive integer between 256 and 2312."});
    // Bytes beyond ASCII go as the edit holds them.
    ASSERT_TRUE(host->RunToEnd([this] {
        afx::SetControlText(Control(IDC_CONFIG_SSID), "Caf\xC3\xA9");
        afx::FocusControl(Control(IDC_CONFIG_RTS_THRESHOLD));
    }));
    const NDIS_802_11_SSID ssid = AdapterSlots[0].Copy().desired.desiredSsid;
    ASSERT_EQ(ssid.SsidLength, 5u);
    EXPECT_EQ(std::memcmp(ssid.Ssid, "Caf\xC3\xA9", 5), 0);
}

// The poll thread's news of the radio reaches the switch with the page's next timer.
TEST_F(ConfigWepRadioTest, ThePolledRadioStateReachesTheSwitch) {
    Open(Computer("AX10"));
    {
        SlotLock lock(AdapterSlots[0]);
        AdapterSlots[0].state.radioSwitch = 1;  // a hardware switch: the display follows the poll
        AdapterSlots[0].state.radioOff = 1;
    }
    RadioStateChanged.store(1);
    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(CConfigPage::RadioTimerMs)));
    clock->RunUntilIdle();
    EXPECT_EQ(RadioStateChanged.load(), 0u);
    EXPECT_EQ(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).text, "Radio is OFF    ");
    EXPECT_FALSE(Describe(Control(IDC_CONFIG_RADIO_SWITCH)).enabled);
    EXPECT_FALSE(Describe(Control(IDOK)).enabled);
}

// What the page asks of the rest of the tabbed view, recorded.
class RecordingNeighbours : public ConfigPageNeighbours {
  public:
    void EnableRadioTabs(bool enable) override { Record(enable ? "tabs on" : "tabs off"); }
    void EnableJoinNetwork(bool enable) override { Record(enable ? "join on" : "join off"); }
    NDIS_802_11_SSID RememberedSsid() override { return remembered; }
    void RememberSsid(const NDIS_802_11_SSID& ssid) override {
        remembered = ssid;
        Record("remember " +
               std::string(reinterpret_cast<const char*>(ssid.Ssid), ssid.SsidLength));
    }
    void EnableProfileCommand(bool enable) override {
        Record(enable ? "profile on" : "profile off");
    }
    bool Saw(const std::string& call) {
        std::lock_guard hold(mutex);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    void Forget() {
        std::lock_guard hold(mutex);
        calls.clear();
    }

    NDIS_802_11_SSID remembered{};

  private:
    void Record(const std::string& call) {
        std::lock_guard hold(mutex);
        calls.push_back(call);
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Ad hoc may join a cell, an access point may not; the SSID typed is remembered for the Status
// page; a radio switched off takes the tabs that need it away, and on it joins the remembered
// SSID when none is desired.
TEST_F(ConfigWepRadioTest, TheNeighboursHearWhatTheyNeed) {
    Open(Computer("AX10"));
    RecordingNeighbours neighbours;
    ASSERT_TRUE(host->RunToEnd([&] { Page()->SetNeighbours(&neighbours); }));
    ASSERT_TRUE(Click(IDC_CONFIG_ACCESS_POINT));
    EXPECT_TRUE(neighbours.Saw("join off"));
    ASSERT_TRUE(Click(IDC_CONFIG_AD_HOC));
    EXPECT_TRUE(neighbours.Saw("join on"));
    ASSERT_TRUE(host->RunToEnd([this] {
        afx::SetControlText(Control(IDC_CONFIG_SSID), "Lobby");
        afx::FocusControl(Control(IDC_CONFIG_FRAG_THRESHOLD));
    }));
    EXPECT_TRUE(neighbours.Saw("remember Lobby"));
    ASSERT_TRUE(Click(IDC_CONFIG_RADIO_SWITCH));
    EXPECT_TRUE(neighbours.Saw("tabs off"));
    {
        SlotLock lock(AdapterSlots[0]);
        AdapterSlots[0].state.desired.desiredSsid.SsidLength = 0;
    }
    (void)Sets();
    ASSERT_TRUE(Click(IDC_CONFIG_RADIO_SWITCH));
    EXPECT_TRUE(neighbours.Saw("tabs on"));
    EXPECT_EQ(Describe(Control(IDC_CONFIG_SSID)).text, "Lobby");
    const std::vector<TraceEntry> sets = SetEntries();
    ASSERT_FALSE(sets.empty());
    ASSERT_EQ(sets.back().oid, OID_802_11_SSID);
    EXPECT_EQ(sets.back().data[4], 'L');
    ASSERT_TRUE(host->RunToEnd([&] { Page()->SetNeighbours(nullptr); }));
}

}  // namespace
