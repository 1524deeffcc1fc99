/*
 * Plays an NDIS protocol driver for the tests and logs what NDIS does with it. Register hands NDIS
 * the handlers of the unnamed namespace; they get their TestBinding back as the context given at
 * open, or find the protocol through TestProtocol::Of. Opens, closes, sends, transfers and
 * requests may finish at once or return NDIS_STATUS_PENDING and finish in a completion handler,
 * and the callers here are written for both. Handlers may run on other threads, so the binding
 * list, the requests in flight, the counters and the logs are used under the protocol's mutex.
 */
#include "testing/ndis_test_protocol.h"

#include <algorithm>
#include <cstring>

namespace {

// Guards the map below, which leads from a kernel to its protocol for handlers that get no binding
// as context. It holds at most one protocol for each kernel.
std::mutex instancesMutex;
std::map<Kernel*, TestProtocol*> instances;

// What the protocol keeps in a packet's reserved area.
struct PacketReserved {
    TestBinding* binding;
    UINT headerSize;  // of a receive packet: the header already in the receive area
    BYTE* ownCopy;    // of a packet Send() made: the frame's copy, freed on completion
};

TestBinding* BindingOf(NDIS_HANDLE context) {
    return static_cast<TestBinding*>(context);
}
PacketReserved& ReservedOf(PNDIS_PACKET packet) {
    return *reinterpret_cast<PacketReserved*>(packet->ProtocolReserved);
}

void ReleasePacket(PNDIS_PACKET packet) {
    // The pointer lies inside the packet, so it is read before the packet is freed. The buffers
    // only describe the memory and go before it. For a receive packet it is null and delete[] does
    // nothing, as the receive area belongs to the binding.
    BYTE* ownCopy = ReservedOf(packet).ownCopy;
    // The comma makes the unchained buffer the loop condition: NDIS sets it to null once the
    // packet has no buffers left.
    for (PNDIS_BUFFER buffer = nullptr; NdisUnchainBufferAtFront(packet, &buffer), buffer;) {
        NdisFreeBuffer(buffer);
    }
    NdisFreePacket(packet);
    delete[] ownCopy;
}

// Ends an open that was pending. With a bind context the open came from Bind, and NDIS waits for
// NdisCompleteBindAdapter; without one it came from OpenByName, which waits on openDone.
void OpenComplete(NDIS_HANDLE context, NDIS_STATUS status, NDIS_STATUS openError) {
    TestBinding* binding = BindingOf(context);
    TestProtocol* protocol = binding->protocol;
    protocol->Record("open", status);
    // Set before the event is signalled, because OpenByName reads it on waking to learn how the
    // open ended.
    binding->open = status == NDIS_STATUS_SUCCESS;
    const NDIS_HANDLE bindContext = binding->bindContext;  // kept: tests look at it
    if (bindContext != nullptr && !binding->open) {
        // Forget destroys the binding, so from here only the local copies are used and the
        // function returns without reaching the event.
        protocol->Forget(binding);  // a bind that failed leaves nothing behind
        NdisCompleteBindAdapter(bindContext, status, openError);
        return;
    }
    if (bindContext != nullptr) {
        NdisCompleteBindAdapter(bindContext, status, openError);
    }
    KeSetEvent(&binding->openDone, 0, 0);  // OpenByName waits for it
}

void CloseComplete(NDIS_HANDLE context, NDIS_STATUS status) {
    TestBinding* binding = BindingOf(context);
    binding->protocol->Record("close", status);
    // Set only by an Unbind that did not wait. The context is copied first because Forget destroys
    // the binding that holds it, and NDIS hears of the end after the binding is gone.
    if (NDIS_HANDLE unbindContext = binding->unbindContext) {
        binding->protocol->Forget(binding);
        NdisCompleteUnbindAdapter(unbindContext, status);
        return;
    }
    // Stored before the event, as Close reads it once it wakes. The binding stays alive here and
    // Close forgets it.
    binding->closeStatus = status;
    KeSetEvent(&binding->closeDone, 0, 0);  // Close() waits for it
}

// Called by NDIS for a pended send and by Send itself for one that ended at once, so both are
// logged and counted alike. The packet is released before the count rises, so a test that waits
// for the count finds the packet back in its pool.
void SendComplete(NDIS_HANDLE context, PNDIS_PACKET packet, NDIS_STATUS status) {
    TestProtocol* protocol = BindingOf(context)->protocol;
    protocol->Record("send", status);
    ReleasePacket(packet);
    protocol->SendDone(status);
}

void TransferComplete(NDIS_HANDLE context, PNDIS_PACKET packet, NDIS_STATUS status, UINT bytes) {
    TestBinding* binding = BindingOf(context);
    binding->protocol->Record("transfer", status);
    if (status == NDIS_STATUS_SUCCESS) {
        const BYTE* area = binding->receiveArea;
        // The area holds the header that Receive copied, followed by the transferred bytes: a
        // 14-byte header and 1000 bytes make a frame of 1014. The header size sits in the packet,
        // so it is read before the packet is released.
        binding->protocol->AddReceived(
            std::vector<BYTE>(area, area + ReservedOf(packet).headerSize + bytes), true);
    }
    ReleasePacket(packet);
}

void ResetComplete(NDIS_HANDLE, NDIS_STATUS) {}

void RequestComplete(NDIS_HANDLE context, PNDIS_REQUEST request, NDIS_STATUS status) {
    BindingOf(context)->protocol->Record("request", status);
    BindingOf(context)->protocol->RequestDone(request, status);
}

// Takes a frame in one of two ways: copied straight from the look-ahead when that holds the whole
// packet, or fetched with NdisTransferData when it does not. The header and look-ahead pointers
// are good only during this call, so whatever is kept is copied.
NDIS_STATUS Receive(NDIS_HANDLE context, NDIS_HANDLE receiveContext, PVOID header, UINT headerSize,
                    PVOID lookahead, UINT lookaheadSize, UINT packetSize) {
    TestBinding* binding = BindingOf(context);
    TestProtocol* protocol = binding->protocol;
    protocol->Record("receive", NDIS_STATUS_SUCCESS);
    const auto* head = static_cast<const BYTE*>(header);
    const auto* look = static_cast<const BYTE*>(lookahead);
    if (lookaheadSize >= packetSize) {
        std::vector<BYTE> frame(head, head + headerSize);
        frame.insert(frame.end(), look, look + packetSize);
        protocol->AddReceived(std::move(frame), false);
        return NDIS_STATUS_SUCCESS;
    }
    // Header and data have to fit the binding's receive area together; a larger packet is declined
    // before anything is allocated.
    if (headerSize + packetSize > sizeof(binding->receiveArea)) {
        return NDIS_STATUS_NOT_ACCEPTED;
    }
    // The look-ahead is short: the rest comes by NdisTransferData into our own area.
    PNDIS_PACKET packet = nullptr;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
    NdisAllocatePacket(&status, &packet, binding->packetPool);
    if (status != NDIS_STATUS_SUCCESS) {
        protocol->Record("no-packet", status);
        return NDIS_STATUS_RESOURCES;
    }
    PNDIS_BUFFER buffer = nullptr;
    // The buffer starts behind the room for the header, so that the transferred data lands right
    // after it and the frame ends up in one piece.
    NdisAllocateBuffer(&status, &buffer, binding->bufferPool, binding->receiveArea + headerSize,
                       packetSize);
    if (status != NDIS_STATUS_SUCCESS) {
        NdisFreePacket(packet);
        protocol->Record("no-buffer", status);
        return NDIS_STATUS_RESOURCES;
    }
    NdisChainBufferAtFront(packet, buffer);
    std::memcpy(binding->receiveArea, head, headerSize);
    // The header and the reserved fields must be in place before the transfer starts, because
    // TransferComplete uses both and may run before NdisTransferData returns.
    ReservedOf(packet) = {binding, headerSize, nullptr};
    UINT transferred = 0;
    // Offset 0 asks for the whole packet again, including the part already seen in the look-ahead,
    // so only the header has to be copied by hand.
    NdisTransferData(&status, binding->handle, receiveContext, 0, packetSize, packet, &transferred);
    if (status != NDIS_STATUS_PENDING) {
        // NDIS calls the completion handler only for a pended transfer, so a transfer that ended
        // at once is finished here, whether it succeeded or not.
        TransferComplete(context, packet, status, transferred);
    }
    return NDIS_STATUS_SUCCESS;
}

void ReceiveComplete(NDIS_HANDLE context) {
    BindingOf(context)->protocol->Record("receive-complete", NDIS_STATUS_SUCCESS);
}

void StatusIndication(NDIS_HANDLE context, NDIS_STATUS status, PVOID, UINT) {
    BindingOf(context)->protocol->Record("status", status);
    BindingOf(context)->protocol->AddStatus(status);
}

void StatusComplete(NDIS_HANDLE context) {
    BindingOf(context)->protocol->Record("status-complete", NDIS_STATUS_SUCCESS);
}

// NDIS gives no context of ours here, so the protocol is found through the current kernel. The new
// binding becomes the context of the open, and later handlers get it back.
void Bind(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING deviceName, PVOID, PVOID) {
    TestProtocol& protocol = *TestProtocol::Of(CurrentKernel());
    protocol.Record("bind", NDIS_STATUS_SUCCESS);
    std::u16string name(deviceName->Buffer, deviceName->Length / sizeof(WCHAR));
    TestBinding* binding = protocol.NewBinding(name, bindContext);
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    NdisOpenAdapter(status, &openError, &binding->handle, &binding->mediumIndex,
                    protocol.media.data(), static_cast<UINT>(protocol.media.size()),
                    protocol.Handle(), binding, deviceName, 0, nullptr);
    // Nothing may touch the binding after a pended open: OpenComplete may already have run on
    // another thread and, if the open failed, destroyed it.
    if (*status == NDIS_STATUS_PENDING) {
        return;  // the open-complete handler finishes the bind
    }
    // An open that ended at once needs no NdisCompleteBindAdapter, as NDIS reads the outcome from
    // *status.
    binding->open = *status == NDIS_STATUS_SUCCESS;
    if (!binding->open) {
        protocol.Forget(binding);
    }
}

// Two ways to unbind, chosen by the test: wait inside the handler until the close is done, or
// return while it is pending and let CloseComplete finish the unbind.
void Unbind(PNDIS_STATUS status, NDIS_HANDLE context, NDIS_HANDLE unbindContext) {
    TestBinding* binding = BindingOf(context);
    TestProtocol& protocol = *binding->protocol;
    protocol.Record("unbind", NDIS_STATUS_SUCCESS);
    if (protocol.unbinding == TestProtocol::Unbinding::WaitForTheClose) {
        *status = protocol.Close(binding);
        return;
    }
    binding->open = false;
    // Must be set before the close starts, since CloseComplete may run before NdisCloseAdapter
    // returns and decides by this field which way to finish.
    binding->unbindContext = unbindContext;
    NdisCloseAdapter(status, binding->handle);
    // After a pended close the binding belongs to CloseComplete and may already be gone, so it is
    // forgotten here only when the close ended at once.
    if (*status != NDIS_STATUS_PENDING) {
        protocol.Forget(binding);
    }
}

NDIS_STATUS PnPEvent(NDIS_HANDLE, PNET_PNP_EVENT event) {
    TestProtocol& protocol = *TestProtocol::Of(CurrentKernel());
    protocol.AddEvent(event->NetEvent);
    if (event->NetEvent == NetEventSetPower) {
        const auto state = *static_cast<NET_DEVICE_POWER_STATE*>(event->Buffer);
        // Going to D0 is always accepted; for a lower power state the test chooses the answer
        // through lowPowerAnswer.
        return state == NetDeviceStateD0 ? NDIS_STATUS_SUCCESS : protocol.lowPowerAnswer;
    }
    return NDIS_STATUS_SUCCESS;
}

}  // namespace

