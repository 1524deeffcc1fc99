// The test protocol driver bound through NDIS to the real simulated adapters of a computer:
// requests (immediate and pended) and the trace, association and media status, sends, generated
// and injected receives with short look-aheads, and unplugging with work in flight.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>

#include "computer/pcap_reader.h"
#include "computer_fixture.h"

namespace {

constexpr NDIS_OID kUnknownOid = 0x00FF0001;
constexpr ULONG kDirectedMulticastBroadcast = 0x0B;

class MiniportTest : public ComputerTest {};

TEST_F(MiniportTest, RequestsReachTheAdapterAndTheTraceKeepsTheirOrder) {
    Build(ScenarioFrom(OneAdapterJson()));
    ASSERT_EQ(protocol->OpenBindings(), 1u);

    std::vector<BYTE> address(6);
    EXPECT_EQ(Query(OID_802_3_CURRENT_ADDRESS, address), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(address, std::vector<BYTE>(kAx10Mac.begin(), kAx10Mac.end()));
    EXPECT_EQ(QueryUlong(OID_GEN_MAXIMUM_LOOKAHEAD), 256u);
    EXPECT_EQ(Set(OID_802_11_SSID, SsidRecord("Lobby")), NDIS_STATUS_SUCCESS);
    std::vector<BYTE> unknown(4);
    EXPECT_EQ(Query(kUnknownOid, unknown), NDIS_STATUS_INVALID_OID);
    std::vector<BYTE> tooShort(2);
    EXPECT_EQ(Query(OID_GEN_MAXIMUM_LOOKAHEAD, tooShort), NDIS_STATUS_INVALID_LENGTH);
    EXPECT_EQ(protocol->Counters().immediate, 5);

    const TraceSnapshot trace = computer->TraceSnapshotOf();
    ASSERT_EQ(trace.entries.size(), 5u);
    struct Expected {
        TraceRequestType type;
        NDIS_OID oid;
        NDIS_STATUS status;
        ULONG dataLength;
    };
    const Expected expected[] = {
        {TraceRequestType::Query, OID_802_3_CURRENT_ADDRESS, NDIS_STATUS_SUCCESS, 6},
        {TraceRequestType::Query, OID_GEN_MAXIMUM_LOOKAHEAD, NDIS_STATUS_SUCCESS, 4},
        {TraceRequestType::Set, OID_802_11_SSID, NDIS_STATUS_SUCCESS, 36},
        {TraceRequestType::Query, kUnknownOid, NDIS_STATUS_INVALID_OID, 0},
        {TraceRequestType::Query, OID_GEN_MAXIMUM_LOOKAHEAD, NDIS_STATUS_INVALID_LENGTH, 0},
    };
    for (size_t i = 0; i < trace.entries.size(); ++i) {
        const TraceEntry& entry = trace.entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(entry.type, expected[i].type);
        EXPECT_EQ(entry.oid, expected[i].oid);
        EXPECT_EQ(entry.status, expected[i].status);
        EXPECT_EQ(entry.dataLength, expected[i].dataLength);
        EXPECT_EQ(entry.adapter, kAx10Name);
        EXPECT_FALSE(entry.pending);
    }
    EXPECT_EQ(trace.entries[0].data, address);
    EXPECT_EQ(trace.entries[2].data, SsidRecord("Lobby"));

    // The association completes on the simulated clock and NDIS hears of it.
    EXPECT_FALSE(StatusOf().associated);
    clock->Advance(500ms);
    EXPECT_TRUE(StatusOf().associated);
    EXPECT_EQ(StatusOf().ssid, "Lobby");
    EXPECT_EQ(protocol->Statuses(), std::vector<NDIS_STATUS>{NDIS_STATUS_MEDIA_CONNECT});
}

TEST_F(MiniportTest, APendingAdapterCompletesFromItsThreadOnTheClock) {
    ComputerOptions options;
    options.pendDelay = 10ms;
    // The open pends too: the bind completes from the adapter thread while the clock moves.
    Scenario scenario = ScenarioFrom(OneAdapterJson(R"(, "pend": true)"));
    scenario.adapters[0].plugged = false;
    Build(scenario, options);
    EXPECT_EQ(protocol->OpenBindings(), 0u);
    ASSERT_TRUE(computer->Plug(kAx10Name));  // waits on NDIS's bind, at the same instant
    ASSERT_EQ(protocol->OpenBindings(), 1u);

    TestRequest request;
    ASSERT_EQ(protocol->Issue(Binding(), request, NdisRequestQueryInformation,
                              OID_802_3_CURRENT_ADDRESS, std::vector<BYTE>(6)),
              NDIS_STATUS_PENDING);
    TraceSnapshot trace = computer->TraceSnapshotOf();
    ASSERT_EQ(trace.entries.size(), 1u);
    EXPECT_TRUE(trace.entries[0].pending);
    clock->Advance(5ms);
    EXPECT_FALSE(request.completed);
    clock->Advance(5ms);
    ASSERT_TRUE(request.completed);
    EXPECT_EQ(request.status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(request.buffer, std::vector<BYTE>(kAx10Mac.begin(), kAx10Mac.end()));
    trace = computer->TraceSnapshotOf();
    EXPECT_FALSE(trace.entries[0].pending);
    EXPECT_EQ(trace.entries[0].status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(trace.entries[0].data, request.buffer);
    EXPECT_EQ(protocol->Counters().pended, 1);
    EXPECT_EQ(protocol->Counters().immediate, 0);
}

TEST_F(MiniportTest, ImmediateAndPendingAdaptersSideBySide) {
    Build(ScenarioFrom(R"({"os": {"name": "xp"}, "adapters": [
        {"model": "AX10", "mac": "00:0A:1B:00:00:01", "deviceName": "{00000000-0000-0000-0000-000000000001}"},
        {"model": "AX20", "mac": "00:0A:1B:00:00:02", "deviceName": "{00000000-0000-0000-0000-000000000002}", "pend": true}]})"));
    ASSERT_EQ(protocol->OpenBindings(), 2u);
    for (const char* name :
         {"{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}"}) {
        std::vector<BYTE> description(64);
        EXPECT_EQ(Query(OID_GEN_VENDOR_DESCRIPTION, description, name), NDIS_STATUS_SUCCESS);
    }
    EXPECT_EQ(protocol->Counters().immediate, 1);
    EXPECT_EQ(protocol->Counters().pended, 1);
    // Each adapter's requests are traced under its own name.
    TraceFilter filter;
    filter.adapter = "00:0A:1B:00:00:02";
    const TraceSnapshot second = computer->TraceSnapshotOf(filter);
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].adapter, "{00000000-0000-0000-0000-000000000002}");
}

TEST_F(MiniportTest, UnplugFailsWorkInFlightAndReplugBindsAgain) {
    ComputerOptions options;
    options.pendDelay = 10ms;
    Build(ScenarioFrom(OneAdapterJson(R"(, "pend": true)")), options);
    TestBinding* binding = Binding();
    ASSERT_NE(binding, nullptr);
    TestRequest requests[3];
    for (TestRequest& request : requests) {
        ASSERT_EQ(protocol->Issue(binding, request, NdisRequestQueryInformation, OID_GEN_XMIT_OK,
                                  std::vector<BYTE>(4)),
                  NDIS_STATUS_PENDING);
    }
    EXPECT_EQ(protocol->Send(binding, MakeFrame(64, kBroadcast, kAx10Mac, 1)), NDIS_STATUS_PENDING);

    ASSERT_TRUE(computer->Unplug(kAx10Name));
    for (const TestRequest& request : requests) {
        EXPECT_TRUE(request.completed);
        EXPECT_EQ(request.status, NDIS_STATUS_ADAPTER_REMOVED);
    }
    EXPECT_EQ(protocol->Counters().sendsFailed, 1);
    EXPECT_EQ(protocol->OpenBindings(), 0u);
    EXPECT_FALSE(StatusOf().plugged);
    for (const TraceEntry& entry : computer->TraceSnapshotOf().entries) {
        EXPECT_FALSE(entry.pending);
        EXPECT_EQ(entry.status, NDIS_STATUS_ADAPTER_REMOVED);
    }
    // The thread had them queued: nothing of them is touched once the clock passes their time.
    clock->Advance(50ms);
    EXPECT_EQ(protocol->Counters().pended, 3);

    EXPECT_FALSE(computer->Unplug(kAx10Name));
    ASSERT_TRUE(computer->Plug(kAx10Name));
    clock->RunUntilIdle();
    ASSERT_EQ(protocol->OpenBindings(), 1u);
    EXPECT_EQ(QueryUlong(OID_GEN_MAXIMUM_LOOKAHEAD), 256u);
    EXPECT_FALSE(computer->Plug(kAx10Name));
}

TEST_F(MiniportTest, SendsCompleteFromTheThreadAndAreCounted) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Lobby"})")));
    clock->Advance(1s);
    ASSERT_TRUE(StatusOf().associated);
    const ULONG before = QueryUlong(OID_GEN_XMIT_OK);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(protocol->Send(Binding(), MakeFrame(64 + i, kBroadcast, kAx10Mac, 3)),
                  NDIS_STATUS_PENDING);
    }
    clock->RunUntilIdle();
    EXPECT_EQ(protocol->Counters().sendsCompleted, 4);
    EXPECT_EQ(QueryUlong(OID_GEN_XMIT_OK), before + 4);
}

