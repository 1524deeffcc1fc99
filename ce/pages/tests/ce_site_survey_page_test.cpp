// RavlanCE's Site Survey page in the whole program on the CE scenario (simhost/scenario/ce.json,
// with more networks in the air where a case needs them): the scan and its read on the seventh
// tick, the grid's cells ("[No SSID]", fifteen rows of twenty networks), joining the tapped row
// (the disassociate, the slot, the Config page's WepState, the posted apply) and the "Add New..."
// dialog (its lists, the key rules and messages, what it stores in the slot).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "ce_adapter_slot.h"
#include "ce_config_page.h"
#include "ce_site_survey_page.h"
#include "ravlance_program.h"
#include "win32/bssid_list.h"
#include "win32/ndis_oids.h"

namespace {

using namespace ravlance_testing;
using namespace std::chrono_literals;

// The CE scenario with these networks added to its four (Lobby, Office, Lab5, Workshop).
std::string CeScenarioWith(const std::vector<nlohmann::json>& networks) {
    // The file is read anew for each start, so networks added for one test do not reach the next.
    // The added ones stand after the four of the file.
    std::ifstream file(RAVLANCE_CE_SCENARIO);
    nlohmann::json scenario = nlohmann::json::parse(file);
    for (const nlohmann::json& network : networks) {
        scenario["networks"].push_back(network);
    }
    return scenario.dump();
}

// Makes a network whose values follow from n, so that names and addresses differ. For n = 1 it is
// "Net01" at 02:20:00:00:00:01 on channel 2 with -61 dBm. The remainder keeps the channel within 1
// to 11: n = 10 gives 11 and n = 11 gives 1 again.
nlohmann::json Network(int n) {
    char ssid[16];
    char bssid[32];
    std::snprintf(ssid, sizeof ssid, "Net%02d", n);
    std::snprintf(bssid, sizeof bssid, "02:20:00:00:00:%02X", n);
    return {{"ssid", ssid}, {"bssid", bssid}, {"channel", 1 + n % 11}, {"rssi", -60 - n}};
}

class CeSiteSurveyPageTest : public RavlanCeProgram {
  protected:
    // Starts the program and chooses the first of the two adapters listed (AXCE1, an AX10).
    void StartOnAx10(const std::vector<nlohmann::json>& networks = {}) {
        // The program starts with its device dialog. The enumeration fills the list, the click
        // chooses the first adapter, and after that the main view with its pages exists. The
        // ASSERT lines here end this helper alone, not the test that called it.
        Start(CeScenarioWith(networks));
        NextEnumeration();
        ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 0));
        Settle([this] { return View() != nullptr; });
        ASSERT_NE(View(), nullptr);
        // The trace helpers below ask for "AXCE1" by name, so the chosen slot must belong to that
        // adapter.
        ASSERT_EQ(std::u16string(CurrentCeSlot->deviceName), u"AXCE1");
        page = View()->SiteSurveyPage()->m_hWnd;
        // A person reaches the page by its tab; its scans ran while it was hidden.
        ASSERT_TRUE(afx::SelectItem(View()->Tabs().m_hWnd, 2));
        Settle([this] { return IsWindowVisible(page) != FALSE; }, 1s);
    }
    // Moves the simulated clock by one timer tick. The condition of the wait is never true, so the
    // wait runs its full 5 ms and gives the program's threads time to handle the tick.
    void Second() {
        ASSERT_TRUE(clock->Advance(1000ms));
        Settle([] { return false; }, 5ms);
    }
    HWND Control(int id) { return afx::FindControl(page, id); }
    bool Enabled(int id) { return afx::DescribeWindow(Control(id)).enabled; }
    // "Rescan" once the page's buttons are back, then the seven ticks to the read.
    void Rescan() {
        // An earlier scan may still hold the buttons disabled. Eight seconds cover its seven
        // ticks, and the limit ends the loop if the button does not come back.
        for (int second = 0; second < 8 && !Enabled(IDC_SURVEY_RESCAN); ++second) {
            Second();
        }
        ASSERT_TRUE(afx::ClickControl(Control(IDC_SURVEY_RESCAN)));
        for (int tick = 0; tick < 7; ++tick) {
            Second();
        }
    }
    // Gives the grid as text, one list of cells per row. Row 0 holds the titles, so networks start
    // at row 1.
    std::vector<std::vector<std::string>> Rows() {
        return afx::DescribeWindow(Control(IDC_SURVEY_GRID)).items;
    }
    // Finds the first row whose SSID cell matches, or -1. Tests that use the result as an index
    // check it first or name a network known to be listed, because -1 would become a huge index.
    int RowOf(const std::string& ssid) {
        const auto rows = Rows();
        for (size_t row = 1; row < rows.size(); ++row) {
            if (rows[row][1] == ssid) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }
    void Join(int row) {
        // A negative row presses the button without a tap, which leaves the grid's selection as it
        // was. Row 0 is a real tap, on the titles.
        if (row >= 0) {
            ASSERT_TRUE(afx::ClickControl(Control(IDC_SURVEY_GRID), row));
        }
        ASSERT_TRUE(afx::ClickControl(Control(IDOK)));
        Settle([] { return false; }, 10ms);
    }
    // Gives the OIDs set on the adapter after a sequence number, in their order. Queries are left
    // out. A test takes LastSequence before an action and passes it here afterwards, so it sees
    // what the action caused.
    std::vector<NDIS_OID> SetsSince(ULONGLONG sequence) {
        std::vector<NDIS_OID> oids;
        for (const TraceEntry& entry : TraceOf("AXCE1")) {
            if (entry.sequence > sequence && entry.type == TraceRequestType::Set) {
                oids.push_back(entry.oid);
            }
        }
        return oids;
    }
    ULONGLONG LastSequence() {
        const auto trace = TraceOf("AXCE1");
        // An empty trace gives 0, so SetsSince then counts from the beginning.
        return trace.empty() ? 0 : trace.back().sequence;
    }
    // Built from the stated length, because an SSID of the full 32 bytes has no terminator.
    static std::string SlotSsid() {
        const NDIS_802_11_SSID& ssid = CurrentCeSlot->desiredSsid;
        return std::string(reinterpret_cast<const char*>(ssid.Ssid), ssid.SsidLength);
    }
    CCeConfigPage* Config() { return View()->ConfigPage(); }

    // Null until StartOnAx10 has run; Control and the helpers built on it need it.
    HWND page = nullptr;
};