TestProtocol::TestProtocol(Kernel& kernel, std::u16string name)
    : kernel(kernel), name(std::move(name)) {
    // Entered in the map before Register can be called, because Bind looks the protocol up there
    // and uses the result without a null check.
    std::lock_guard lock(instancesMutex);
    instances[&kernel] = this;
}

TestProtocol::~TestProtocol() {
    // Deregistering comes before the map entry is erased, so handlers that run meanwhile still
    // find the protocol through Of. The mutex is not held yet, as Of takes it too.
    if (protocolHandle != nullptr) {
        Deregister();
    }
    std::lock_guard lock(instancesMutex);
    instances.erase(&kernel);
}

TestProtocol* TestProtocol::Of(Kernel* kernel) {
    std::lock_guard lock(instancesMutex);
    auto it = instances.find(kernel);
    return it == instances.end() ? nullptr : it->second;
}

// Fills in the handler table and registers under the given major version. On failure
// protocolHandle is null, which is how the destructor knows there is nothing to deregister.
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
    // The length has to match the version: 5 uses the NDIS 5.0 layout and any other value the 4.0
    // one.
    const UINT length = majorVersion == 5 ? sizeof(NDIS50_PROTOCOL_CHARACTERISTICS)
                                          : sizeof(NDIS40_PROTOCOL_CHARACTERISTICS);
    // Makes this kernel the current one for the call, which Bind depends on if NDIS binds adapters
    // during the registration.
    KernelScope scope(kernel);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRegisterProtocol(&status, &protocolHandle, &characteristics, length);
    if (status != NDIS_STATUS_SUCCESS) {
        protocolHandle = nullptr;
    }
    return status;
}