TEST_F(MiniportTest, GeneratedFramesFlowOnlyWhileSomeBindingHasAFilter) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Lobby"})")));
    clock->Advance(2s);
    ASSERT_TRUE(StatusOf().associated);
    EXPECT_TRUE(protocol->Received().empty());

    ASSERT_EQ(Set(OID_GEN_CURRENT_PACKET_FILTER, Ulong(kDirectedMulticastBroadcast)),
              NDIS_STATUS_SUCCESS);
    clock->Advance(2s);
    const auto frames = protocol->Received();
    ASSERT_FALSE(frames.empty());
    size_t longer = 0;
    for (const auto& frame : frames) {
        EXPECT_GE(frame.size(), 60u);
        EXPECT_LE(frame.size(), 1514u);
        longer += frame.size() > 14 + 256 ? 1 : 0;
    }
    // Frames beyond the 256-byte look-ahead came whole through NdisTransferData.
    EXPECT_GT(longer, 0u);
    EXPECT_EQ(static_cast<size_t>(protocol->Counters().transfers), longer);

    ASSERT_EQ(Set(OID_GEN_CURRENT_PACKET_FILTER, Ulong(0)), NDIS_STATUS_SUCCESS);
    const size_t seen = protocol->Received().size();
    clock->Advance(2s);
    EXPECT_EQ(protocol->Received().size(), seen);
}

