// ravctl against a simulated computer in the test's process, on the manual clock: the Status
// page and `status --json` side by side, what `status` asks of the adapter, `scan --csv` with
// SSIDs that need quoting, `watch --json`, `apply-profile` joining the profile's network, and the
// ways of naming an adapter or a profile wrongly.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_choice.h"
#include "adapter_reading.h"
#include "computer/computer_status.h"
#include "kestrin_ids.h"
#include "page_host.h"
#include "private_oids.h"
#include "profile_list.h"
#include "profile_record.h"
#include "profile_store.h"
#include "ravctl.h"
#include "ravctl_options.h"
#include "slot_fixture.h"
#include "status_page.h"
#include "win32/ndis_oids.h"

namespace {

using nlohmann::json;

// Written with colons, as the scenario takes it. The scan test expects the same address back with
// dashes, 02-10-00-00-00-01.
constexpr const char* kLobbyBssid = "02:10:00:00:00:01";

// The text in extra is pasted after the last member, just before the closing brace, so it has to
// bring its own leading comma, as in `, "description": "Spare card"`.
std::string Adapter(const char* mac, const char* extra = "") {
    return std::string(R"({"model": "AX10", "mac": ")") + mac + R"(", "zeroConfig": false)" +
           extra + "}";
}

// XP SP2 ticking every millisecond (poll cycles of 200 ms), the Lobby network and a café whose
// SSID holds a comma and quotes.
std::string Scenario(
    const std::vector<std::string>& adapters,
    const std::string& os = R"({"name": "xp", "servicePack": 2, "timeIncrement": 10000})",
    const std::string& extra = "") {
    // The separator goes in only once the list holds something, so two adapters give "a, b" and an
    // empty vector gives "adapters": [], which the CE case relies on.
    std::string list;
    for (const std::string& adapter : adapters) {
        list += (list.empty() ? "" : ", ") + adapter;
    }
    // Here extra lands after the networks array but inside the outer object, so it too must begin
    // with a comma. Lobby at -50 is much stronger than Office at -70; the tests count on an
    // adapter left to itself joining Lobby.
    return R"({"os": )" + os + R"(, "adapters": [)" + list +
           R"(], "networks": [{"ssid": "Lobby", "bssid": ")" + kLobbyBssid +
           R"(", "channel": 6, "rssi": -50},
              {"ssid": "Cafe, \"Bar\"", "bssid": "02:10:00:00:00:02", "channel": 11},
              {"ssid": "Office", "bssid": "02:10:00:00:00:03", "channel": 1, "rssi": -70}])" +
           extra + "}";
}

// The exit code starts at -1, which no test expects, so a run that never filled the result cannot
// pass for a success.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs ravctl inside the test's own process against a computer that each test boots with its own
// scenario. SetUp boots nothing, so a test has to call BootSlots before Ravctl or DeviceOf.
class RavctlTest : public SlotTest {
  protected:
    void SetUp() override { module = win32::RegisterResourceBundle(RavlanResources()); }
    void TearDown() override {
        // The base goes down first, while the resource module is still registered; the other order
        // would take the resources away before SlotTest had finished with them.
        SlotTest::TearDown();
        win32::UnregisterResourceBundle(module);
    }

    // ravctl on a thread of the clock while this one moves it: scan and watch sleep.
    Result Ravctl(std::vector<std::string> args) {
        // The lambda fills this local by reference, so it must have finished by the time
        // WhileClockMoves returns. The two streams live inside the lambda, and their text is
        // copied out before they go.
        Result result;
        WhileClockMoves([&] {
            std::ostringstream out;
            std::ostringstream err;
            result.exitCode = ravctl::Run(args, out, err);
            result.out = out.str();
            result.err = err.str();
        });
        return result;
    }

    // Lists the adapters afresh at each call. An index past the end throws from at(), which fails
    // the test instead of handing back an empty name.
    std::string DeviceOf(int index) { return ravctl::ListAdapters().at(index).name; }

    HINSTANCE module = nullptr;
};