// Tries version 5 and then 4, and returns the first one accepted, or 0 when both are refused.
UCHAR TestProtocol::RegisterNewest() {
    for (UCHAR major : {UCHAR{5}, UCHAR{4}}) {
        if (Register(major) == NDIS_STATUS_SUCCESS) {
            return major;
        }
    }
    return 0;
}

void TestProtocol::Deregister() {
    KernelScope scope(kernel);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisDeregisterProtocol(&status, protocolHandle);
    protocolHandle = nullptr;
}

// Builds a binding with its own events and pools and puts it into the list before the adapter is
// opened. A null bindContext marks an open that did not come from NDIS. The list owns the binding;
// the pointer returned is good until Forget.
TestBinding* TestProtocol::NewBinding(const std::u16string& adapterName, NDIS_HANDLE bindContext) {
    auto binding = std::make_unique<TestBinding>();
    binding->protocol = this;
    binding->adapterName = adapterName;
    binding->bindContext = bindContext;
    KeInitializeEvent(&binding->openDone, NotificationEvent, 0);
    KeInitializeEvent(&binding->closeDone, NotificationEvent, 0);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    // Each of the 16 packets carries room for a PacketReserved, the part that ReservedOf reads.
    NdisAllocatePacketPool(&status, &binding->packetPool, 16, sizeof(PacketReserved));
    NdisAllocateBufferPool(&status, &binding->bufferPool, 16);
    std::lock_guard lock(mutex);
    return bindings.emplace_back(std::move(binding)).get();
}