TEST_F(MiniportTest, InjectedFramesArriveWholeAndInOrder) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "lookAhead": 100)")));
    const std::vector<std::vector<BYTE>> frames{
        MakeFrame(60, kAx10Mac, kBroadcast, 1), MakeFrame(114, kAx10Mac, kBroadcast, 2),
        MakeFrame(115, kAx10Mac, kBroadcast, 3), MakeFrame(1514, kBroadcast, kBroadcast, 4)};
    std::vector<std::vector<BYTE>> records = frames;
    records.insert(records.begin() + 1, std::vector<BYTE>(10, 0xEE));  // no whole header
    const std::string path = dir.path + "/frames.pcap";
    const std::vector<BYTE> file = WritePcap(records);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    ASSERT_EQ(Set(OID_GEN_CURRENT_PACKET_FILTER, Ulong(kDirectedMulticastBroadcast)),
              NDIS_STATUS_SUCCESS);
    const ControlResult result = computer->Inject("00-0a-1b-2c-3d-4e", path);
    ASSERT_TRUE(result) << result.message;
    EXPECT_EQ(result.message,
              "injected 4 frames (1 records skipped: not whole frames of 14 to "
              "1514 bytes)");
    clock->Advance(10ms);
    EXPECT_EQ(protocol->Received(), frames);
    // 60 and 114 bytes fit header + look-ahead; 115 and 1514 needed the transfer.
    EXPECT_EQ(protocol->Counters().transfers, 2);
}

// The pcap file `frames` make, with each record's time stamp set to `micros`.
std::vector<BYTE> TimedCapture(const std::vector<std::vector<BYTE>>& frames,
                               const std::vector<ULONG>& micros) {
    std::vector<BYTE> file = WritePcap(frames);
    size_t at = 24;  // the file header, then a 16-byte header before each record
    for (size_t i = 0; i < frames.size(); ++i) {
        le::Store<ULONG>(file.data() + at, micros[i] / 1000000);
        le::Store<ULONG>(file.data() + at + 4, micros[i] % 1000000);
        at += 16 + frames[i].size();
    }
    return file;
}

