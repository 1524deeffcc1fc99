/*
 * Acts as an NDIS protocol driver that logs handler calls, received frames and PnP events for
 * tests to inspect. Register gives NDIS a table of free functions, which find the protocol through
 * a static pointer and the binding through the context passed at open. Bindings start either in
 * Bind, when NDIS offers an adapter, or in OpenByName, when a test asks for one; both use
 * NewBinding, and Forget destroys them. One mutex guards the binding list and the logs, while
 * kernel events let the opening or closing thread wait for a pended completion.
 */
#include "ndis_test_protocol.h"

#include <algorithm>
#include <cstring>

// Handlers such as SendComplete get no usable protocol pointer, so they rely on this one. Only one
// TestProtocol can therefore be in use at a time.
TestProtocol* TestProtocol::current = nullptr;

namespace {

// What the protocol keeps in a receive packet's reserved area.
struct ReceiveReserved {
    TestBinding* binding;
    // Kept because the completion reports only the data bytes moved, while the recorded frame also
    // includes the header.
    UINT headerSize;
};

TestProtocol& Protocol() {
    return *TestProtocol::current;
}
TestBinding* Binding(NDIS_HANDLE context) {
    return static_cast<TestBinding*>(context);
}

// Buffers are reachable only through the packet's chain, so they are freed before the packet
// descriptor.
void ReleasePacket(PNDIS_PACKET packet) {
    for (;;) {
        PNDIS_BUFFER buffer = nullptr;
        NdisUnchainBufferAtFront(packet, &buffer);
        if (buffer == nullptr) {
            break;
        }
        NdisFreeBuffer(buffer);
    }
    NdisFreePacket(packet);
}

void OpenComplete(NDIS_HANDLE context, NDIS_STATUS status, NDIS_STATUS openError) {
    TestBinding* binding = Binding(context);
    Protocol().Record("open", status);
    // Stored before the event is set, since OpenByName reads it as soon as its wait ends.
    binding->open = status == NDIS_STATUS_SUCCESS;
    // Only bindings made by Bind carry a bind context; for these, NDIS is still waiting to hear
    // how the bind ended.
    if (binding->bindContext != nullptr) {
        NdisCompleteBindAdapter(binding->bindContext, status, openError);
    }
    // Signalled last: after a failed open, the waiter in OpenByName destroys the binding.
    KeSetEvent(&binding->openDone, 0, 0);
}

void CloseComplete(NDIS_HANDLE context, NDIS_STATUS status) {
    TestBinding* binding = Binding(context);
    Protocol().Record("close", status);
    // Must precede the event, because Close reads the status on waking and then destroys the
    // binding.
    binding->closeStatus = status;
    KeSetEvent(&binding->closeDone, 0, 0);
}

// Completion takes over the packet and its buffers, so a sender must allocate them from NDIS pools
// and not touch them afterwards.
void SendComplete(NDIS_HANDLE, PNDIS_PACKET packet, NDIS_STATUS status) {
    Protocol().Record("send", status);
    ReleasePacket(packet);
}

// Called by NDIS for a pended transfer and directly by Receive for one that finished at once, so
// both paths record and release alike.
void TransferComplete(NDIS_HANDLE, PNDIS_PACKET packet, NDIS_STATUS status, UINT bytes) {
    Protocol().Record("transfer", status);
    const auto* reserved = reinterpret_cast<ReceiveReserved*>(packet->ProtocolReserved);
    if (status == NDIS_STATUS_SUCCESS) {
        const BYTE* area = reserved->binding->receiveArea;
        // With a 14-byte header and 2000 bytes transferred, this copies 2014 bytes from the start
        // of the area. It has to happen before ReleasePacket, as reserved points into the packet.
        Protocol().AddReceived(std::vector<BYTE>(area, area + reserved->headerSize + bytes));
    }
    ReleasePacket(packet);
}

void ResetComplete(NDIS_HANDLE, NDIS_STATUS) {}

void RequestComplete(NDIS_HANDLE, PNDIS_REQUEST, NDIS_STATUS status) {
    Protocol().Record("request", status);
}

NDIS_STATUS Receive(NDIS_HANDLE context, NDIS_HANDLE receiveContext, PVOID header, UINT headerSize,
                    PVOID lookahead, UINT lookaheadSize, UINT packetSize) {
    TestBinding* binding = Binding(context);
    Protocol().Record("receive", NDIS_STATUS_SUCCESS);
    const auto* head = static_cast<const BYTE*>(header);
    const auto* look = static_cast<const BYTE*>(lookahead);
    // The look-ahead already holds all the data, so the frame is assembled here and no packet is
    // needed.
    if (lookaheadSize >= packetSize) {
        std::vector<BYTE> frame(head, head + headerSize);
        frame.insert(frame.end(), look, look + packetSize);
        Protocol().AddReceived(std::move(frame));
        return NDIS_STATUS_SUCCESS;
    }
    // Header and data share receiveArea, so their sum has to fit; a larger frame is declined
    // before anything is allocated.
    if (headerSize + packetSize > sizeof(binding->receiveArea)) {
        return NDIS_STATUS_NOT_ACCEPTED;
    }
    // The look-ahead is short: the rest comes by NdisTransferData into our own area.
    PNDIS_PACKET packet = nullptr;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
    NdisAllocatePacket(&status, &packet, binding->packetPool);
    if (status != NDIS_STATUS_SUCCESS) {
        Protocol().Record("no-packet", status);
        return NDIS_STATUS_RESOURCES;
    }
    PNDIS_BUFFER buffer = nullptr;
    // The buffer begins just past the header's place, so the transferred data lands behind the
    // header copied below and the frame is contiguous.
    NdisAllocateBuffer(&status, &buffer, binding->bufferPool, binding->receiveArea + headerSize,
                       packetSize);
    if (status != NDIS_STATUS_SUCCESS) {
        NdisFreePacket(packet);
        Protocol().Record("no-buffer", status);
        return NDIS_STATUS_RESOURCES;
    }
    NdisChainBufferAtFront(packet, buffer);
    // Copied now because the header pointer is only good during this indication, while the
    // transfer may finish after it.
    std::memcpy(binding->receiveArea, head, headerSize);
    *reinterpret_cast<ReceiveReserved*>(packet->ProtocolReserved) = {binding, headerSize};
    UINT transferred = 0;
    // Offset 0 with the full packet size fetches the look-ahead bytes again, so they need no
    // separate copy.
    NdisTransferData(&status, binding->handle, receiveContext, 0, packetSize, packet, &transferred);
    // A pended transfer reaches TransferComplete through NDIS; calling it here as well would free
    // the packet twice.
    if (status != NDIS_STATUS_PENDING) {
        TransferComplete(context, packet, status, transferred);
    }
    return NDIS_STATUS_SUCCESS;
}

void ReceiveComplete(NDIS_HANDLE) {
    Protocol().Record("receive-complete", NDIS_STATUS_SUCCESS);
}

void StatusIndication(NDIS_HANDLE, NDIS_STATUS status, PVOID, UINT) {
    Protocol().Record("status", status);
}

void StatusComplete(NDIS_HANDLE) {
    Protocol().Record("status-complete", NDIS_STATUS_SUCCESS);
}

void Bind(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING deviceName, PVOID, PVOID) {
    TestProtocol& protocol = Protocol();
    protocol.Record("bind", NDIS_STATUS_SUCCESS);
    // Length counts bytes, so a value of 24 means 12 characters.
    std::u16string name(deviceName->Buffer, deviceName->Length / sizeof(WCHAR));
    TestBinding* binding = protocol.NewBinding(name, bindContext);
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    // The binding is passed as the context, which is how later handlers get back to it.
    NdisOpenAdapter(status, &openError, &binding->handle, &binding->mediumIndex,
                    protocol.media.data(), static_cast<UINT>(protocol.media.size()),
                    protocol.Handle(), binding, deviceName, 0, nullptr);
    if (*status == NDIS_STATUS_PENDING) {
        return;  // the open-complete handler finishes the bind
    }
    // The open finished without pending, so OpenComplete is not relied on and the result is stored
    // here. A failed binding is destroyed at once.
    binding->open = *status == NDIS_STATUS_SUCCESS;
    if (!binding->open) {
        protocol.Forget(binding);
    }
}

// Close waits out a pended close, so the unbind is finished on return and the binding no longer
// exists.
void Unbind(PNDIS_STATUS status, NDIS_HANDLE context, NDIS_HANDLE) {
    Protocol().Record("unbind", NDIS_STATUS_SUCCESS);
    *status = Protocol().Close(Binding(context));
}

NDIS_STATUS PnPEvent(NDIS_HANDLE, PNET_PNP_EVENT event) {
    Protocol().AddEvent(event->NetEvent);
    if (event->NetEvent == NetEventSetPower) {
        const auto state = *static_cast<NET_DEVICE_POWER_STATE*>(event->Buffer);
        // Only a move to a state other than D0 gets the answer chosen by the test; returning to
        // full power succeeds.
        return state == NetDeviceStateD0 ? NDIS_STATUS_SUCCESS : Protocol().lowPowerAnswer;
    }
    return NDIS_STATUS_SUCCESS;
}

}  // namespace

