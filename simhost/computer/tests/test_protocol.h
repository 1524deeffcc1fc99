// A small NDIS protocol driver for the computer's tests, written the way a protocol driver is:
// it registers (5.0, falling back to 4.0), binds to every adapter NDIS offers (an open that pends
// completes the bind later), unbinds by closing (a close that pends completes the unbind later),
// queries and sets OIDs, sends frames, and takes received frames from the look-ahead or, when the
// look-ahead is short, with NdisTransferData. One instance per simulated computer: its handlers
// find it through the kernel they run for, so two computers in one process keep apart.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ddk/kernel.h"
#include "ddk/ndis.h"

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
    std::atomic<bool> open{false};
    BYTE receiveArea[1514];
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
    explicit TestProtocol(Kernel& kernel, std::u16string name = u"CmpTest");
    ~TestProtocol();

    // NDIS 5.0 first, 4.0 when that is refused; returns the version taken (0: none).
    UCHAR Register();
    void Deregister();

    TestBinding* BindingFor(const std::string& deviceName);
    std::size_t OpenBindings();

    // Sends the request; the status NdisRequest gave (PENDING: `request` completes later).
    NDIS_STATUS Issue(TestBinding* binding, TestRequest& request, NDIS_REQUEST_TYPE type,
                      NDIS_OID oid, std::vector<BYTE> buffer);
    // A copy of the frame goes in a packet of the binding's pools; completion frees it.
    NDIS_STATUS Send(TestBinding* binding, const std::vector<BYTE>& frame);

    std::vector<std::vector<BYTE>> Received();
    std::vector<NDIS_STATUS> Statuses();
    TestCounters Counters();

    // For the handlers.
    static TestProtocol* Of(Kernel* kernel);
    TestBinding* NewBinding(const std::u16string& adapterName, NDIS_HANDLE bindContext);
    void Forget(TestBinding* binding);
    void AddReceived(std::vector<BYTE> frame, bool transferred);
    void AddStatus(NDIS_STATUS status);
    void RequestDone(PNDIS_REQUEST request, NDIS_STATUS status);
    void SendDone(NDIS_STATUS status);
    NDIS_HANDLE Handle() const { return protocolHandle; }

  private:
    Kernel& kernel;
    std::u16string name;
    NDIS_HANDLE protocolHandle = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<TestBinding>> bindings;
    std::map<PNDIS_REQUEST, TestRequest*> inFlight;
    std::vector<std::vector<BYTE>> received;
    std::vector<NDIS_STATUS> statuses;
    TestCounters counters;
};

// An Ethernet frame of `size` bytes in all (header included) from `source` to `destination`.
std::vector<BYTE> MakeFrame(std::size_t size, const std::array<BYTE, 6>& destination,
                            const std::array<BYTE, 6>& source, BYTE seed);
