// A small protocol driver for the NDIS tests, written the way a Windows protocol driver is: a
// bind handler that opens the adapter (returning PENDING when the open pends), an unbind handler
// that closes it and waits for the close, packet and buffer pools per binding, and receive
// handling that copies from the look-ahead or calls NdisTransferData. It records every handler
// call with the thread and level it ran at.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ddk/ke.h"
#include "ddk/ke_event.h"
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
    NDIS_HANDLE bindContext = nullptr;
    UINT mediumIndex = 0;
    NDIS_HANDLE packetPool = nullptr;
    NDIS_HANDLE bufferPool = nullptr;
    KEVENT openDone;
    KEVENT closeDone;
    NDIS_STATUS closeStatus = NDIS_STATUS_SUCCESS;
    std::atomic<bool> open{false};
    BYTE receiveArea[2048];
};

class TestProtocol {
  public:
    // One test protocol per kernel at a time: its handlers, like a driver's, find it here.
    explicit TestProtocol(std::u16string name = u"TestProto");
    ~TestProtocol();

    NDIS_STATUS Register(UCHAR majorVersion);
    void Deregister();
    NDIS_HANDLE Handle() const { return protocolHandle; }

    // The medium array the bind handler offers.
    std::vector<NDIS_MEDIUM> media{NdisMedium802_5, NdisMedium802_3};
    // The answer the PnP handler gives to NetEventSetPower below D0.
    NDIS_STATUS lowPowerAnswer = NDIS_STATUS_SUCCESS;

    // Opens a binding outside NDIS's bind handler (as an application request does).
    NDIS_STATUS OpenByName(const std::u16string& adapterName, TestBinding** binding);
    NDIS_STATUS Close(TestBinding* binding);
    TestBinding* BindingFor(const std::u16string& adapterName);
    std::size_t OpenBindings();

    std::vector<HandlerCall> Calls();
    std::vector<HandlerCall> CallsOf(const std::string& what);
    std::vector<std::vector<BYTE>> Received();
    std::vector<std::u16string> BoundNames();
    std::vector<NET_PNP_EVENT_CODE> Events();

    // For the handlers.
    void Record(const std::string& what, NDIS_STATUS status);
    void AddReceived(std::vector<BYTE> frame);
    void AddEvent(NET_PNP_EVENT_CODE code);
    void Forget(TestBinding* binding);
    TestBinding* NewBinding(const std::u16string& adapterName, NDIS_HANDLE bindContext);
    static TestProtocol* current;

  private:
    std::u16string name;
    NDIS_HANDLE protocolHandle = nullptr;
    std::mutex mutex;
    std::vector<HandlerCall> calls;
    std::vector<std::vector<BYTE>> received;
    std::vector<NET_PNP_EVENT_CODE> events;
    std::vector<std::unique_ptr<TestBinding>> bindings;
};

// An 802.3 frame with the given data after a 14-byte header (destination, source, type).
std::vector<BYTE> MakeFrame(std::size_t dataSize, BYTE seed);
