/*
 * Drives NDIS from the protocol side and records what comes back. The free functions at the top
 * are the handlers NDIS calls; each one that needs state gets its TestBinding as the context,
 * except Bind, which has none yet and finds the protocol through the current kernel. Open, close,
 * request, send and transfer can each finish at once or pend, and both ways lead to the same
 * bookkeeping. Handlers may run inside a call into NDIS, so the protocol's mutex guards the shared
 * lists and counters but is never held across such a call. Construct the object before Register,
 * because Bind relies on its entry in the instance map.
 */
#include "test_protocol.h"

#include <algorithm>
#include <cstring>

namespace {

// Guards the map from kernel to protocol. There is one entry per kernel, so a second protocol on
// the same kernel would take the place of the first.
std::mutex instancesMutex;
std::map<Kernel*, TestProtocol*> instances;

struct ReceiveReserved {
    TestBinding* binding;
};

TestBinding* BindingOf(NDIS_HANDLE context) {
    return static_cast<TestBinding*>(context);
}

void FreePacket(PNDIS_PACKET packet) {
    // The comma expression unchains first and then tests the result, so the loop ends when the
    // packet has no buffer left. Only descriptors are freed: the memory they describe is the
    // binding's receiveArea.
    for (PNDIS_BUFFER buffer = nullptr; NdisUnchainBufferAtFront(packet, &buffer), buffer;) {
        PVOID address = nullptr;
        UINT length = 0;
        NdisQueryBuffer(buffer, &address, &length);
        NdisFreeBuffer(buffer);
    }
    NdisFreePacket(packet);
}

void OpenComplete(NDIS_HANDLE context, NDIS_STATUS status, NDIS_STATUS openError) {
    TestBinding* binding = BindingOf(context);
    binding->open = status == NDIS_STATUS_SUCCESS;
    // Taken out before Forget, which destroys the binding when the open failed. The bind is
    // completed last, once the binding is either open or gone.
    NDIS_HANDLE bindContext = std::exchange(binding->bindContext, nullptr);
    if (!binding->open) {
        binding->protocol->Forget(binding);
    }
    NdisCompleteBindAdapter(bindContext, status, openError);
}

void CloseComplete(NDIS_HANDLE context, NDIS_STATUS status) {
    TestBinding* binding = BindingOf(context);
    // Copied first because Forget destroys the binding, while NDIS still needs this context to
    // complete the unbind.
    NDIS_HANDLE unbindContext = binding->unbindContext;
    binding->protocol->Forget(binding);
    NdisCompleteUnbindAdapter(unbindContext, status);
}

// Runs for every send NDIS accepted, called by NDIS after a pended one and by Send itself
// otherwise. The address has to be queried before the buffer descriptor is freed, since it is the
// only way back to the copy that Send allocated.
void SendComplete(NDIS_HANDLE context, PNDIS_PACKET packet, NDIS_STATUS status) {
    TestProtocol* protocol = BindingOf(context)->protocol;
    // The frame's copy was the buffer's memory.
    PNDIS_BUFFER buffer = nullptr;
    NdisUnchainBufferAtFront(packet, &buffer);
    PVOID address = nullptr;
    UINT length = 0;
    NdisQueryBuffer(buffer, &address, &length);
    NdisFreeBuffer(buffer);
    NdisFreePacket(packet);
    delete[] static_cast<BYTE*>(address);
    protocol->SendDone(status);
}

void TransferComplete(NDIS_HANDLE context, PNDIS_PACKET packet, NDIS_STATUS status, UINT bytes) {
    TestBinding* binding = BindingOf(context);
    // The header was put in the first 14 bytes by Receive and the transfer filled in the rest, so
    // 100 bytes transferred make a frame of 114. A failed transfer records nothing but still frees
    // its packet.
    if (status == NDIS_STATUS_SUCCESS) {
        binding->protocol->AddReceived(
            std::vector<BYTE>(binding->receiveArea, binding->receiveArea + 14 + bytes), true);
    }
    FreePacket(packet);
}

void ResetComplete(NDIS_HANDLE, NDIS_STATUS) {}

void RequestComplete(NDIS_HANDLE context, PNDIS_REQUEST request, NDIS_STATUS status) {
    BindingOf(context)->protocol->RequestDone(request, status);
}

NDIS_STATUS Receive(NDIS_HANDLE context, NDIS_HANDLE receiveContext, PVOID header, UINT headerSize,
                    PVOID lookahead, UINT lookaheadSize, UINT packetSize) {
    TestBinding* binding = BindingOf(context);
    const auto* head = static_cast<const BYTE*>(header);
    const auto* look = static_cast<const BYTE*>(lookahead);
    // receiveArea holds 1514 bytes, so a packet may have at most 1500 after its 14-byte Ethernet
    // header.
    if (headerSize != 14 || packetSize > sizeof(binding->receiveArea) - 14) {
        return NDIS_STATUS_NOT_ACCEPTED;
    }
    // The look-ahead holds the whole packet, so no transfer is needed. It may be longer than the
    // packet: with 128 bytes of look-ahead and a packet of 100, only 100 are copied.
    if (lookaheadSize >= packetSize) {
        std::vector<BYTE> frame(head, head + headerSize);
        frame.insert(frame.end(), look, look + packetSize);
        binding->protocol->AddReceived(std::move(frame), false);
        return NDIS_STATUS_SUCCESS;
    }
    // A short look-ahead: the rest of the frame comes with NdisTransferData.
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    PNDIS_PACKET packet = nullptr;
    NdisAllocatePacket(&status, &packet, binding->packetPool);
    if (status != NDIS_STATUS_SUCCESS) {
        return NDIS_STATUS_RESOURCES;
    }
    PNDIS_BUFFER buffer = nullptr;
    // The buffer describes receiveArea past the header. The transfer starts at offset 0 and asks
    // for packetSize bytes, so it fetches the look-ahead part again and the frame ends up in one
    // piece.
    NdisAllocateBuffer(&status, &buffer, binding->bufferPool, binding->receiveArea + 14,
                       packetSize);
    if (status != NDIS_STATUS_SUCCESS) {
        NdisFreePacket(packet);
        return NDIS_STATUS_RESOURCES;
    }
    NdisChainBufferAtFront(packet, buffer);
    std::memcpy(binding->receiveArea, head, 14);
    UINT transferred = 0;
    NdisTransferData(&status, binding->handle, receiveContext, 0, packetSize, packet, &transferred);
    // NDIS calls the completion handler only for a transfer that pended; otherwise it is called
    // here, so the packet is freed either way.
    if (status != NDIS_STATUS_PENDING) {
        TransferComplete(context, packet, status, transferred);
    }
    return NDIS_STATUS_SUCCESS;
}

void ReceiveComplete(NDIS_HANDLE) {}

void StatusIndication(NDIS_HANDLE context, NDIS_STATUS status, PVOID, UINT) {
    BindingOf(context)->protocol->AddStatus(status);
}

void StatusComplete(NDIS_HANDLE) {}

void Bind(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING deviceName, PVOID, PVOID) {
    TestProtocol* protocol = TestProtocol::Of(CurrentKernel());
    std::u16string name(deviceName->Buffer, deviceName->Length / sizeof(WCHAR));
    // The binding exists and holds bindContext before the open, because it is the context NDIS
    // hands to OpenComplete, which may run before NdisOpenAdapter returns. After PENDING it isn't
    // touched here again: a failed open may already have destroyed it.
    TestBinding* binding = protocol->NewBinding(name, bindContext);
    NDIS_MEDIUM media[] = {NdisMedium802_3};
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    NdisOpenAdapter(status, &openError, &binding->handle, &binding->mediumIndex, media, 1,
                    protocol->Handle(), binding, deviceName, 0, nullptr);
    if (*status == NDIS_STATUS_PENDING) {
        return;  // OpenComplete finishes the bind
    }
    binding->bindContext = nullptr;
    binding->open = *status == NDIS_STATUS_SUCCESS;
    if (!binding->open) {
        protocol->Forget(binding);
    }
}

void Unbind(PNDIS_STATUS status, NDIS_HANDLE context, NDIS_HANDLE unbindContext) {
    TestBinding* binding = BindingOf(context);
    // Cleared first so that BindingFor stops handing the binding out. The unbind context is stored
    // before the close for the sake of CloseComplete, which may run before NdisCloseAdapter
    // returns.
    binding->open = false;
    binding->unbindContext = unbindContext;
    NdisCloseAdapter(status, binding->handle);
    if (*status != NDIS_STATUS_PENDING) {
        binding->protocol->Forget(binding);
    }
}

NDIS_STATUS PnPEvent(NDIS_HANDLE, PNET_PNP_EVENT) {
    return NDIS_STATUS_SUCCESS;
}

}  // namespace

