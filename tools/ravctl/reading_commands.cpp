// list, status, scan and watch: what Ravlan's device list, Status, Site Survey, Signal and
// Statistic pages show, computed by their own code from a slot of ravctl's.
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>

#include "adapter_reading.h"
#include "commands.h"
#include "csv_text.h"
#include "ndis_requests.h"
#include "signal_history.h"
#include "statistic_counters.h"
#include "status_rows.h"
#include "survey_rows.h"
#include "win32/clock.h"
#include "win32/ndis_oids.h"
#include "win32/thread.h"

namespace ravctl {
namespace {

// Keys in the order written: a person reading the output sees them as documented.
using json = nlohmann::ordered_json;

// SSIDs are bytes, not always UTF-8: what JSON cannot carry is replaced rather than refused.
void PrintJson(std::ostream& out, const json& document) {
    // An indent of -1 keeps the document on one line, which makes the output of watch JSON Lines.
    // The false leaves non-ASCII characters as UTF-8 instead of escaping them.
    out << document.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

// The "device" key carries the record's name, which profiles are kept by, and not the deviceName
// string.
json AdapterJson(const ListedAdapter& adapter) {
    return {{"item", adapter.item},
            {"text", adapter.text},
            {"description", adapter.description},
            {"mac", adapter.mac},
            {"device", adapter.name}};
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Text made only of spaces has no first character to keep, and substr would throw for npos.
    // Otherwise "  ab " has its first at 2 and its last at 3, giving a length of 2.
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int OpenFailed(Streams io, const ListedAdapter& adapter) {
    return Fail(io, kExitFailed, "cannot open " + adapter.text);
}

}  // namespace

// An empty list is no error here: JSON prints an empty array, text prints nothing, and both return
// kExitOk.
int ListCommand(const Options& options, const std::vector<ListedAdapter>& adapters, Streams io) {
    if (options.format == Format::Json) {
        json list = json::array();
        for (const ListedAdapter& adapter : adapters) {
            list.push_back(AdapterJson(adapter));
        }
        PrintJson(io.out, {{"adapters", list}});
        return kExitOk;
    }
    for (const ListedAdapter& adapter : adapters) {
        io.out << adapter.item << "  " << adapter.text << "  " << adapter.mac << "  "
               << adapter.name << "\n";
    }
    return kExitOk;
}

int StatusCommand(const Options& options, const ListedAdapter& adapter, Streams io) {
    AdapterReading reading(adapter);
    if (!reading.Open()) {
        return OpenFailed(io, adapter);
    }
    // The opening settings come before the poll cycle because they include the operation mode, and
    // no poll cycle asks for them.
    reading.TakeOpeningSettings();
    reading.Poll();
    // All rows are computed from one copy of the state, which is kept on the heap rather than the
    // stack.
    const auto copy = std::make_unique<AdapterSlotState>(reading.Copy());
    const StatusRows rows = StatusRowsOf(*copy);
    if (options.format == Format::Json) {
        json list = json::array();
        for (int row = 0; row < StatusRowCount; ++row) {
            list.push_back({{"label", StatusLabels[row]}, {"value", rows.values[row]}});
        }
        PrintJson(io.out, {{"adapter", AdapterJson(adapter)}, {"rows", list}});
        return kExitOk;
    }
    for (int row = 0; row < StatusRowCount; ++row) {
        char label[32];
        // Labels are padded to 22 columns so that the values line up; one longer than 31
        // characters would be cut by the buffer.
        std::snprintf(label, sizeof label, "%-22s", StatusLabels[row]);
        io.out << label << rows.values[row] << "\n";
    }
    return kExitOk;
}

// Asks the adapter directly through the slot's handle, without a poll cycle: start a scan, wait,
// then read the list once.
int ScanCommand(const Options& options, const ListedAdapter& adapter, Streams io) {
    AdapterReading reading(adapter);
    if (!reading.Open()) {
        return OpenFailed(io, adapter);
    }
    // As "Re-Scan it!" and the page's next reading: the statuses are not checked, a failed list
    // query leaves an empty list.
    const LONG handle = reading.Copy().handle;
    NdisSetUlong(handle, OID_802_11_BSSID_LIST_SCAN, 0);
    // The list is read once after this wait, so networks the adapter reports later are missing
    // from the output.
    Sleep(options.scanWaitMs);
    auto list = std::make_unique<BYTE[]>(BssidListBytes);
    std::memset(list.get(), 0, BssidListBytes);
    NdisQueryBuffer(handle, OID_802_11_BSSID_LIST, list.get(), BssidListBytes);
    const std::vector<SurveyRow> rows = SurveyRowsOf(
        std::span<const BYTE>(list.get(), BssidListBytes), std::numeric_limits<size_t>::max());

    std::vector<std::string> titles;
    // Column 0 is left out of every output form. Titles, keys and cells all start at 1, and the
    // three must keep the same order.
    for (int column = 1; column < SurveyColumnCount; ++column) {
        titles.push_back(Trimmed(SurveyColumnTitles[column]));
    }
    if (options.format == Format::Json) {
        // Indexed by survey column, so "rssi" at 4 names the value the text form prints before
        // "dBm".
        static const char* const kKeys[SurveyColumnCount] = {
            "",        "ssid", "mac",          "channel", "rssi",
            "privacy", "bss",  "beaconPeriod", "atim",    "supportedRates"};
        json networks = json::array();
        for (const SurveyRow& row : rows) {
            json network = json::object();
            for (int column = 1; column < SurveyColumnCount; ++column) {
                // Cells are passed on as the survey rows hold them, not converted to JSON numbers
                // here.
                network[kKeys[column]] = row.cells[column];
            }
            networks.push_back(network);
        }
        PrintJson(io.out, {{"adapter", AdapterJson(adapter)}, {"networks", networks}});
        return kExitOk;
    }
    if (options.format == Format::Csv) {
        // The header is written even when no network was found, so a reader can tell an empty
        // survey from no output.
        io.out << CsvLine(titles);
        for (const SurveyRow& row : rows) {
            io.out << CsvLine(
                std::vector<std::string>(row.cells + 1, row.cells + SurveyColumnCount));
        }
        return kExitOk;
    }
    // The text form leaves out columns 7 and 8, the beacon period and ATIM, which JSON and CSV
    // carry.
    for (const SurveyRow& row : rows) {
        io.out << row.cells[1] << "  " << row.cells[2] << "  ch " << row.cells[3] << "  "
               << row.cells[4] << " dBm  privacy " << row.cells[5] << "  " << row.cells[6] << "  "
               << Trimmed(row.cells[9]) << "\n";
    }
    return kExitOk;
}

namespace {

// One sample of `watch`: the poll cycle's values through the Signal and Statistic pages' rules.
struct WatchSample {
    unsigned number = 0;
    // GetTickCount's milliseconds since the system started, which wrap to 0 after about 49.7 days.
    DWORD timeMs = 0;
    bool associated = false;
    // The signal, quality and rate values keep these zeros while there is no link; the counters
    // are filled either way.
    LONG rssi = 0;
    int strength = 0;
    double quality = 0;
    double rateMbps = 0;
    ULONG transmitOk = 0;
    ULONG transmitError = 0;
    ULONG receiveOk = 0;
    ULONG receiveError = 0;
    ULONG fcsErrors = 0;
    std::string errorRatio;
};

// The CSV header, in the order SampleFields returns its values. A column added to one needs its
// counterpart at the same place in the other.
const char* const kWatchColumns[] = {"sample",        "timeMs",    "associated",   "rssiDbm",
                                     "strength",      "quality",   "rateMbps",     "transmitOk",
                                     "transmitError", "receiveOk", "receiveError", "fcsErrors",
                                     "errorRatio"};

// Runs one poll cycle and derives the sample from a copy of the slot. The history belongs to the
// caller because the quality compares this sample's counters with those of an earlier one.
WatchSample TakeSample(AdapterReading& reading, SignalHistory& history, unsigned number) {
    reading.Poll();
    const auto copy = std::make_unique<AdapterSlotState>(reading.Copy());
    WatchSample sample;
    sample.number = number;
    sample.timeMs = GetTickCount();
    // An adapter that is no longer open counts as not associated, whatever the slot's link flag
    // still says.
    sample.associated = copy->open != 0 && copy->associated != 0;
    sample.transmitOk = copy->transmitCounters[0];
    sample.transmitError = copy->transmitCounters[1];
    sample.receiveOk = copy->receiveCounters[ReceivedOkRow];
    sample.receiveError = copy->receiveCounters[1];
    sample.fcsErrors = copy->receiveCounters[FcsErrorRow];
    sample.errorRatio = PacketErrorRatioText(sample.fcsErrors, sample.receiveOk);
    // Without a link the page's bars drop to 0 and its history waits; so does the sample.
    if (sample.associated) {
        sample.rssi = copy->rssi;
        sample.strength = SignalStrength(copy->rssi);
        // The link speed counts units of 100 bit/s, as NDIS reports it, so 110000 becomes 11 Mbps.
        sample.rateMbps = copy->linkSpeed / 10000.0;
        // Every sample is a quality point: the share of good transmissions since the last.
        history.Measure(sample.transmitOk, sample.transmitError);
        sample.quality = history.QualityPoint();
        // Rebasing comes last: it makes these counters the starting point of the next sample, and
        // done before Measure it would leave no difference to measure. Without a link it is
        // skipped, so the first sample after a gap reaches back to the last associated one.
        history.Rebase(sample.transmitOk, sample.transmitError);
    }
    return sample;
}

std::vector<std::string> SampleFields(const WatchSample& s) {
    char quality[32];
    // The cast drops the fraction instead of rounding, so 99.9 is written as 99, as in the other
    // two forms.
    std::snprintf(quality, sizeof quality, "%d", static_cast<int>(s.quality));
    char rate[32];
    // %g drops trailing zeros: 5.5 stays "5.5" and 11.0 becomes "11".
    std::snprintf(rate, sizeof rate, "%g", s.rateMbps);
    return {std::to_string(s.number),
            std::to_string(s.timeMs),
            s.associated ? "1" : "0",
            std::to_string(s.rssi),
            std::to_string(s.strength),
            quality,
            rate,
            CounterText(s.transmitOk),
            CounterText(s.transmitError),
            CounterText(s.receiveOk),
            CounterText(s.receiveError),
            CounterText(s.fcsErrors),
            s.errorRatio};
}

// The forms differ in types: JSON keeps numbers and true or false, while CSV writes 1 or 0 for the
// link and takes its counters through CounterText.
void PrintSample(const Options& options, const WatchSample& s, std::ostream& out) {
    if (options.format == Format::Json) {
        PrintJson(out, {{"sample", s.number},
                        {"timeMs", s.timeMs},
                        {"associated", s.associated},
                        {"rssiDbm", s.rssi},
                        {"strength", s.strength},
                        {"quality", static_cast<int>(s.quality)},
                        {"rateMbps", s.rateMbps},
                        {"transmitOk", s.transmitOk},
                        {"transmitError", s.transmitError},
                        {"receiveOk", s.receiveOk},
                        {"receiveError", s.receiveError},
                        {"fcsErrors", s.fcsErrors},
                        {"errorRatio", s.errorRatio}});
    } else if (options.format == Format::Csv) {
        out << CsvLine(SampleFields(s));
    } else if (!s.associated) {
        // Only the text form shortens a sample without a link; JSON and CSV keep every column so
        // that records have one shape.
        out << s.number << "  not associated\n";
    } else {
        out << s.number << "  " << s.rssi << " dBm  strength " << s.strength << "%  quality "
            << static_cast<int>(s.quality) << "%  " << s.rateMbps << " Mbps  tx "
            << CounterText(s.transmitOk) << " ok " << CounterText(s.transmitError) << " err  rx "
            << CounterText(s.receiveOk) << " ok " << CounterText(s.receiveError)
            << " err  error ratio " << s.errorRatio << "%\n";
    }
    out.flush();  // a line a sample, also into a pipe
}

}  // namespace

int WatchCommand(const Options& options, const ListedAdapter& adapter, Streams io) {
    // One reading serves the whole run, so the adapter is opened once and closed when the command
    // returns.
    AdapterReading reading(adapter);
    if (!reading.Open()) {
        return OpenFailed(io, adapter);
    }
    if (options.format == Format::Csv) {
        io.out << CsvLine(
            std::vector<std::string>(std::begin(kWatchColumns), std::end(kWatchColumns)));
    }
    // Lives outside the loop because each quality point is measured from the counters an earlier
    // sample left in it.
    SignalHistory history;
    // Samples keep to their times from the first: the cycle's own time and the system's tick
    // would otherwise add up sample by sample.
    const DWORD start = GetTickCount();
    for (unsigned number = 1; options.count == 0 || number <= options.count; ++number) {
        if (number > 1) {
            // With an interval of 1000, sample 3 is due at start + 2000. If sample 2 is finished
            // at start + 1300, the wait is 700 ms, not a full second.
            const DWORD due = start + (number - 1) * options.intervalMs;
            const DWORD now = GetTickCount();
            // The signed difference tells early from late even when the tick count wraps between
            // the two. A sample 200 ms overdue gives -200 and is taken at once; as an unsigned
            // value it would be a sleep of weeks.
            if (static_cast<LONG>(due - now) > 0) {
                Sleep(due - now);
            }
        }
        // The sample's number also fixes its due time, so late samples follow without a wait until
        // the schedule is caught up, and none is skipped.
        PrintSample(options, TakeSample(reading, history, number), io.out);
    }
    return kExitOk;
}

}  // namespace ravctl