TestProtocol::TestProtocol(std::u16string name) : name(std::move(name)) {
    current = this;
}

TestProtocol::~TestProtocol() {
    // Deregistering comes before current is cleared, because handlers that run meanwhile still
    // look it up.
    if (protocolHandle != nullptr) {
        Deregister();
    }
    current = nullptr;
}

NDIS_STATUS TestProtocol::Register(UCHAR majorVersion) {
    NDIS_PROTOCOL_CHARACTERISTICS characteristics{};
    characteristics.MajorNdisVersion = majorVersion;
    characteristics.MinorNdisVersion = 0;
    characteristics.OpenAdapterCompleteHandler = OpenComplete;
    characteristics.CloseAdapterCompleteHandler = CloseComplete;
    characteristics.SendCompleteHandler = SendComplete;
    characteristics.TransferDataCompleteHandler = TransferComplete;
    characteristics.ResetCompleteHandler = ResetComplete;
    characteristics.RequestCompleteHandler = RequestComplete;
    characteristics.ReceiveHandler = Receive;
    characteristics.ReceiveCompleteHandler = ReceiveComplete;
    characteristics.StatusHandler = StatusIndication;
    characteristics.StatusCompleteHandler = StatusComplete;
    characteristics.BindAdapterHandler = Bind;
    characteristics.UnbindAdapterHandler = Unbind;
    characteristics.PnPEventHandler = PnPEvent;
    RtlInitUnicodeString(&characteristics.Name, name.c_str());
    // The length tells NDIS which layout it was given. Any major version other than 5 is
    // registered with the 4.0 size.
    const UINT length = majorVersion == 5 ? sizeof(NDIS50_PROTOCOL_CHARACTERISTICS)
                                          : sizeof(NDIS40_PROTOCOL_CHARACTERISTICS);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRegisterProtocol(&status, &protocolHandle, &characteristics, length);
    if (status != NDIS_STATUS_SUCCESS) {
        // A null handle keeps the destructor from deregistering a protocol that was never
        // registered.
        protocolHandle = nullptr;
    }
    return status;
}