// The nameless network joins the four of the scenario, so five rows are filled. The test goes from
// the empty grid through one scan and its read to the automatic scan a minute later.
TEST_F(CeSiteSurveyPageTest, AScanIsReadOnTheSeventhTickAndFillsTheGrid) {
    StartOnAx10({{{"ssid", ""}, {"bssid", "02:30:00:00:00:09"}, {"channel", 3}}});
    const afx::ControlSnapshot grid = afx::DescribeWindow(Control(IDC_SURVEY_GRID));
    EXPECT_EQ(grid.className, "MFCGridCtrl");
    // The title row and fifteen rows exist before anything is read; a scan fills cells and does
    // not add rows.
    ASSERT_EQ(grid.items.size(), 16u);
    EXPECT_EQ(grid.items[0],
              (std::vector<std::string>{"", "        SSID      ", "  MAC Address  ", " Ch.", "RSSI",
                                        "Privacy", "           BSS      ", "Bcn Period", "ATIM",
                                        "    Supported Rates       "}));
    EXPECT_EQ(grid.items[15][0], "15");
    for (size_t column = 0; column < grid.columnWidths.size(); ++column) {
        // Compares two truth values, so it checks both ways: columns 0 and 8, the row numbers and
        // "ATIM", have no width, and each other column has some.
        EXPECT_EQ(grid.columnWidths[column] == 0, column == 0 || column == 8) << column;
    }
    EXPECT_EQ(afx::DescribeWindow(Control(IDOK)).text, "Join Network");
    EXPECT_EQ(afx::DescribeWindow(Control(IDC_SURVEY_ADD_NEW)).text, "Add New...");

    const ULONGLONG before = LastSequence();
    Rescan();
    // The scan, then the list query seven seconds later; the buttons wait for it.
    const auto trace = TraceOf("AXCE1");
    // Both pointers look into the local copy of the trace, which has to live as long as they do.
    // If an OID occurs more than once, its last entry is kept.
    const TraceEntry* scan = nullptr;
    const TraceEntry* read = nullptr;
    for (const TraceEntry& entry : trace) {
        if (entry.sequence > before && entry.oid == OID_802_11_BSSID_LIST_SCAN) {
            scan = &entry;
        }
        if (entry.sequence > before && entry.oid == OID_802_11_BSSID_LIST) {
            read = &entry;
        }
    }
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(read, nullptr);
    // The time is simulated and moves in whole seconds, so seven ticks are exactly 7,000,000,000
    // ns and no tolerance is needed.
    EXPECT_EQ(read->timeNs - scan->timeNs, 7'000'000'000ull);
    EXPECT_EQ(read->length, CeScanListSize);
    EXPECT_TRUE(Enabled(IDC_SURVEY_RESCAN));
    EXPECT_TRUE(Enabled(IDOK));

    const auto rows = Rows();
    const int lobby = RowOf("Lobby");
    ASSERT_GT(lobby, 0);
    const auto& cells = rows[static_cast<size_t>(lobby)];
    EXPECT_EQ(cells[2], "02-10-00-00-00-01");
    EXPECT_EQ(cells[3], "6");
    EXPECT_EQ(cells[5], "NO");
    EXPECT_EQ(cells[6], "Infrastructure");
    // A search for the text at position 0 alone, so this asks whether the cell begins with the
    // four 802.11b rates. What follows them is left open.
    EXPECT_EQ(cells[9].rfind("1M 2M 5.5M 11M ", 0), 0u) << cells[9];
    EXPECT_EQ(rows[static_cast<size_t>(RowOf("Office"))][5], "YES");
    EXPECT_EQ(rows[static_cast<size_t>(RowOf("Workshop"))][6], "AdHoc");
    EXPECT_EQ(rows[static_cast<size_t>(RowOf("Lab5"))][3], "36@5GHz");
    ASSERT_GT(RowOf("[No SSID]"), 0);
    EXPECT_EQ(rows[static_cast<size_t>(RowOf("[No SSID]"))][2], "02-30-00-00-00-09");
    EXPECT_EQ(RowOf("Lobby") > 0 && Rows()[6][1].empty(), true) << "five networks, five rows";

    // Timer 6 scans again a minute after "Rescan", without touching the buttons.
    const ULONGLONG read1 = LastSequence();
    // "Rescan" has already used seven seconds of the minute, and 7 + 53 = 60.
    for (int second = 0; second < 53; ++second) {
        Second();
    }
    // The single scan in the list also shows that the automatic scan does not disassociate the
    // adapter.
    EXPECT_EQ(SetsSince(read1), std::vector<NDIS_OID>{OID_802_11_BSSID_LIST_SCAN});
    EXPECT_TRUE(Enabled(IDC_SURVEY_RESCAN));
}

TEST_F(CeSiteSurveyPageTest, TwentyNetworksShowTheFirstFifteen) {
    std::vector<nlohmann::json> more;
    for (int n = 1; n <= 16; ++n) {
        more.push_back(Network(n));
    }
    // Sixteen networks and the four of the scenario make twenty, five more than the grid has rows.
    StartOnAx10(more);
    Rescan();
    // The whole list reached the slot; the grid shows its first fifteen in order.
    std::vector<std::string> listed;
    // The list in the slot is read in its raw form. The rows are compared with it and not with the
    // scenario, so the test does not depend on the order in which the adapter reports networks.
    BssidListReader reader(std::span<const BYTE>(CurrentCeSlot->scanList, CeScanListSize));
    EXPECT_EQ(reader.StatedCount(), 20u);
    NDIS_WLAN_BSSID_EX entry{};
    while (reader.Next(entry)) {
        listed.emplace_back(reinterpret_cast<const char*>(entry.Ssid.Ssid), entry.Ssid.SsidLength);
    }
    ASSERT_EQ(listed.size(), 20u);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 16u);
    for (size_t row = 1; row <= 15; ++row) {
        // Row 1 shows entry 0, since the titles take row 0; entries 15 to 19 have no row.
        EXPECT_EQ(rows[row][1], listed[row - 1]) << row;
    }
}

