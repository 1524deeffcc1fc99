// Requests, sends, receives and status over a binding; an adapter leaving with work in flight;
// Plug and Play and power events.
#include <atomic>
#include <cstring>
#include <thread>

#include "ndis_test_fixture.h"

namespace {

constexpr NDIS_OID kOidLinkSpeed = 0x00010107;
constexpr NDIS_OID kOidPacketFilter = 0x0001010E;
constexpr NDIS_OID kOidXmitOk = 0x00020101;
constexpr ULONG kPromiscuous = NDIS_PACKET_TYPE_PROMISCUOUS;

// A frame of 60 bytes to `destination`, its last byte `mark`.
std::vector<BYTE> FrameTo(std::array<UCHAR, 6> destination, BYTE mark) {
    std::vector<BYTE> frame = MakeFrame(46, mark);
    std::copy(destination.begin(), destination.end(), frame.begin());
    frame.back() = mark;
    return frame;
}

class NdisTraffic : public NdisFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
        adapter = AddAdapter();
        adapter->oidValues[kOidLinkSpeed] = {0x10, 0x27, 0, 0};
        adapter->oidValues[kOidXmitOk] = {7, 0, 0, 0};
        binding = protocol.BindingFor(kAdapter);
        ASSERT_NE(binding, nullptr);
    }

    NDIS_STATUS Query(NDIS_REQUEST_TYPE type, NDIS_OID oid, ULONG* value) {
        return QueryInto(request, type, oid, value);
    }
    NDIS_STATUS QueryInto(NDIS_REQUEST& into, NDIS_REQUEST_TYPE type, NDIS_OID oid, ULONG* value) {
        into = NDIS_REQUEST{};
        into.RequestType = type;
        into.DATA.QUERY_INFORMATION.Oid = oid;
        into.DATA.QUERY_INFORMATION.InformationBuffer = value;
        into.DATA.QUERY_INFORMATION.InformationBufferLength = sizeof(*value);
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisRequest(&status, binding->handle, &into);
        return status;
    }
    // Sets the binding's packet filter and waits for a pended set to complete.
    void SetFilter(TestBinding* on, ULONG filter) {
        NDIS_REQUEST set{};
        set.RequestType = NdisRequestSetInformation;
        set.DATA.SET_INFORMATION.Oid = kOidPacketFilter;
        set.DATA.SET_INFORMATION.InformationBuffer = &filter;
        set.DATA.SET_INFORMATION.InformationBufferLength = sizeof(filter);
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisRequest(&status, on->handle, &set);
        if (status == NDIS_STATUS_PENDING) {
            adapter->Drain();
        } else {
            EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
        }
    }

    // Sends `frame` as two buffers of a packet from the binding's pools.
    NDIS_STATUS SendFrame(std::vector<BYTE>& frame) {
        PNDIS_PACKET packet = nullptr;
        PNDIS_BUFFER head = nullptr;
        PNDIS_BUFFER rest = nullptr;
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisAllocatePacket(&status, &packet, binding->packetPool);
        NdisAllocateBuffer(&status, &head, binding->bufferPool, frame.data(), 14);
        NdisAllocateBuffer(&status, &rest, binding->bufferPool, frame.data() + 14,
                           static_cast<UINT>(frame.size() - 14));
        NdisChainBufferAtBack(packet, rest);
        NdisChainBufferAtFront(packet, head);
        NdisSend(&status, binding->handle, packet);
        if (status != NDIS_STATUS_PENDING) {
            // Completed at once: the protocol releases the packet itself.
            for (PNDIS_BUFFER b = nullptr; NdisUnchainBufferAtFront(packet, &b), b != nullptr;) {
                NdisFreeBuffer(b);
            }
            NdisFreePacket(packet);
        }
        return status;
    }

    std::shared_ptr<FakeMiniport> adapter;
    TestBinding* binding = nullptr;
    NDIS_REQUEST request{};
};