// Injected frames go one after the other no faster than the link carries them (a frame of
// 1000 bytes lasts 8000 bits at the link speed), and with the file's time stamps no sooner
// than the file spaced them either.
TEST_F(MiniportTest, InjectedFramesArePacedByTheLinkAndOptionallyTheFile) {
    Build(ScenarioFrom(OneAdapterJson()));
    ASSERT_EQ(Set(OID_GEN_CURRENT_PACKET_FILTER, Ulong(0x20)), NDIS_STATUS_SUCCESS);
    const ULONG linkSpeed = QueryUlong(OID_GEN_LINK_SPEED);  // units of 100 bit/s
    ASSERT_GT(linkSpeed, 0u);
    const SimTime airtime(8000ULL * 10'000'000 / linkSpeed);
    std::vector<std::vector<BYTE>> frames;
    for (BYTE i = 0; i < 3; ++i) {
        frames.push_back(MakeFrame(1000, kAx10Mac, kBroadcast, i));
    }
    const std::string path = dir.path + "/timed.pcap";
    // The second frame 20 ms after the first, the third at the same moment as the second.
    const std::vector<BYTE> file = TimedCapture(frames, {5000000, 5020000, 5020000});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    struct Case {
        bool timestamps;
        SimTime second;  // when the second frame arrives, from the injection
    };
    for (const Case& c : {Case{false, airtime}, Case{true, SimTime(20ms)}}) {
        SCOPED_TRACE(c.timestamps ? "time stamps" : "link rate");
        const size_t before = protocol->Received().size();
        ASSERT_TRUE(computer->Inject(kAx10Name, path, c.timestamps));
        clock->RunUntilIdle();
        EXPECT_EQ(protocol->Received().size(), before + 1);  // the first goes at once
        clock->Advance(c.second - SimTime(1));
        EXPECT_EQ(protocol->Received().size(), before + 1);
        clock->Advance(SimTime(1));
        EXPECT_EQ(protocol->Received().size(), before + 2);
        // The third shares the second's time stamp but still waits for the link.
        clock->Advance(airtime - SimTime(1));
        EXPECT_EQ(protocol->Received().size(), before + 2);
        clock->Advance(SimTime(1));
        EXPECT_EQ(protocol->Received().size(), before + 3);
        clock->Advance(100ms);
    }
}

TEST_F(MiniportTest, ABadCaptureIsRefusedAndNothingArrives) {
    Build(ScenarioFrom(OneAdapterJson()));
    const std::string path = dir.path + "/bad.pcap";
    std::ofstream(path, std::ios::binary) << "this is not a capture file at all";
    const ControlResult result = computer->Inject(kAx10Name, path);
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find("bad.pcap: not a pcap or pcapng file"), std::string::npos)
        << result.message;
    EXPECT_FALSE(computer->Inject(kAx10Name, dir.path + "/missing.pcap"));
    EXPECT_FALSE(computer->Inject("{NOT-AN-ADAPTER}", path));
    // What is not a regular file is refused at once: a FIFO nobody writes would hold the
    // caller, and the control lock with it, for good.
    const std::string fifo = dir.path + "/frames.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& other : {fifo, dir.path, std::string("/dev/zero")}) {
        auto refused =
            std::async(std::launch::async, [&] { return computer->Inject(kAx10Name, other); });
        if (refused.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << other << ": the inject waits on what the path names";
            std::ofstream{fifo} << "";  // lets it go
        }
        const ControlResult answer = refused.get();
        EXPECT_FALSE(answer) << other;
        EXPECT_NE(answer.message.find("not a regular file"), std::string::npos) << answer.message;
    }
    clock->RunUntilIdle();
    EXPECT_TRUE(protocol->Received().empty());
}

}  // namespace

namespace {

// The adapter thread does not poll: once the model has nothing due, it waits without a deadline,
// so an idle computer costs nothing on the real clock.
TEST_F(MiniportTest, AnIdleComputerWaitsWithoutDeadlines) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Lobby"})")));
    clock->Advance(2s);
    ASSERT_TRUE(StatusOf().associated);
    EXPECT_EQ(clock->PendingTimeouts(), 0u);
    // A listening binding makes the traffic generator tick, one slot at a time.
    ASSERT_EQ(Set(OID_GEN_CURRENT_PACKET_FILTER, Ulong(0x0B)), NDIS_STATUS_SUCCESS);
    clock->RunUntilIdle();
    EXPECT_EQ(clock->PendingTimeouts(), 1u);
    ASSERT_EQ(Set(OID_GEN_CURRENT_PACKET_FILTER, Ulong(0)), NDIS_STATUS_SUCCESS);
    clock->Advance(200ms);
    EXPECT_EQ(clock->PendingTimeouts(), 0u);
}

}  // namespace