// One start serves all the cases, so each join replaces what the one before left in the slot. Mode
// 1 is infrastructure and 0 is ad hoc. A WEP state of 1 follows from the network's privacy, 0 from
// its absence. The nameless row must give an empty SSID and not the text "[No SSID]".
TEST_F(CeSiteSurveyPageTest, JoiningTheTappedRowFillsTheSlotAndPostsTheApply) {
    StartOnAx10({{{"ssid", ""}, {"bssid", "02:30:00:00:00:09"}, {"channel", 3}}});
    Rescan();
    const struct {
        const char* row;
        const char* ssid;
        BYTE channel;
        BYTE mode;
        int wepState;
    } cases[] = {
        {"Lobby", "Lobby", 6, 1, 0},
        {"Office", "Office", 11, 1, 1},  // privacy: the apply asks for the keys
        {"Workshop", "Workshop", 1, 0, 0},
        // 36@5GHz is position 30, past the channel list of the slot's network type: the
        // Config page's refresh makes it "Default".
        {"Lab5", "Lab5", 0, 1, 0},
        {"[No SSID]", "", 3, 1, 0},
    };
    // Counted from the present number, so each join has to add exactly one apply.
    int applies = Config()->AppliesRun();
    for (const auto& c : cases) {
        const ULONGLONG before = LastSequence();
        // No case expects 2, so a state of 0 or 1 afterwards must come from the join.
        Config()->SetWepState(2);
        Join(RowOf(c.row));
        // The join disassociates; the sets after it are the posted apply's.
        const std::vector<NDIS_OID> sets = SetsSince(before);
        ASSERT_FALSE(sets.empty()) << c.row;
        // The disassociate has to come before the settings of the posted apply; sent after them,
        // it would drop the new connection.
        EXPECT_EQ(sets.front(), OID_802_11_DISASSOCIATE) << c.row;
        EXPECT_EQ(std::count(sets.begin(), sets.end(), OID_802_11_DISASSOCIATE), 1) << c.row;
        EXPECT_EQ(SlotSsid(), c.ssid);
        EXPECT_EQ(CurrentCeSlot->channel, c.channel) << c.row;
        EXPECT_EQ(CurrentCeSlot->operationMode, c.mode) << c.row;
        EXPECT_EQ(Config()->WepState(), c.wepState) << c.row;
        EXPECT_EQ(Config()->AppliesRun(), ++applies) << c.row;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CeSiteSurveyPageTest, JoiningWithoutANetworkRowSaysSoAndSendsNothing) {
    StartOnAx10();
    Rescan();
    const std::string before = SlotSsid();
    const ULONGLONG sequence = LastSequence();
    // The order of the cases matters: -1 must come before any tap, while nothing is selected. Four
    // networks fill rows 1 to 4, so row 5 is the first empty one.
    for (const int row : {-1, 0, 5}) {  // nothing tapped yet; the titles; a row past the list
        Join(row);
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>(3, "RavlanCE: No SSID is selected."));
    // Not even the disassociate goes out, so a connection that exists is kept.
    EXPECT_TRUE(SetsSince(sequence).empty());
    EXPECT_EQ(SlotSsid(), before);
    EXPECT_EQ(Config()->AppliesRun(), 0);
}

// "Add New..." runs modally on the page's thread, opened as a person's click opens it.
class CeAddNetworkDlgTest : public CeSiteSurveyPageTest {
  protected:
    // The click is posted because the dialog is modal: a sent message would come back only after
    // the dialog had closed. The wait then gives the window time to appear; the result is null if
    // it does not.
    HWND Open() {
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SURVEY_ADD_NEW, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(IDC_SURVEY_ADD_NEW)));
        Settle([this] { return Dialog() != nullptr; });
        return Dialog();
    }
    // The dialog, not the page's button of the same text.
    HWND Dialog() {
        for (HWND window : WindowsOfProgram()) {
            if (win32::WindowTextOf(window) == "Add New..." && IsWindowVisible(window) &&
                (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0) {
                return window;
            }
        }
        return nullptr;
    }
    // One filling of the dialog. The encryption and authentication are list positions, by default
    // "None" and "Open System". The key index counts from 1, as the spin shows it, while the slot
    // counts from 0.
    struct Entry {
        std::string ssid;
        int encryption = 1;
        int authentication = 0;
        std::string key;
        int keyIndex = 1;
        bool pointToPoint = false;
    };
    // Fills the dialog and presses OK; true when it closed.
    bool Add(HWND dialog, const Entry& entry) {
        EXPECT_TRUE(afx::SetControlText(afx::FindControl(dialog, IDC_ADD_NEW_SSID), entry.ssid));
        EXPECT_TRUE(
            afx::SelectItem(afx::FindControl(dialog, IDC_ADD_NEW_ENCRYPTION), entry.encryption));
        // Chosen after the encryption, because a change there refills this list.
        EXPECT_TRUE(afx::SelectItem(afx::FindControl(dialog, IDC_ADD_NEW_AUTHENTICATION),
                                    entry.authentication));
        EXPECT_TRUE(afx::SetControlText(afx::FindControl(dialog, IDC_ADD_NEW_KEY), entry.key));
        EXPECT_TRUE(afx::SetControlText(afx::FindControl(dialog, IDC_ADD_NEW_KEY_INDEX),
                                        std::to_string(entry.keyIndex)));
        EXPECT_TRUE(afx::CheckControl(afx::FindControl(dialog, IDC_ADD_NEW_POINT_TO_POINT),
                                      entry.pointToPoint));
        afx::ClickControl(afx::FindControl(dialog, IDOK));
        Settle([] { return false; }, 10ms);
        // A refusal leaves the dialog open, so its absence is the sign that the entry was
        // accepted.
        return Dialog() == nullptr;
    }
    static std::u16string KeyText(int index) {
        return std::u16string(CurrentCeSlot->keyTexts[index]);
    }
};

