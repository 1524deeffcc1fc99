// A small NDIS protocol driver for the tests, written the way a protocol driver is: it registers,
// binds to the adapters NDIS offers (an open that pends completes the bind later), opens by name
// as an application request does, unbinds by closing, queries and sets OIDs, sends frames, and
// takes received frames from the look-ahead or, when the look-ahead is short, with
// NdisTransferData into packets of its own pools. It records every handler call with the thread
// and the level it ran at, and keeps what it received.
//
// One instance per kernel: its handlers find it through the kernel they run for, so two
// simulated computers in one process keep apart.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ddk/ke.h"
#include "ddk/ke_event.h"
#include "ddk/kernel.h"
#include "ddk/ndis.h"

struct HandlerCall {
    std::string what;  // "open", "close", "request", "send", "transfer", "receive", ...
    NDIS_STATUS status;
    std::thread::id thread;
    KIRQL irql;
};

class TestProtocol;

struct TestBinding {
    TestProtocol* protocol = nullptr;
    std::u16string adapterName;
    NDIS_HANDLE handle = nullptr;
    NDIS_HANDLE bindContext = nullptr;    // while an open pends in the bind handler
    NDIS_HANDLE unbindContext = nullptr;  // while a close pends in the unbind handler
    UINT mediumIndex = 0;
    NDIS_HANDLE packetPool = nullptr;
    NDIS_HANDLE bufferPool = nullptr;
    KEVENT openDone;   // a pended open by name completed
    KEVENT closeDone;  // a pended close of Close() completed
    NDIS_STATUS closeStatus = NDIS_STATUS_SUCCESS;
    std::atomic<bool> open{false};
    BYTE receiveArea[2048];
};

// One request in flight; the test keeps it alive until it completed.
struct TestRequest {
    NDIS_REQUEST request{};
    std::vector<BYTE> buffer;
    std::atomic<bool> completed{false};
    std::atomic<NDIS_STATUS> status{NDIS_STATUS_FAILURE};
    std::atomic<bool> pended{false};
};

struct TestCounters {
    int immediate = 0;  // requests answered at once
    int pended = 0;     // requests answered PENDING and completed later
    int transfers = 0;  // NdisTransferData calls for short look-aheads
    int sendsCompleted = 0;
    int sendsFailed = 0;
};

class TestProtocol {
  public:
    explicit TestProtocol(Kernel& kernel, std::u16string name = u"TestProto");
    ~TestProtocol();

    // Registers as NDIS `majorVersion`.0.
    NDIS_STATUS Register(UCHAR majorVersion);
    // NDIS 5.0 first, 4.0 when that is refused; returns the version taken (0: none).
    UCHAR RegisterNewest();
    void Deregister();
    NDIS_HANDLE Handle() const { return protocolHandle; }

    // The medium array the bind handler and OpenByName offer.
    std::vector<NDIS_MEDIUM> media{NdisMedium802_5, NdisMedium802_3};
    // The answer the PnP handler gives to NetEventSetPower below D0.
    NDIS_STATUS lowPowerAnswer = NDIS_STATUS_SUCCESS;
    // How the unbind handler closes: waiting in the handler for a close that pends (as a
    // driver that may block there does), or pending the unbind and completing it when the close
    // completes (as one on an adapter's thread must).
    enum class Unbinding { WaitForTheClose, PendTheUnbind };
    Unbinding unbinding = Unbinding::WaitForTheClose;

    // Opens a binding outside NDIS's bind handler (as an application request does).
    NDIS_STATUS OpenByName(const std::u16string& adapterName, TestBinding** binding);
    NDIS_STATUS Close(TestBinding* binding);
    TestBinding* BindingFor(const std::u16string& adapterName);
    // The open binding to "\Device\<deviceName>".
    TestBinding* BindingForDevice(const std::string& deviceName);
    std::size_t OpenBindings();

    // Sends the request; the status NdisRequest gave (PENDING: `request` completes later).
    NDIS_STATUS Issue(TestBinding* binding, TestRequest& request, NDIS_REQUEST_TYPE type,
                      NDIS_OID oid, std::vector<BYTE> buffer);
    // A copy of the frame goes in a packet of the binding's pools; completion frees it.
    NDIS_STATUS Send(TestBinding* binding, const std::vector<BYTE>& frame);

    std::vector<HandlerCall> Calls();
    std::vector<HandlerCall> CallsOf(const std::string& what);
    std::vector<std::vector<BYTE>> Received();
    std::vector<std::u16string> BoundNames();
    std::vector<NET_PNP_EVENT_CODE> Events();
    std::vector<NDIS_STATUS> Statuses();
    TestCounters Counters();

    // For the handlers.
    static TestProtocol* Of(Kernel* kernel);
    void Record(const std::string& what, NDIS_STATUS status);
    TestBinding* NewBinding(const std::u16string& adapterName, NDIS_HANDLE bindContext);
    void Forget(TestBinding* binding);
    void AddReceived(std::vector<BYTE> frame, bool transferred);
    void AddStatus(NDIS_STATUS status);
    void AddEvent(NET_PNP_EVENT_CODE code);
    void RequestDone(PNDIS_REQUEST request, NDIS_STATUS status);
    void SendDone(NDIS_STATUS status);

  private:
    Kernel& kernel;
    std::u16string name;
    NDIS_HANDLE protocolHandle = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<TestBinding>> bindings;
    std::map<PNDIS_REQUEST, TestRequest*> inFlight;
    std::vector<HandlerCall> calls;
    std::vector<std::vector<BYTE>> received;
    std::vector<NET_PNP_EVENT_CODE> events;
    std::vector<NDIS_STATUS> statuses;
    TestCounters counters;
};

// An 802.3 frame with `dataSize` bytes of data after a 14-byte header, all bytes from `seed`.
std::vector<BYTE> MakeFrame(std::size_t dataSize, BYTE seed);
// An Ethernet frame of `size` bytes in all (header included) from `source` to `destination`.
std::vector<BYTE> MakeFrame(std::size_t size, const std::array<BYTE, 6>& destination,
                            const std::array<BYTE, 6>& source, BYTE seed);