// Takes the binding off the list and destroys it, so pointers to it are dead afterwards. A binding
// that is not in the list is ignored. The pools are freed after the mutex is released, so no NDIS
// call is made under it.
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

// Opens an adapter at the test's request and waits for the outcome. On failure the binding is
// forgotten and *result becomes null.
NDIS_STATUS TestProtocol::OpenByName(const std::u16string& adapterName, TestBinding** result) {
    TestBinding* binding = NewBinding(adapterName, nullptr);
    // The lengths count bytes and the name is not copied: 10 characters give 20, pointing into
    // adapterName.
    UNICODE_STRING nameString{static_cast<USHORT>(adapterName.size() * sizeof(WCHAR)),
                              static_cast<USHORT>(adapterName.size() * sizeof(WCHAR)),
                              const_cast<WCHAR*>(adapterName.data())};
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    NdisOpenAdapter(&status, &openError, &binding->handle, &binding->mediumIndex, media.data(),
                    static_cast<UINT>(media.size()), protocolHandle, binding, &nameString, 0,
                    nullptr);
    if (status == NDIS_STATUS_PENDING) {
        KeWaitForSingleObject(&binding->openDone, Executive, KernelMode, 0, nullptr);
        // A pended open that failed is reported as the general failure; the exact status is in the
        // "open" entry of the log.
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

// Closes the binding, waits if the close is pending and then forgets it, whatever the status, so
// the caller must not use the pointer again.
NDIS_STATUS TestProtocol::Close(TestBinding* binding) {
    // Reset before the close starts; afterwards it could wipe out a signal that had already come,
    // and the wait would not end.
    KeResetEvent(&binding->closeDone);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisCloseAdapter(&status, binding->handle);
    if (status == NDIS_STATUS_PENDING) {
        KeWaitForSingleObject(&binding->closeDone, Executive, KernelMode, 0, nullptr);
        status = binding->closeStatus;
    }
    Forget(binding);
    return status;
}

// Finds a binding by its exact name, skipping those still opening or already unbinding; null when
// there is none. The pointer stays good only while the binding is not forgotten.
TestBinding* TestProtocol::BindingFor(const std::u16string& adapterName) {
    std::lock_guard lock(mutex);
    for (const auto& binding : bindings) {
        if (binding->adapterName == adapterName && binding->open) {
            return binding.get();
        }
    }
    return nullptr;
}

TestBinding* TestProtocol::BindingForDevice(const std::string& deviceName) {
    // Widens the name one character at a time, which suits plain ASCII names: "eth0" becomes
    // "\Device\eth0".
    return BindingFor(u"\\Device\\" + std::u16string(deviceName.begin(), deviceName.end()));
}

std::size_t TestProtocol::OpenBindings() {
    std::lock_guard lock(mutex);
    return std::count_if(bindings.begin(), bindings.end(),
                         [](const auto& b) { return b->open.load(); });
}

// Sends a query or set request. The caller's TestRequest holds both the NDIS request and its
// buffer, so it must stay alive and in place until completed is set.
NDIS_STATUS TestProtocol::Issue(TestBinding* binding, TestRequest& request, NDIS_REQUEST_TYPE type,
                                NDIS_OID oid, std::vector<BYTE> buffer) {
    request.buffer = std::move(buffer);
    request.completed = false;
    request.pended = false;
    request.request = NDIS_REQUEST{};
    request.request.RequestType = type;
    // The query and set members of the union have the same layout for these fields, so filling in
    // the query side serves both types.
    request.request.DATA.QUERY_INFORMATION.Oid = oid;
    request.request.DATA.QUERY_INFORMATION.InformationBuffer = request.buffer.data();
    request.request.DATA.QUERY_INFORMATION.InformationBufferLength =
        static_cast<UINT>(request.buffer.size());
    {
        std::lock_guard lock(mutex);
        // Entered before the call, because a pended request may complete on another thread before
        // NdisRequest returns, and RequestDone finds it only here. The mutex is released for the
        // call, as RequestDone takes it too.
        inFlight[&request.request] = &request;
    }
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRequest(&status, binding->handle, &request.request);
    std::lock_guard lock(mutex);
    if (status == NDIS_STATUS_PENDING) {
        // The request may already be completed by now, so only pended is set and the results are
        // left to RequestDone.
        request.pended = true;
        return status;
    }
    // Answered at once: no completion handler runs.
    inFlight.erase(&request.request);
    ++counters.immediate;
    request.status = status;
    request.completed = true;
    return status;
}

// Finds the TestRequest by the address of its NDIS request and ignores an unknown one. The status
// is stored before completed, the flag that tells the test the result is there.
void TestProtocol::RequestDone(PNDIS_REQUEST ndisRequest, NDIS_STATUS status) {
    std::lock_guard lock(mutex);
    auto it = inFlight.find(ndisRequest);
    if (it == inFlight.end()) {
        return;
    }
    TestRequest* request = it->second;
    inFlight.erase(it);
    ++counters.pended;
    request->status = status;
    request->completed = true;
}

// Sends a copy of the frame. NDIS_STATUS_PENDING means SendComplete will run later; with any other
// status the send is over. A failure before NdisSend only returns its status and is neither logged
// nor counted.
NDIS_STATUS TestProtocol::Send(TestBinding* binding, const std::vector<BYTE>& frame) {
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    PNDIS_PACKET packet = nullptr;
    NdisAllocatePacket(&status, &packet, binding->packetPool);
    if (status != NDIS_STATUS_SUCCESS) {
        return status;
    }
    // The caller's vector may be gone before a pended send ends, so the packet gets its own copy,
    // which ReleasePacket deletes.
    auto* copy = new BYTE[frame.size()];
    std::memcpy(copy, frame.data(), frame.size());
    PNDIS_BUFFER buffer = nullptr;
    NdisAllocateBuffer(&status, &buffer, binding->bufferPool, copy,
                       static_cast<UINT>(frame.size()));
    if (status != NDIS_STATUS_SUCCESS) {
        delete[] copy;
        NdisFreePacket(packet);
        return status;
    }
    NdisChainBufferAtFront(packet, buffer);
    // Set before the send, since SendComplete may run and free the copy before NdisSend returns.
    ReservedOf(packet) = {binding, 0, copy};
    NdisSend(&status, binding->handle, packet);
    if (status != NDIS_STATUS_PENDING) {
        SendComplete(binding, packet, status);
    }
    return status;
}

void TestProtocol::SendDone(NDIS_STATUS status) {
    std::lock_guard lock(mutex);
    ++(status == NDIS_STATUS_SUCCESS ? counters.sendsCompleted : counters.sendsFailed);
}

// Notes the thread and IRQL of the call along with its status, so tests can check in what context
// a handler ran.
void TestProtocol::Record(const std::string& what, NDIS_STATUS status) {
    std::lock_guard lock(mutex);
    calls.push_back({what, status, std::this_thread::get_id(), KeGetCurrentIrql()});
}

std::vector<HandlerCall> TestProtocol::Calls() {
    std::lock_guard lock(mutex);
    return calls;
}

std::vector<HandlerCall> TestProtocol::CallsOf(const std::string& what) {
    std::lock_guard lock(mutex);
    std::vector<HandlerCall> result;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
                 [&](const HandlerCall& call) { return call.what == what; });
    return result;
}

void TestProtocol::AddReceived(std::vector<BYTE> frame, bool transferred) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(frame));
    // Counts only frames fetched with NdisTransferData, not those taken whole from the look-ahead.
    counters.transfers += transferred ? 1 : 0;
}