TEST_F(CeAddNetworkDlgTest, OpensWithNoneAndOpenSystemAndMasksTheKeys) {
    StartOnAx10();
    Rescan();
    const HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const auto encryption = afx::DescribeWindow(afx::FindControl(dialog, IDC_ADD_NEW_ENCRYPTION));
    // "WEP" is item 0 and "None" item 1, the same numbers as the slot's encryption status, so the
    // position can be stored as it is.
    EXPECT_EQ(encryption.items, (std::vector<std::vector<std::string>>{{"WEP"}, {"None"}}));
    EXPECT_EQ(encryption.selection, std::vector<int>{1});
    const auto authentication =
        afx::DescribeWindow(afx::FindControl(dialog, IDC_ADD_NEW_AUTHENTICATION));
    EXPECT_EQ(authentication.items,
              (std::vector<std::vector<std::string>>{{"Open System"}, {"Shared Key"}, {"Auto"}}));
    EXPECT_EQ(authentication.selection, std::vector<int>{0});
    const auto spin = afx::DescribeWindow(afx::FindControl(dialog, IDC_ADD_NEW_KEY_INDEX_SPIN));
    EXPECT_EQ(spin.position, 1);
    EXPECT_EQ(spin.range, (std::pair<int, int>{1, 4}));
    EXPECT_FALSE(afx::DescribeWindow(afx::FindControl(dialog, IDC_ADD_NEW_KEY_AGAIN)).visible);

    // Changing the encryption refills the authentication list and keeps the choice.
    ASSERT_TRUE(afx::SelectItem(afx::FindControl(dialog, IDC_ADD_NEW_AUTHENTICATION), 2));
    ASSERT_TRUE(afx::SelectItem(afx::FindControl(dialog, IDC_ADD_NEW_ENCRYPTION), 0));
    const auto refilled = afx::DescribeWindow(afx::FindControl(dialog, IDC_ADD_NEW_AUTHENTICATION));
    EXPECT_EQ(refilled.items.size(), 3u);
    EXPECT_EQ(refilled.selection, std::vector<int>{2});

    // The key never shows as typed.
    const HWND key = afx::FindControl(dialog, IDC_ADD_NEW_KEY);
    ASSERT_TRUE(afx::SetControlText(key, "secret12345"));
    // The window's own text is checked, so the typed characters are not to be found there either.
    EXPECT_EQ(afx::DescribeWindow(key).text.find("secret"), std::string::npos);
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(dialog, IDCANCEL)));
    Settle([this] { return Dialog() == nullptr; });
    EXPECT_EQ(Config()->AppliesRun(), 0) << "Cancel applies nothing";
}