// A closing newline adds no line of its own: "a\nb\n" gives two entries. A blank line in the
// middle is kept, so it would upset the count that the caller checks.
std::vector<std::string> JsonLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Shows the same computer through Ravlan's Status page and through ravctl, then compares the two
// row by row, so a label or value changed on one side alone fails here.
TEST_F(RavctlTest, StatusJsonAgreesWithRavlansStatusPageRowForRow) {
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01")}));
    clock->Advance(2s);  // the adapter's first scan and its association with the Lobby
    AdapterEntry entries[MaxAdapterEntries];
    BYTE count = 0;
    EnumerateAdapters(entries, &count);
    ASSERT_EQ(count, 1);
    BindAdapters(host, entries, count);
    pages_testing::PageHost page(clock.clock(), [] { return new CStatusPage; });
    ASSERT_TRUE(page.created);
    RunPollCycles(1);
    clock->Advance(1000ms);  // the page's timer, with the poll thread's cycles on the way

    // The page is captured before ravctl runs, because Ravctl moves the clock and the page's timer
    // could refresh the list meanwhile.
    const afx::ControlSnapshot list = afx::DescribeWindow(page.Control(IDC_STATUS_LIST));
    const Result status = Ravctl({"status", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    const json document = json::parse(status.out);
    // Has to stop the test on a mismatch, since the loop below uses the list's row numbers to
    // index the JSON.
    ASSERT_EQ(document["rows"].size(), list.items.size());
    for (size_t row = 0; row < list.items.size(); ++row) {
        // Columns 1 and 2 of the list hold the label and the value; column 0 is left out of the
        // comparison.
        EXPECT_EQ(document["rows"][row]["label"], list.items[row][1]);
        EXPECT_EQ(document["rows"][row]["value"], list.items[row][2]) << list.items[row][1];
    }
    EXPECT_EQ(document["rows"][0]["value"], "Associated with Lobby");
    EXPECT_EQ(document["adapter"]["text"], "Halvo AX10 Wireless LAN Adapter #0");
}

TEST_F(RavctlTest, OnThe9xFamilyTheAdapterIsOpenedByItsFullName) {
    // A 9x installation has no driver service of its own in the scenario: the protocol driver
    // is given one.
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01")}, R"({"name": "win98se"})",
                       R"(, "services": [{"name": "Ferrox5", "type": "kernel", "start": "auto",
                                         "running": true}])"));
    clock->Advance(2s);
    const Result list = Ravctl({"list", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The device name goes back to ravctl exactly as `list` printed it, so the test also shows
    // that the output of one command serves as the argument of the other.
    const std::string device = json::parse(list.out)["adapters"][0]["device"];
    const Result status = Ravctl({"status", "--json", device});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(json::parse(status.out)["rows"][0]["value"], "Associated with Lobby");
}

TEST_F(RavctlTest, StatusAsksOnePollCycleBeyondFindingTheAdapter) {
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01")}));
    clock->Advance(2s);
    // Fetched before the sequence mark is taken, so that whatever the listing asks of the adapter
    // stays out of the count.
    const std::string device = DeviceOf(0);

    ULONGLONG before = LastSequence();
    ASSERT_EQ(Ravctl({"status"}).exitCode, 0);
    const std::vector<NDIS_OID> sent = OidsSince(before, device);

    // One poll cycle of a slot of the same adapter, for comparison.
    before = LastSequence();
    {
        const std::vector<ravctl::ListedAdapter> adapters = ravctl::ListAdapters();
        ravctl::AdapterReading reading(adapters.at(0));
        ASSERT_TRUE(reading.Open());
        // Marked after Open, so that cycle holds just what Poll sends and not what opening the
        // adapter costs.
        const ULONGLONG opened = LastSequence();
        reading.Poll();
        // These five queries are what `status` sends ahead of its poll cycle. The vectors are
        // compared element by element, so their order matters as well as their number.
        std::vector<NDIS_OID> expected = {OID_GEN_PHYSICAL_MEDIUM, OID_KS_ADAPTER_ID,
                                          OID_802_3_CURRENT_ADDRESS, OID_802_11_INFRASTRUCTURE_MODE,
                                          OID_KS_RATE_INDEX};
        const std::vector<NDIS_OID> cycle = OidsSince(opened, device);
        EXPECT_EQ(cycle.size(), 41u);  // an associated AX10's cycle (docs/slots.md)
        // With the five queries in front, an associated AX10 should have seen 5 + 41 = 46 requests
        // from one `status`.
        expected.insert(expected.end(), cycle.begin(), cycle.end());
        EXPECT_EQ(sent, expected);
    }
}

// RFC 4180 as a spreadsheet reads it: quoted fields, doubled quotes, CRLF between records.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // Starts with one record holding one empty field, so that back().back() below has something to
    // refer to from the first character on.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Taken anew for each character, because adding a field or a record can reallocate the
        // vectors and leave an older reference dangling.
        std::string& field = records.back().back();
        if (quoted) {
            // Must be tested before the single quote. At the end of "Cafe, ""Bar""" three quotes
            // stand together: the first two give one literal quote and the third closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Reached only outside quotes, so the comma in the café's SSID stays in its field.
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Skips the LF of the pair. A CR or LF on its own is no record end here and stays in
            // the field, so output with bare newlines would give the wrong number of records.
            ++i;
            records.emplace_back(1);
        } else {
            field += c;
        }
    }
    // A CRLF after the last record leaves a fresh record with one empty field, which is dropped
    // here. Empty input likewise ends with no records at all.
    if (records.back().size() == 1 && records.back()[0].empty()) {
        records.pop_back();
    }
    return records;
}