void TestProtocol::Deregister() {
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisDeregisterProtocol(&status, protocolHandle);
    protocolHandle = nullptr;
}

TestBinding* TestProtocol::NewBinding(const std::u16string& adapterName, NDIS_HANDLE bindContext) {
    auto binding = std::make_unique<TestBinding>();
    binding->protocol = this;
    binding->adapterName = adapterName;
    binding->bindContext = bindContext;
    // Notification events stay signalled until reset, so a completion that arrives before the wait
    // begins is not lost.
    KeInitializeEvent(&binding->openDone, NotificationEvent, 0);
    KeInitializeEvent(&binding->closeDone, NotificationEvent, 0);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    // Eight packets per binding, each with room for the ReceiveReserved that Receive stores in it.
    NdisAllocatePacketPool(&status, &binding->packetPool, 8, sizeof(ReceiveReserved));
    NdisAllocateBufferPool(&status, &binding->bufferPool, 8);
    std::lock_guard lock(mutex);
    // The list holds owning pointers, so the address returned here stays valid when the list grows
    // or other bindings are erased.
    return bindings.emplace_back(std::move(binding)).get();
}

// Detaches the binding under the lock, then frees its pools with the lock released. A pointer not
// in the list is ignored, since it is only compared and not followed.
void TestProtocol::Forget(TestBinding* binding) {
    std::unique_ptr<TestBinding> gone;
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(bindings.begin(), bindings.end(),
                               [&](const auto& b) { return b.get() == binding; });
        if (it == bindings.end()) {
            return;
        }
        gone = std::move(*it);
        bindings.erase(it);
    }
    NdisFreePacketPool(gone->packetPool);
    NdisFreeBufferPool(gone->bufferPool);
}