TEST_F(NdisTraffic, RequestsAnswerAtOnceOrPend) {
    for (Answer answer : {Answer::Immediate, Answer::Pend}) {
        adapter->requestAnswer = answer;
        for (NDIS_REQUEST_TYPE type : {NdisRequestQueryInformation, NdisRequestQueryStatistics}) {
            ULONG value = 0;
            const NDIS_STATUS status = Query(type, kOidLinkSpeed, &value);
            if (answer == Answer::Pend) {
                EXPECT_EQ(status, NDIS_STATUS_PENDING);
                adapter->Drain();
            } else {
                EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
            }
            EXPECT_EQ(value, 10000u);
            EXPECT_EQ(request.DATA.QUERY_INFORMATION.BytesWritten, 4u);
        }
    }
    auto completions = protocol.CallsOf("request");
    ASSERT_EQ(completions.size(), 2u);  // only the pended ones
    for (const HandlerCall& call : completions) {
        EXPECT_EQ(call.status, NDIS_STATUS_SUCCESS);
        EXPECT_EQ(call.thread, adapter->AdapterThread());
        EXPECT_EQ(call.irql, DISPATCH_LEVEL);
    }
}

TEST_F(NdisTraffic, SetReachesAdapterAndShortQueryReportsNeed) {
    ULONG filter = 0x0B;
    request = NDIS_REQUEST{};
    request.RequestType = NdisRequestSetInformation;
    request.DATA.SET_INFORMATION.Oid = kOidPacketFilter;
    request.DATA.SET_INFORMATION.InformationBuffer = &filter;
    request.DATA.SET_INFORMATION.InformationBufferLength = 4;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRequest(&status, binding->handle, &request);
    EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(request.DATA.SET_INFORMATION.BytesRead, 4u);
    EXPECT_EQ(adapter->SetOids(), std::vector<NDIS_OID>{kOidPacketFilter});

    adapter->oidValues[kOidLinkSpeed] = std::vector<BYTE>(8, 1);
    ULONG small = 0;
    EXPECT_EQ(Query(NdisRequestQueryInformation, kOidLinkSpeed, &small),
              NDIS_STATUS_BUFFER_TOO_SHORT);
    EXPECT_EQ(request.DATA.QUERY_INFORMATION.BytesNeeded, 8u);
    EXPECT_EQ(Query(NdisRequestQueryInformation, 0x00010999, &small), NDIS_STATUS_NOT_SUPPORTED);
}

TEST_F(NdisTraffic, SendsCarryTheWholeChainAndCompleteEitherWay) {
    std::vector<BYTE> first = MakeFrame(100, 1);
    std::vector<BYTE> second = MakeFrame(60, 2);
    EXPECT_EQ(SendFrame(first), NDIS_STATUS_SUCCESS);
    adapter->sendAnswer = Answer::Pend;
    EXPECT_EQ(SendFrame(second), NDIS_STATUS_PENDING);
    adapter->Drain();
    EXPECT_EQ(adapter->SentFrames(), (std::vector<std::vector<BYTE>>{first, second}));
    auto completions = protocol.CallsOf("send");
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].thread, adapter->AdapterThread());
    EXPECT_EQ(NdisPacketPoolUsage(binding->packetPool), 0u);
    EXPECT_EQ(NdisBufferPoolUsage(binding->bufferPool), 0u);
}

