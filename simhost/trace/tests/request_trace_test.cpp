/*
 * Checks RequestTrace through its public calls: wrapping and resizing, clearing, the cap on kept
 * bytes, pending requests, filters, the marking of key bytes, the JSON round trip and recording
 * from several threads. Most tests record requests built by Request and compare the OIDs of a
 * snapshot with an expected list. The OIDs often serve as plain labels there, so one comparison
 * proves both which entries survived and their order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <vector>

#include "request_trace.h"

namespace {

constexpr NDIS_OID kOidSsid = 0x0D010102;
constexpr NDIS_OID kOidBssid = 0x0D010101;
constexpr NDIS_STATUS kStatusPending = 0x00000103;
constexpr NDIS_STATUS kStatusFailure = static_cast<NDIS_STATUS>(0xC0000001);

// The time is just the OID again, so it differs between labels. No data is attached: a test that
// needs bytes sets data and dataLength itself, and length does not follow them.
TraceRequest Request(NDIS_OID oid, const char* adapter = "{A}", ULONG processId = 0,
                     TraceRequestType type = TraceRequestType::Query) {
    TraceRequest request;
    request.timeNs = oid;
    request.processId = processId;
    request.adapter = adapter;
    request.type = type;
    request.oid = oid;
    request.length = 4;
    return request;
}

std::vector<NDIS_OID> Oids(const TraceSnapshot& snapshot) {
    std::vector<NDIS_OID> oids;
    for (const TraceEntry& entry : snapshot.entries) {
        oids.push_back(entry.oid);
    }
    return oids;
}

TEST(RequestTrace, KeepsTheNewestEntriesAndCountsTheDropped) {
    RequestTrace trace(3);
    for (NDIS_OID oid = 1; oid <= 5; ++oid) {
        trace.Record(Request(oid), 0);
    }
    TraceSnapshot snapshot = trace.Snapshot();
    // Five requests into three slots: 4 and 5 overwrite 1 and 2, so two are dropped and the oldest
    // left has sequence 3.
    EXPECT_EQ(Oids(snapshot), (std::vector<NDIS_OID>{3, 4, 5}));
    EXPECT_EQ(snapshot.dropped, 2u);
    EXPECT_EQ(snapshot.entries.front().sequence, 3u);

    // Shrinking keeps the newest; growing again lets the ring fill up before it wraps.
    ASSERT_TRUE(trace.SetCapacity(2));
    EXPECT_EQ(Oids(trace.Snapshot()), (std::vector<NDIS_OID>{4, 5}));
    // Shrinking pushes out entry 3, which adds one to the two already dropped.
    EXPECT_EQ(trace.Snapshot().dropped, 3u);
    ASSERT_TRUE(trace.SetCapacity(4));
    trace.Record(Request(6), 0);
    trace.Record(Request(7), 0);
    trace.Record(Request(8), 0);
    // The ring of four held 4 and 5; 6 and 7 fill it, and 8 pushes out 4, the fourth loss.
    EXPECT_EQ(Oids(trace.Snapshot()), (std::vector<NDIS_OID>{5, 6, 7, 8}));
    EXPECT_EQ(trace.Snapshot().dropped, 4u);
    EXPECT_FALSE(trace.SetCapacity(0));
    // The refused capacity of 0 left the old one in force.
    EXPECT_EQ(trace.Snapshot().capacity, 4u);
}

TEST(RequestTrace, ClearEmptiesButSequenceNumbersGoOn) {
    RequestTrace trace(2);
    for (NDIS_OID oid = 1; oid <= 3; ++oid) {
        trace.Record(Request(oid), 0);
    }
    trace.Clear();
    TraceSnapshot cleared = trace.Snapshot();
    EXPECT_TRUE(cleared.entries.empty());
    // The third request had pushed out the first, so Clear takes this count from 1 back to 0.
    EXPECT_EQ(cleared.dropped, 0u);
    // Numbers 1 to 3 were used before Clear and are not handed out again.
    EXPECT_EQ(trace.Record(Request(9), 0), 4u);
}

TEST(RequestTrace, KeepsTheFirstBytesAndTheFullLength) {
    RequestTrace trace;
    std::array<BYTE, 100> data{};
    for (size_t i = 0; i < data.size(); ++i) {
        // Each byte holds its own index, so the comparison below shows that the kept 64 are the
        // first ones, 0 to 63.
        data[i] = static_cast<BYTE>(i);
    }
    TraceRequest request = Request(kOidSsid, "{A}", 0, TraceRequestType::Set);
    request.length = 100;
    request.data = data.data();
    request.dataLength = 100;
    trace.Record(request, kStatusFailure);
    TraceEntry entry = trace.Snapshot().entries.at(0);
    EXPECT_EQ(entry.dataLength, 100u);
    EXPECT_EQ(entry.data, std::vector<BYTE>(data.begin(), data.begin() + kTraceDataCap));
    EXPECT_EQ(entry.status, kStatusFailure);
    EXPECT_EQ(entry.type, TraceRequestType::Set);
}

TEST(RequestTrace, APendingRequestKeepsItsPlaceAndGetsItsAnswerOnCompletion) {
    RequestTrace trace;
    ULONGLONG pending = trace.Begin(Request(kOidBssid));
    trace.Record(Request(kOidSsid), 0);
    // The earlier request stays at index 0 although the later one finished first.
    EXPECT_TRUE(trace.Snapshot().entries[0].pending);

    const std::array<BYTE, 6> bssid = {2, 0, 0, 0, 0, 1};
    EXPECT_TRUE(trace.Complete(pending, 0, bssid.data(), 6));
    // The first completion cleared the pending mark. Had the second got through, its empty answer
    // would have replaced the six bytes checked below.
    EXPECT_FALSE(trace.Complete(pending, 0, nullptr, 0)) << "completes only once";

    TraceSnapshot snapshot = trace.Snapshot();
    EXPECT_EQ(Oids(snapshot), (std::vector<NDIS_OID>{kOidBssid, kOidSsid}));
    EXPECT_FALSE(snapshot.entries[0].pending);
    EXPECT_EQ(snapshot.entries[0].data, std::vector<BYTE>(bssid.begin(), bssid.end()));
}

TEST(RequestTrace, CompletingAnEntryTheRingHasDroppedChangesNothing) {
    RequestTrace trace(1);
    ULONGLONG pending = trace.Begin(Request(kOidBssid));
    // A single slot, so this pushes out the pending entry. The status value does not make an entry
    // pending; only Begin does.
    trace.Record(Request(kOidSsid), kStatusPending);
    // The oldest sequence held is now 2, so 1 is too old; 6, tried next, has not been handed out
    // yet.
    EXPECT_FALSE(trace.Complete(pending, 0, nullptr, 0));
    EXPECT_FALSE(trace.Complete(pending + 5, 0, nullptr, 0));
    EXPECT_EQ(Oids(trace.Snapshot()), (std::vector<NDIS_OID>{kOidSsid}));
    trace.Clear();
    // Sequence 2 was valid until Clear. With an empty ring the oldest number equals the next one,
    // 3, so every sequence is refused before the index is taken modulo a count of zero.
    EXPECT_FALSE(trace.Complete(pending + 1, 0, nullptr, 0));
}

TEST(RequestTrace, FiltersByAdapterProcessOidAndSequence) {
    RequestTrace trace;
    trace.Record(Request(1, "{AAAA}", 10), 0);
    trace.Record(Request(2, "{BBBB}", 10), 0);
    trace.Record(Request(3, "{AAAA}", 20), 0);
    trace.Record(Request(1, "{AAAA}", 20), 0);

    TraceFilter byAdapter;
    byAdapter.adapter = "{aaaa}";  // device names are GUIDs; their case does not matter
    EXPECT_EQ(Oids(trace.Snapshot(byAdapter)), (std::vector<NDIS_OID>{1, 3, 1}));
    TraceFilter byProcess;
    byProcess.processId = 20;
    EXPECT_EQ(Oids(trace.Snapshot(byProcess)), (std::vector<NDIS_OID>{3, 1}));
    // Conditions add up: three entries match the adapter and two the process, but only the first
    // matches both.
    TraceFilter both = byAdapter;
    both.processId = 10;
    EXPECT_EQ(Oids(trace.Snapshot(both)), (std::vector<NDIS_OID>{1}));
    TraceFilter byOid;
    byOid.oid = 1;
    EXPECT_EQ(trace.Snapshot(byOid).entries.size(), 2u);
    TraceFilter after;
    // The bound is exclusive: the entries with sequences 3 and 4 remain, whose OIDs are 3 and 1.
    after.afterSequence = 2;
    EXPECT_EQ(Oids(trace.Snapshot(after)), (std::vector<NDIS_OID>{3, 1}));
}

// A WEP key never reaches the trace: the record's header stays, every byte after it reads as
// the mark, whatever KeyLength claims and whether the bytes were sent or answered.
TEST(RequestTrace, KeyMaterialIsMarkedWhereverItComesFrom) {
    constexpr NDIS_OID kOidAddWep = 0x0D010113;
    const std::vector<BYTE> key = {0xC3, 0x5A, 0x17, 0xE9, 0x42};
    // Builds 18 bytes: a 12-byte header, five key bytes and one trailing byte. Length is 17, the
    // header plus the key. Only the low byte of keyLength is stored, so 0xFFFFFFFF becomes a claim
    // of 255 bytes, far more than follow.
    const auto record = [&](ULONG keyLength) {
        std::vector<BYTE> bytes = {17, 0, 0, 0, 2, 0, 0, 0x80, static_cast<BYTE>(keyLength),
                                   0,  0, 0};
        bytes.insert(bytes.end(), key.begin(), key.end());
        bytes.push_back(0);
        return bytes;
    };
    std::vector<BYTE> expected = record(5);
    // The trailing byte is marked as well, since everything after the header is covered and not
    // just the key.
    std::fill(expected.begin() + 12, expected.end(), kTraceKeyMark);

    RequestTrace trace;
    for (ULONG keyLength : {5u, 0u, 0xFFFFFFFFu}) {
        const std::vector<BYTE> bytes = record(keyLength);
        TraceRequest set = Request(kOidAddWep, "{A}", 0, TraceRequestType::Set);
        set.data = bytes.data();
        set.dataLength = static_cast<ULONG>(bytes.size());
        trace.Record(set, 0);
        trace.Begin(set);  // a set that pends keeps its bytes from the start
    }
    const std::vector<BYTE> answered = record(5);
    // Begin keeps no bytes for a query, so here the marking has to happen in Complete.
    const ULONGLONG query = trace.Begin(Request(kOidAddWep));
    ASSERT_TRUE(trace.Complete(query, 0, answered.data(), static_cast<ULONG>(answered.size())));
    // Another OID's bytes are kept as they were.
    TraceRequest ssid = Request(kOidSsid, "{A}", 0, TraceRequestType::Set);
    ssid.data = answered.data();
    ssid.dataLength = static_cast<ULONG>(answered.size());
    trace.Record(ssid, 0);

    const TraceSnapshot snapshot = trace.Snapshot();
    // Three key lengths recorded two ways make six, the query is the seventh, and the SSID set
    // comes last.
    ASSERT_EQ(snapshot.entries.size(), 8u);
    for (size_t i = 0; i < 7; ++i) {
        const TraceEntry& entry = snapshot.entries[i];
        EXPECT_EQ(entry.dataLength, 18u);
        ASSERT_EQ(entry.data.size(), 18u) << i;
        EXPECT_TRUE(std::equal(entry.data.begin() + 12, entry.data.end(), expected.begin() + 12))
            << i;
        // Stops at byte 8, where KeyLength starts, because that field differs between the records
        // while expected was built with 5.
        EXPECT_TRUE(std::equal(entry.data.begin(), entry.data.begin() + 8, expected.begin())) << i;
    }
    EXPECT_EQ(snapshot.entries.back().data, answered);
    TraceFilter keys;
    // Leaves out the SSID entry, which holds the same bytes unmarked and would make the search
    // below find them.
    keys.oid = kOidAddWep;
    const std::string json = TraceToJson(trace.Snapshot(keys));
    // Data is written as lowercase hex without separators, so this is how the five key bytes would
    // read.
    EXPECT_EQ(json.find("c35a17e942"), std::string::npos) << json;
}

TEST(RequestTrace, JsonFormReadsBackTheSame) {
    RequestTrace trace(8);
    const std::array<BYTE, 3> data = {0x00, 0xAB, 0xFF};
    TraceRequest set =
        Request(kOidSsid, "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}", 4242, TraceRequestType::Set);
    set.data = data.data();
    set.dataLength = 3;
    trace.Record(set, kStatusFailure);
    // Adds a pending entry without data, so the round trip covers the pending mark and an empty
    // byte list too.
    trace.Begin(Request(0xFF110614));
    TraceRequest steered = Request(kOidSsid, "{A}", 0, TraceRequestType::Set);
    steered.service = "WZCSVC";
    trace.Record(steered, 0);
    TraceSnapshot snapshot = trace.Snapshot();

    std::string json = TraceToJson(snapshot);
    EXPECT_NE(json.find(R"("oid":"0x0D010102")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("status":"0xC0000001")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("data":"00abff")"), std::string::npos) << json;
    std::optional<TraceSnapshot> reread = TraceFromJson(json);
    ASSERT_TRUE(reread);
    // TraceEntry's defaulted comparison covers every field, including sequence, time and pending.
    EXPECT_EQ(reread->entries, snapshot.entries);
    EXPECT_EQ(reread->capacity, 8u);
    EXPECT_EQ(reread->entries.back().service, "WZCSVC");
    // The outer fields are all there; the empty entry alone makes the text unacceptable.
    EXPECT_FALSE(TraceFromJson(R"({"capacity": 1, "dropped": 0, "entries": [{}]})"));
    EXPECT_FALSE(TraceFromJson("not json"));
}

// Several adapters' threads record at once; below capacity nothing is lost and every sequence
// number is handed out once.
TEST(RequestTraceThreaded, ConcurrentRecordingLosesNothingBelowCapacity) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    // Room for exactly the 4000 requests made, so a single drop would mean an error.
    RequestTrace trace(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&trace, t] {
            for (int i = 0; i < kPerThread; ++i) {
                TraceRequest request =
                    Request(static_cast<NDIS_OID>(i), "{A}", static_cast<ULONG>(t + 1));
                if (i % 2 == 0) {
                    trace.Record(request, 0);
                } else {
                    // Half the requests take the two-step path, where other threads may record
                    // between Begin and Complete.
                    trace.Complete(trace.Begin(request), 0, nullptr, 0);
                }
                if (i % 50 == 0) {
                    trace.Snapshot();  // readers run alongside the writers
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // All writers must be done before the final snapshot, or the counts could be short and
        // entries still pending.
        thread.join();
    }
    TraceSnapshot snapshot = trace.Snapshot();
    EXPECT_EQ(snapshot.dropped, 0u);
    ASSERT_EQ(snapshot.entries.size(), static_cast<size_t>(kThreads * kPerThread));
    std::set<ULONGLONG> sequences;
    std::array<int, kThreads + 1> perProcess{};
    for (const TraceEntry& entry : snapshot.entries) {
        sequences.insert(entry.sequence);
        EXPECT_FALSE(entry.pending);
        ++perProcess.at(entry.processId);
    }
    // The set drops duplicates, so equal sizes mean that no sequence number was given twice.
    EXPECT_EQ(sequences.size(), snapshot.entries.size());
    for (int t = 1; t <= kThreads; ++t) {
        EXPECT_EQ(perProcess[t], kPerThread);
    }
}

}  // namespace