NDIS_STATUS TestProtocol::OpenByName(const std::u16string& adapterName, TestBinding** result) {
    // The null bind context tells OpenComplete that there is no bind to complete.
    TestBinding* binding = NewBinding(adapterName, nullptr);
    // Both lengths are in bytes and leave out the terminator. The string borrows adapterName's
    // storage, so it is only good within this call.
    UNICODE_STRING nameString{static_cast<USHORT>(adapterName.size() * sizeof(WCHAR)),
                              static_cast<USHORT>(adapterName.size() * sizeof(WCHAR)),
                              const_cast<WCHAR*>(adapterName.data())};
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    NdisOpenAdapter(&status, &openError, &binding->handle, &binding->mediumIndex, media.data(),
                    static_cast<UINT>(media.size()), protocolHandle, binding, &nameString, 0,
                    nullptr);
    if (status == NDIS_STATUS_PENDING) {
        // Waits without a timeout, so if the adapter holds its answer, another thread has to
        // release it.
        KeWaitForSingleObject(&binding->openDone, Executive, KernelMode, 0, nullptr);
        // The binding keeps only success or failure, so the exact status of a failed pended open
        // is reduced to NDIS_STATUS_FAILURE.
        status = binding->open ? NDIS_STATUS_SUCCESS : NDIS_STATUS_FAILURE;
    } else {
        binding->open = status == NDIS_STATUS_SUCCESS;
    }
    if (!binding->open) {
        Forget(binding);
        binding = nullptr;
    }
    *result = binding;
    return status;
}

NDIS_STATUS TestProtocol::Close(TestBinding* binding) {
    // Reset before the call: the completion may arrive before the wait starts, and a later reset
    // would erase it.
    KeResetEvent(&binding->closeDone);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisCloseAdapter(&status, binding->handle);
    if (status == NDIS_STATUS_PENDING) {
        KeWaitForSingleObject(&binding->closeDone, Executive, KernelMode, 0, nullptr);
        status = binding->closeStatus;
    }
    // The binding is destroyed whatever the status, so callers must drop their pointer.
    Forget(binding);
    return status;
}

TestBinding* TestProtocol::BindingFor(const std::u16string& adapterName) {
    std::lock_guard lock(mutex);
    for (const auto& binding : bindings) {
        // Bindings whose open is still pending or has failed are passed over, even if the name
        // matches.
        if (binding->adapterName == adapterName && binding->open) {
            return binding.get();
        }
    }
    return nullptr;
}

std::size_t TestProtocol::OpenBindings() {
    std::lock_guard lock(mutex);
    return std::count_if(bindings.begin(), bindings.end(),
                         [](const auto& b) { return b->open.load(); });
}

void TestProtocol::Record(const std::string& what, NDIS_STATUS status) {
    std::lock_guard lock(mutex);
    // Thread and IRQL are read here, so Record has to be called from the handler itself for tests
    // to see the context NDIS used.
    calls.push_back({what, status, std::this_thread::get_id(), KeGetCurrentIrql()});
}

std::vector<HandlerCall> TestProtocol::Calls() {
    std::lock_guard lock(mutex);
    return calls;
}

// Returns a copy in the order the calls were recorded, so later handler calls do not disturb it.
std::vector<HandlerCall> TestProtocol::CallsOf(const std::string& what) {
    std::lock_guard lock(mutex);
    std::vector<HandlerCall> result;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
                 [&](const HandlerCall& call) { return call.what == what; });
    return result;
}

void TestProtocol::AddReceived(std::vector<BYTE> frame) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(frame));
}

std::vector<std::vector<BYTE>> TestProtocol::Received() {
    std::lock_guard lock(mutex);
    return received;
}

void TestProtocol::AddEvent(NET_PNP_EVENT_CODE code) {
    std::lock_guard lock(mutex);
    events.push_back(code);
}

std::vector<NET_PNP_EVENT_CODE> TestProtocol::Events() {
    std::lock_guard lock(mutex);
    return events;
}

std::vector<std::u16string> TestProtocol::BoundNames() {
    std::lock_guard lock(mutex);
    std::vector<std::u16string> names;
    for (const auto& binding : bindings) {
        if (binding->open) {
            names.push_back(binding->adapterName);
        }
    }
    return names;
}

// Builds 14 header bytes plus the data in a repeatable pattern. Seed 5 gives 5, 12, 19 and so on,
// wrapping at 256: byte 36 is 5 + 252 = 257, stored as 1. Different seeds make frames
// distinguishable.
std::vector<BYTE> MakeFrame(std::size_t dataSize, BYTE seed) {
    std::vector<BYTE> frame(14 + dataSize);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(seed + i * 7);
    }
    return frame;
}