TEST_F(NdisTraffic, ReceiveUsesLookaheadOrTransferData) {
    struct Case {
        UINT lookahead;
        Answer transfer;
        std::size_t transfers;  // completions the protocol sees
    } cases[] = {
        {1500, Answer::Immediate, 0},  // whole frame in the look-ahead
        {32, Answer::Immediate, 1},    // transfer completes at once (the protocol calls its own)
        {32, Answer::Pend, 1},         // transfer completes from the adapter's thread
    };
    SetFilter(binding, kPromiscuous);
    BYTE seed = 0;
    for (const Case& c : cases) {
        adapter->lookaheadSize = c.lookahead;
        adapter->transferAnswer = c.transfer;
        const std::size_t before = protocol.CallsOf("transfer").size();
        const std::vector<BYTE> frame = MakeFrame(200, ++seed);
        adapter->Receive(frame);
        adapter->Drain();
        ASSERT_FALSE(protocol.Received().empty());
        EXPECT_EQ(protocol.Received().back(), frame) << "look-ahead " << c.lookahead;
        EXPECT_EQ(protocol.CallsOf("transfer").size() - before, c.transfers);
    }
    // Each indication ends with receive-complete, after the receive, at DISPATCH_LEVEL.
    auto calls = protocol.Calls();
    std::vector<std::string> order;
    for (const HandlerCall& call : calls) {
        if (call.what == "receive" || call.what == "receive-complete") {
            order.push_back(call.what);
            EXPECT_EQ(call.irql, DISPATCH_LEVEL);
            EXPECT_EQ(call.thread, adapter->AdapterThread());
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"receive", "receive-complete", "receive",
                                               "receive-complete", "receive", "receive-complete"}));
}

// As NDIS does, each binding gets only the frames its own packet filter accepts, by their
// destination; a binding that set none gets nothing.
TEST_F(NdisTraffic, EachBindingGetsWhatItsPacketFilterAccepts) {
    const std::vector<std::vector<BYTE>> frames = {
        FrameTo(kFakeStationAddress, 0),                   // to this adapter
        FrameTo({0x02, 0x00, 0x5E, 0x10, 0x00, 0x02}, 1),  // to another station
        FrameTo({0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB}, 2),  // to a group
        FrameTo({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 3),  // to everyone
    };
    struct Case {
        ULONG filter;
        std::vector<BYTE> marks;  // of the frames it gets
    };
    const Case cases[] = {
        {0, {}},
        {NDIS_PACKET_TYPE_DIRECTED, {0}},
        {NDIS_PACKET_TYPE_MULTICAST, {2}},
        {NDIS_PACKET_TYPE_ALL_MULTICAST, {2}},
        {NDIS_PACKET_TYPE_BROADCAST, {3}},
        {NDIS_PACKET_TYPE_DIRECTED | NDIS_PACKET_TYPE_MULTICAST | NDIS_PACKET_TYPE_BROADCAST,
         {0, 2, 3}},
        {kPromiscuous, {0, 1, 2, 3}},
    };
    bool pend = false;
    for (const Case& c : cases) {
        // The filter counts once the set succeeded, whether at once or from the adapter's thread.
        adapter->requestAnswer = pend ? Answer::Pend : Answer::Immediate;
        pend = !pend;
        SetFilter(binding, c.filter);
        const std::size_t before = protocol.Received().size();
        for (const auto& frame : frames) {
            adapter->Receive(frame);
        }
        std::vector<BYTE> marks;
        const auto received = protocol.Received();
        for (std::size_t i = before; i < received.size(); ++i) {
            marks.push_back(received[i].back());
        }
        EXPECT_EQ(marks, c.marks) << "filter " << c.filter;
    }

    // Bindings do not share filters: a second one with none gets nothing of what the first does.
    TestBinding* second = nullptr;
    ASSERT_EQ(protocol.OpenByName(kAdapter, &second), NDIS_STATUS_SUCCESS);
    const std::size_t receivesBefore = protocol.CallsOf("receive").size();
    adapter->Receive(frames[1]);
    EXPECT_EQ(protocol.CallsOf("receive").size(), receivesBefore + 1);
    SetFilter(second, NDIS_PACKET_TYPE_DIRECTED);
    adapter->Receive(frames[0]);
    EXPECT_EQ(protocol.CallsOf("receive").size(), receivesBefore + 3);
}

TEST_F(NdisTraffic, StatusIndicationReachesEveryBinding) {
    TestBinding* second = nullptr;
    ASSERT_EQ(protocol.OpenByName(kAdapter, &second), NDIS_STATUS_SUCCESS);
    adapter->Status(NDIS_STATUS_MEDIA_DISCONNECT);
    auto statuses = protocol.CallsOf("status");
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].status, NDIS_STATUS_MEDIA_DISCONNECT);
    EXPECT_EQ(protocol.CallsOf("status-complete").size(), 2u);
}