void TestProtocol::AddStatus(NDIS_STATUS status) {
    std::lock_guard lock(mutex);
    statuses.push_back(status);
}

void TestProtocol::AddEvent(NET_PNP_EVENT_CODE code) {
    std::lock_guard lock(mutex);
    events.push_back(code);
}

std::vector<std::vector<BYTE>> TestProtocol::Received() {
    std::lock_guard lock(mutex);
    return received;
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

std::vector<NET_PNP_EVENT_CODE> TestProtocol::Events() {
    std::lock_guard lock(mutex);
    return events;
}

std::vector<NDIS_STATUS> TestProtocol::Statuses() {
    std::lock_guard lock(mutex);
    return statuses;
}

TestCounters TestProtocol::Counters() {
    std::lock_guard lock(mutex);
    return counters;
}

// Makes a frame of 14 header bytes plus dataSize, all filled with one pattern, so the addresses
// are pattern bytes too. Byte i is seed + 7i modulo 256: seed 1 gives 1, 8, 15, and byte 37 is
// 260, stored as 4.
std::vector<BYTE> MakeFrame(std::size_t dataSize, BYTE seed) {
    std::vector<BYTE> frame(14 + dataSize);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(seed + i * 7);
    }
    return frame;
}

// Here size is the whole frame, header included, and must be at least 14. The destination takes
// bytes 0 to 5, the source 6 to 11 and the type 12 and 13, high byte first; the pattern starts at
// index 14 with seed + 98.
std::vector<BYTE> MakeFrame(std::size_t size, const std::array<BYTE, 6>& destination,
                            const std::array<BYTE, 6>& source, BYTE seed) {
    std::vector<BYTE> frame(size);
    std::copy(destination.begin(), destination.end(), frame.begin());
    std::copy(source.begin(), source.end(), frame.begin() + 6);
    frame[12] = 0x08;
    frame[13] = 0x00;
    for (std::size_t i = 14; i < size; ++i) {
        frame[i] = static_cast<BYTE>(seed + i * 7);
    }
    return frame;
}