TestProtocol::TestProtocol(Kernel& kernel, std::u16string name)
    : kernel(kernel), name(std::move(name)) {
    std::lock_guard lock(instancesMutex);
    instances[&kernel] = this;
}

TestProtocol::~TestProtocol() {
    // Deregisters while the instance map still has the entry, and without holding instancesMutex,
    // which Of needs when a handler looks the protocol up.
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

UCHAR TestProtocol::Register() {
    NDIS_PROTOCOL_CHARACTERISTICS characteristics{};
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
    KernelScope scope(kernel);
    // The length has to match the version offered: the 4.0 structure is shorter than the 5.0 one.
    // When both are refused the handle stays null, so the destructor won't deregister.
    for (UCHAR major : {UCHAR{5}, UCHAR{4}}) {
        characteristics.MajorNdisVersion = major;
        const UINT length = major == 5 ? sizeof(NDIS50_PROTOCOL_CHARACTERISTICS)
                                       : sizeof(NDIS40_PROTOCOL_CHARACTERISTICS);
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisRegisterProtocol(&status, &protocolHandle, &characteristics, length);
        if (status == NDIS_STATUS_SUCCESS) {
            return major;
        }
        protocolHandle = nullptr;
    }
    return 0;
}

void TestProtocol::Deregister() {
    KernelScope scope(kernel);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisDeregisterProtocol(&status, protocolHandle);
    protocolHandle = nullptr;
}

TestBinding* TestProtocol::NewBinding(const std::u16string& adapterName, NDIS_HANDLE bindContext) {
    auto binding = std::make_unique<TestBinding>();
    binding->protocol = this;
    binding->adapterName = adapterName;
    binding->bindContext = bindContext;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    // Each pool has room for 16 descriptors, shared by the binding's sends and its short
    // look-ahead receives. When one runs out, Send returns the failure and Receive answers
    // NDIS_STATUS_RESOURCES.
    NdisAllocatePacketPool(&status, &binding->packetPool, 16, sizeof(ReceiveReserved));
    NdisAllocateBufferPool(&status, &binding->bufferPool, 16);
    std::lock_guard lock(mutex);
    return bindings.emplace_back(std::move(binding)).get();
}

void TestProtocol::Forget(TestBinding* binding) {
    // Takes ownership out of the list under the lock and frees the pools after releasing it. A
    // binding that isn't listed is ignored; for one that is, the pointer is dead after this call.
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

TestBinding* TestProtocol::BindingFor(const std::string& deviceName) {
    // Widens the name character by character, which suits ASCII names: "AXCE1" becomes
    // "\Device\AXCE1". Bindings still opening or already closing are skipped, and the result is
    // good only until the binding is forgotten.
    const std::u16string wanted =
        u"\\Device\\" + std::u16string(deviceName.begin(), deviceName.end());
    std::lock_guard lock(mutex);
    for (const auto& binding : bindings) {
        if (binding->open && binding->adapterName == wanted) {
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

NDIS_STATUS TestProtocol::Issue(TestBinding* binding, TestRequest& request, NDIS_REQUEST_TYPE type,
                                NDIS_OID oid, std::vector<BYTE> buffer) {
    request.buffer = std::move(buffer);
    request.completed = false;
    request.pended = false;
    request.request = NDIS_REQUEST{};
    request.request.RequestType = type;
    // Sets go through the query member too; in NDIS_REQUEST both members begin with the same OID,
    // buffer and length.
    request.request.DATA.QUERY_INFORMATION.Oid = oid;
    request.request.DATA.QUERY_INFORMATION.InformationBuffer = request.buffer.data();
    request.request.DATA.QUERY_INFORMATION.InformationBufferLength =
        static_cast<UINT>(request.buffer.size());
    {
        // Listed before the call because a pended request may complete before NdisRequest returns,
        // and RequestDone must find it. The lock is released first, since RequestDone takes it as
        // well.
        std::lock_guard lock(mutex);
        inFlight[&request.request] = &request;
    }
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRequest(&status, binding->handle, &request.request);
    std::lock_guard lock(mutex);
    if (status == NDIS_STATUS_PENDING) {
        request.pended = true;
        return status;
    }
    // Answered at once: no completion handler runs.
    inFlight.erase(&request.request);
    ++counters.immediate;
    // The status is stored before completed, here and in RequestDone, so a test that waits for
    // completed then reads the final status.
    request.status = status;
    request.completed = true;
    return status;
}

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

NDIS_STATUS TestProtocol::Send(TestBinding* binding, const std::vector<BYTE>& frame) {
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    PNDIS_PACKET packet = nullptr;
    NdisAllocatePacket(&status, &packet, binding->packetPool);
    if (status != NDIS_STATUS_SUCCESS) {
        return status;
    }
    // NDIS may keep the packet after Send returns, so it gets its own copy of the frame, owned by
    // the packet until SendComplete deletes it. A send that fails for want of a packet or buffer
    // never reaches SendDone and isn't counted.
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

void TestProtocol::AddReceived(std::vector<BYTE> frame, bool transferred) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(frame));
    counters.transfers += transferred ? 1 : 0;
}

void TestProtocol::AddStatus(NDIS_STATUS status) {
    std::lock_guard lock(mutex);
    statuses.push_back(status);
}

std::vector<std::vector<BYTE>> TestProtocol::Received() {
    std::lock_guard lock(mutex);
    return received;
}

std::vector<NDIS_STATUS> TestProtocol::Statuses() {
    std::lock_guard lock(mutex);
    return statuses;
}

TestCounters TestProtocol::Counters() {
    std::lock_guard lock(mutex);
    return counters;
}

std::vector<BYTE> MakeFrame(std::size_t size, const std::array<BYTE, 6>& destination,
                            const std::array<BYTE, 6>& source, BYTE seed) {
    // The size must be at least 14, as the header is written regardless. The payload depends on
    // both seed and position, modulo 256, which makes shifted or mixed-up data show: with seed 1,
    // byte 14 is 1 + 98 = 99 and byte 15 is 106.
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