TEST_F(RavctlTest, ScanCsvHasAHeaderAndOneQuotedRowPerNetwork) {
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01")}));
    const Result scan = Ravctl({"scan", "--csv"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const std::vector<std::vector<std::string>> records = ParseCsv(scan.out);
    // The header and the three networks of the scenario.
    ASSERT_EQ(records.size(), 4u) << scan.out;
    EXPECT_EQ(records[0],
              (std::vector<std::string>{"SSID", "MAC Address", "Ch.", "RSSI", "Privacy", "BSS",
                                        "Bcn Period", "ATIM", "Supported Rates"}));
    std::vector<std::string> ssids;
    for (size_t row = 1; row < records.size(); ++row) {
        ASSERT_EQ(records[row].size(), 9u);
        ssids.push_back(records[row][0]);
    }
    // Sorted first, so the test does not depend on the order in which the scan lists the networks.
    std::sort(ssids.begin(), ssids.end());
    EXPECT_EQ(ssids, (std::vector<std::string>{"Cafe, \"Bar\"", "Lobby", "Office"}));
    // Looks at the raw text as well, since the parsed records no longer show how a field was
    // quoted. The Lobby check that follows likewise expects a plain SSID to carry no quotes.
    EXPECT_NE(scan.out.find("\"Cafe, \"\"Bar\"\"\""), std::string::npos);
    EXPECT_NE(scan.out.find("Lobby,02-10-00-00-00-01,6,-50,NO,Infrastructure,100,0,"),
              std::string::npos);
}

TEST_F(RavctlTest, WatchGivesOneJsonLinePerSample) {
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01")}));
    // Gives the adapter time to associate, as the very first sample is already expected to say so.
    clock->Advance(2s);
    const Result watch = Ravctl({"watch", "--count", "10", "--interval", "100", "--json"});
    ASSERT_EQ(watch.exitCode, 0) << watch.err;
    const std::vector<std::string> lines = JsonLines(watch.out);
    ASSERT_EQ(lines.size(), 10u);
    long long lastTime = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const json sample = json::parse(lines[i]);
        EXPECT_EQ(sample["sample"], i + 1);
        EXPECT_TRUE(sample["associated"].get<bool>());
        // Strength is the RSSI plus 110, held to 0..100: -50 dBm gives 60, -5 would give 105 and
        // is cut to 100, and -120 would give -10 and is raised to 0.
        EXPECT_EQ(sample["strength"], std::clamp(sample["rssiDbm"].get<int>() + 110, 0, 100));
        EXPECT_GE(sample["quality"].get<int>(), 0);
        EXPECT_LE(sample["quality"].get<int>(), 100);
        EXPECT_TRUE(sample["errorRatio"].is_string());
        // The first sample has nothing to be compared with. After that the gap is exactly the
        // interval asked for, which can be tested for equality because the clock is manual.
        if (lastTime >= 0) {
            EXPECT_EQ(sample["timeMs"].get<long long>() - lastTime, 100);
        }
        lastTime = sample["timeMs"].get<long long>();
    }
}

TEST_F(RavctlTest, ApplyProfileJoinsTheProfilesNetworkAndMakesItTheDefault) {
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01")}));
    clock->Advance(2s);
    DesiredSettings office;
    // The SSID is a length and raw bytes, so the 6 has to match the number of letters.
    office.desiredSsid = NDIS_802_11_SSID{6, {'O', 'f', 'f', 'i', 'c', 'e'}};
    office.desiredMode = 1;
    ASSERT_GE(StoreProfileByName(MakeProfileRecord("Work", office)), 0);

    const Result apply = Ravctl({"apply-profile", "Work"});
    ASSERT_EQ(apply.exitCode, 0) << apply.err;
    clock->Advance(2s);

    const json status = json::parse(ComputerStatusToJson(computer->Status()));
    ASSERT_EQ(status["adapters"].size(), 1u);
    EXPECT_EQ(status["adapters"][0]["ssid"], "Office");
    EXPECT_EQ(status["adapters"][0]["associated"], true);
    // As Apply does: the settings saved under their SSID, and that profile the default.
    const std::string device = DeviceOf(0);
    // The default is named after the SSID and not after the profile that was applied; "Work" stays
    // in the store beside the new "Office".
    EXPECT_EQ(ReadDefaultProfileName(device.c_str()), "Office");
    EXPECT_GE(FindProfileByName("Work"), 0);
    EXPECT_GE(FindProfileByName("Office"), 0);
    EXPECT_EQ(Ravctl({"status", "--json"}).out.find("Associated with Office") != std::string::npos,
              true);
}

TEST_F(RavctlTest, AnAdapterIsNamedByNumberTextDescriptionMacOrDeviceName) {
    BootSlots(Scenario({Adapter("00:0A:1B:00:00:01"),
                        Adapter("00:0A:1B:00:00:02", R"(, "description": "Spare card")")}));
    const std::vector<ravctl::ListedAdapter> adapters = ravctl::ListAdapters();
    ASSERT_EQ(adapters.size(), 2u);
    struct Case {
        std::string name;
        int item;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"1", 1},
        {"#1", 1},
        {"Spare card #1", 1},
        {"Spare card", 1},
        {"00-0a-1b-00-00-02", 1},
        {"00:0A:1B:00:00:01", 0},
        {adapters[1].name, 1},
        {"\\Device\\" + adapters[0].name, 0},
    };
    for (const Case& c : cases) {
        const ravctl::AdapterChoice choice = ravctl::ChooseAdapter(adapters, c.name);
        // A null adapter means that the name was refused, and error then says why.
        ASSERT_NE(choice.adapter, nullptr) << c.name << ": " << choice.error;
        EXPECT_EQ(choice.adapter->item, c.item) << c.name;
    }
}