// The first half sends four bad entries through one open dialog, the second opens a new dialog for
// each good entry and looks at the slot after OK.
TEST_F(CeAddNetworkDlgTest, TheSsidAndTheKeyAreCheckedAndWhatPassesReachesTheSlot) {
    StartOnAx10();
    Rescan();
    // An empty SSID and a bad key keep the dialog open with their messages.
    const struct {
        // The refused keys fail for different reasons. "abcdef ghijkl" has thirteen characters, a
        // valid ASCII length, but contains a space. "0a1b2c3d4g" has ten, a hexadecimal length,
        // but 'g' is no digit; it is checked even with encryption "None", because the
        // authentication is shared key. "abcdefg" has seven characters, which fits no key length.
        Entry entry;
        const char* message;
    } refused[] = {
        {{"", 1, 0, "", 1, false}, "SSID Error: SSID is empty!"},
        {{"Cafe", 0, 0, "abcdef ghijkl", 1, false}, "WEP Key Error: WEP key is Invaild!"},
        {{"Cafe", 1, 1, "0a1b2c3d4g", 1, false}, "WEP Key Error: WEP key is Invaild!"},
        {{"Cafe", 0, 0, "abcdefg", 1, false}, "WEP Key Error: WEP key is Invaild!"},
    };
    const HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    for (const auto& c : refused) {
        // The list of messages grows through the test, so each refusal is measured against the
        // count before it: exactly one more.
        const size_t boxes = Boxes().size();
        EXPECT_FALSE(Add(dialog, c.entry)) << c.message;
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back(), c.message);
    }
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(dialog, IDCANCEL)));
    Settle([this] { return Dialog() == nullptr; });
    EXPECT_EQ(Config()->AppliesRun(), 0);

    const struct {
        Entry entry;
        // The spin's number less one: 3 in the dialog is key 2 in the slot.
        int keyIndex;  // the key stored, -1 none
        std::u16string key;
        // Counted in characters: the 58 hexadecimal digits of the last case are stored as 58,
        // though they stand for 29 key bytes.
        BYTE size;
        // Follows from the length and content of the text: thirteen letters are ASCII, 0, while
        // ten or 58 hexadecimal digits give 1.
        ULONG format;
        BYTE mode;
    } accepted[] = {
        // No WEP and open authentication: the key field is not looked at.
        {{"Cafe", 1, 0, "not a key", 2, false}, -1, u"", 0, 0, 1},
        {{"Lab", 0, 0, "abcdefghijklm", 3, false}, 2, u"abcdefghijklm", 13, 0, 1},
        {{"Peer", 1, 1, "0a1B2c3D4e", 4, true}, 3, u"0a1B2c3D4e", 10, 1, 0},
        {{"Wide", 0, 2, std::string(58, 'F'), 1, false}, 0, std::u16string(58, u'F'), 58, 1, 1},
    };
    int applies = 0;
    for (const auto& c : accepted) {
        // Reset before each entry, so the 2 expected below must come from this OK.
        Config()->SetWepState(0);
        const BYTE keyIndexBefore = CurrentCeSlot->defaultKeyIndex;
        ASSERT_NE(Open(), nullptr);
        EXPECT_TRUE(Add(Dialog(), c.entry)) << c.entry.ssid;
        EXPECT_EQ(SlotSsid(), c.entry.ssid);
        EXPECT_EQ(CurrentCeSlot->encryptionStatus, static_cast<ULONG>(c.entry.encryption));
        EXPECT_EQ(CurrentCeSlot->authenticationMode, static_cast<ULONG>(c.entry.authentication));
        EXPECT_EQ(CurrentCeSlot->operationMode, c.mode);
        if (c.keyIndex < 0) {
            // With the key field ignored, the default key keeps its index, and the loop below
            // makes sure that the typed text reached none of the four keys.
            EXPECT_EQ(CurrentCeSlot->defaultKeyIndex, keyIndexBefore);
            for (int k = 0; k < 4; ++k) {
                EXPECT_NE(KeyText(k), u"not a key");
            }
        } else {
            EXPECT_EQ(CurrentCeSlot->defaultKeyIndex, c.keyIndex) << c.entry.ssid;
            EXPECT_EQ(KeyText(c.keyIndex), c.key);
            EXPECT_EQ(CurrentCeSlot->keySizes[c.keyIndex], c.size);
            EXPECT_EQ(CurrentCeSlot->keyFormat[c.keyIndex], c.format);
        }
        // OK marks the keys as settled even when the encryption is "None", so the posted apply
        // does not ask for them again.
        EXPECT_EQ(Config()->WepState(), 2) << c.entry.ssid;
        EXPECT_EQ(Config()->AppliesRun(), ++applies) << c.entry.ssid;
    }
}

}  // namespace