TEST_F(NdisTraffic, CloseWaitsForRequestsInFlight) {
    SetFilter(binding, kPromiscuous);
    adapter->requestAnswer = Answer::Hold;
    ULONG value = 0;
    ASSERT_EQ(Query(NdisRequestQueryInformation, kOidLinkSpeed, &value), NDIS_STATUS_PENDING);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    KeResetEvent(&binding->closeDone);
    NdisCloseAdapter(&status, binding->handle);
    EXPECT_EQ(status, NDIS_STATUS_PENDING);
    // Closing: nothing new goes down, and no indication reaches the binding any more.
    ULONG other = 0;
    NDIS_REQUEST second{};
    EXPECT_EQ(QueryInto(second, NdisRequestQueryInformation, kOidLinkSpeed, &other),
              NDIS_STATUS_CLOSING);
    adapter->Receive(MakeFrame(20, 3));
    EXPECT_TRUE(protocol.CallsOf("receive").empty());
    EXPECT_TRUE(protocol.CallsOf("close").empty());

    adapter->ReleaseHeld();
    auto calls = protocol.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].what, "request");  // the request completes first
    EXPECT_EQ(calls.back().what, "close");
    EXPECT_EQ(value, 10000u);
    protocol.Forget(binding);
}

TEST_F(NdisTraffic, AdapterLeavingFailsWorkInFlight) {
    adapter->requestAnswer = Answer::Hold;
    adapter->sendAnswer = Answer::Hold;
    adapter->closeAnswer = Answer::Hold;  // a halted adapter is not asked to close
    ULONG value = 0;
    ASSERT_EQ(Query(NdisRequestQueryInformation, kOidLinkSpeed, &value), NDIS_STATUS_PENDING);
    std::vector<BYTE> frame = MakeFrame(40, 4);
    ASSERT_EQ(SendFrame(frame), NDIS_STATUS_PENDING);
    std::shared_ptr<MiniportPort> port = adapter->Port();
    NDIS_HANDLE handle = binding->handle;  // the binding record goes with the unbind

    ASSERT_TRUE(ndis.RemoveMiniport(kAdapter));
    auto requests = protocol.CallsOf("request");
    auto sends = protocol.CallsOf("send");
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(requests[0].status, NDIS_STATUS_ADAPTER_REMOVED);
    EXPECT_EQ(sends[0].status, NDIS_STATUS_ADAPTER_REMOVED);
    EXPECT_EQ(protocol.CallsOf("unbind").size(), 1u);
    EXPECT_EQ(protocol.OpenBindings(), 0u);
    EXPECT_EQ(value, 0u);  // the halted adapter never wrote into the buffer

    // A late completion or indication through the old port is ignored.
    port->CompleteRequest(handle, &request, NDIS_STATUS_SUCCESS);
    port->IndicateReceive(nullptr, frame.data(), 14, frame.data() + 14, 26, 26);
    EXPECT_EQ(protocol.CallsOf("request").size(), 1u);
    EXPECT_TRUE(protocol.CallsOf("receive").empty());
}