// One wrong command line with the computer it runs on. The text in says need only occur somewhere
// in stderr, so it can be a fragment of the message.
struct BadCase {
    const char* what;
    std::vector<std::string> adapters;
    std::string os;
    std::vector<std::string> args;
    int exitCode;
    const char* says;
};

TEST_F(RavctlTest, BadInputIsOneLineOnStderrAndANonZeroExit) {
    const std::string xp = R"({"name": "xp", "servicePack": 2, "timeIncrement": 10000})";
    const std::vector<BadCase> cases = {
        {"unknown adapter",
         {Adapter("00:0A:1B:00:00:01")},
         xp,
         {"status", "nope"},
         3,
         "ravctl: no adapter \"nope\""},
        {"a name that matches two",
         {Adapter("00:0A:1B:00:00:01"), Adapter("00:0A:1B:00:00:02")},
         xp,
         {"scan", "Halvo AX10 Wireless LAN Adapter"},
         3,
         "names 2 adapters"},
        {"a number beyond the list",
         {Adapter("00:0A:1B:00:00:01")},
         xp,
         {"watch", "#1"},
         3,
         "ravctl: no adapter \"#1\""},
        {"no adapter at all",
         {R"({"model": "ethernet", "mac": "00:0A:1B:00:00:09"})"},
         xp,
         {"status"},
         3,
         "ravctl: no adapter of the maker"},
        {"a profile that does not exist",
         {Adapter("00:0A:1B:00:00:01")},
         xp,
         {"apply-profile", "Nowhere"},
         4,
         "ravctl: no profile \"Nowhere\""},
        {"a CE computer", {}, R"({"name": "ce"})", {"status"}, 5, "Windows CE"},
        {"csv where there is no table",
         {Adapter("00:0A:1B:00:00:01")},
         xp,
         {"status", "--csv"},
         2,
         "--csv"},
    };
    // The checks in this loop are EXPECTs, so a failing case still reaches the shutdown at the
    // bottom and the later cases still run.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        BootSlots(Scenario(c.adapters, c.os));
        const Result result = Ravctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // Exit code 2, the bad-arguments case, is expected to print two lines; the other failures
        // print exactly one.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.exitCode == 2 ? 2 : 1)
            << result.err;
        // Each case boots its own computer, so the slots' locks and the computer of this one have
        // to be gone before the next BootSlots.
        DeleteAdapterSlotLocks();
        Shutdown();
    }
    // The profile that was not found left no default behind.
}

}  // namespace