TEST_F(NdisTraffic, PendedOpenOfLeavingAdapterFails) {
    adapter->openAnswer = Answer::Hold;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    TestBinding* late = protocol.NewBinding(kAdapter, nullptr);
    UNICODE_STRING name{static_cast<USHORT>(kAdapter.size() * 2),
                        static_cast<USHORT>(kAdapter.size() * 2),
                        const_cast<WCHAR*>(kAdapter.data())};
    NdisOpenAdapter(&status, &openError, &late->handle, &late->mediumIndex, protocol.media.data(),
                    2, protocol.Handle(), late, &name, 0, nullptr);
    ASSERT_EQ(status, NDIS_STATUS_PENDING);
    ASSERT_TRUE(ndis.RemoveMiniport(kAdapter));
    auto opens = protocol.CallsOf("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].status, NDIS_STATUS_ADAPTER_REMOVED);
    EXPECT_EQ(protocol.CallsOf("unbind").size(), 1u);  // only the binding that was open
    protocol.Forget(late);
}

TEST_F(NdisTraffic, PnPEventsAndPowerStates) {
    EXPECT_EQ(ndis.DeliverPnPEvent(kAdapter, NetEventQueryRemoveDevice, nullptr, 0),
              NDIS_STATUS_SUCCESS);
    EXPECT_EQ(ndis.DeliverPnPEvent(u"\\Device\\{Nobody}", NetEventReconfigure, nullptr, 0),
              NDIS_STATUS_ADAPTER_NOT_FOUND);
    ndis.DeliverProtocolPnPEvent(NetEventBindsComplete);
    EXPECT_EQ(protocol.Events(),
              (std::vector<NET_PNP_EVENT_CODE>{NetEventQueryRemoveDevice, NetEventBindsComplete}));

    // A protocol that answers NOT_SUPPORTED to a low power state is unbound, and bound again at
    // D0; one that handles power keeps its binding.
    protocol.lowPowerAnswer = NDIS_STATUS_NOT_SUPPORTED;
    EXPECT_EQ(ndis.SetMiniportPower(kAdapter, NetDeviceStateD3), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(adapter->power, NetDeviceStateD3);
    EXPECT_EQ(protocol.OpenBindings(), 0u);
    EXPECT_EQ(protocol.CallsOf("unbind").size(), 1u);
    EXPECT_EQ(ndis.SetMiniportPower(kAdapter, NetDeviceStateD0), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(adapter->power, NetDeviceStateD0);
    EXPECT_EQ(protocol.OpenBindings(), 1u);
    EXPECT_EQ(protocol.CallsOf("bind").size(), 2u);

    protocol.lowPowerAnswer = NDIS_STATUS_SUCCESS;
    EXPECT_EQ(ndis.SetMiniportPower(kAdapter, NetDeviceStateD3), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(protocol.OpenBindings(), 1u);
}

}  // namespace

namespace {

// Indications race with opens, closes and the adapter leaving: a binding hears nothing once its
// close has completed (the protocol frees it then, so a late one is a use after free), and the
// removal waits for the indication in progress.
TEST_F(NdisTraffic, IndicationsRaceWithClosesAndRemoval) {
    std::shared_ptr<MiniportPort> port = adapter->Port();
    std::atomic<bool> stop{false};
    std::thread indicator([&] {
        const std::vector<BYTE> frame = MakeFrame(50, 9);
        while (!stop) {
            port->IndicateReceive(nullptr, frame.data(), 14, frame.data() + 14, 50, 50);
        }
    });
    SetFilter(binding, kPromiscuous);
    for (int i = 0; i < 50; ++i) {
        TestBinding* extra = nullptr;
        ASSERT_EQ(protocol.OpenByName(kAdapter, &extra), NDIS_STATUS_SUCCESS);
        SetFilter(extra, kPromiscuous);
        EXPECT_EQ(protocol.Close(extra), NDIS_STATUS_SUCCESS);
    }
    EXPECT_TRUE(ndis.RemoveMiniport(kAdapter));
    const std::size_t afterRemoval = protocol.CallsOf("receive").size();
    stop = true;
    indicator.join();
    EXPECT_EQ(protocol.CallsOf("receive").size(), afterRemoval);
    EXPECT_EQ(protocol.OpenBindings(), 0u);
}

}  // namespace
