/*
 * Simulates a network adapter whose completions and indications run on one worker thread. The
 * calls that can pend go through Answered, which returns a result at once, queues the completion
 * for the worker, or parks it in a list until ReleaseHeld. Receive and Status queue an indication
 * and wait until the worker is idle. One mutex guards the queue and the recorded data, and the
 * worker drops it while running a work item, so that item may call back into the adapter.
 * Initialize has to supply the port before anything is completed or indicated.
 */
#include "ndis_fake_miniport.h"

#include <algorithm>
#include <cstring>

// The thread starts inside the initializer list, so worker must stay the last member declared: Run
// uses the mutex, queue and flags immediately.
FakeMiniport::FakeMiniport(std::u16string name, NDIS_MEDIUM medium)
    : name(std::move(name)), medium(medium), worker([this] { Run(); }) {}

FakeMiniport::~FakeMiniport() {
    {
        std::lock_guard lock(mutex);
        // Run returns only once the queue is empty, so work already posted still runs before the
        // join. Held completions are dropped without running.
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void FakeMiniport::Initialize(std::shared_ptr<MiniportPort> given) {
    std::lock_guard lock(mutex);
    port = std::move(given);
}

void FakeMiniport::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        if (queue.empty()) {
            return;
        }
        std::function<void()> work = std::move(queue.front());
        queue.pop_front();
        // Set under the same lock as the pop, otherwise Drain could see an empty queue while this
        // item is still about to run.
        working = true;
        // The mutex is not recursive, and work items take it themselves through Post or Handle.
        lock.unlock();
        work();
        lock.lock();
        working = false;
        idle.notify_all();
    }
}

void FakeMiniport::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    }
    wake.notify_all();
}

// Must not be reached from a queued work item: working stays true until that item returns, so the
// wait would never end.
void FakeMiniport::Drain() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return queue.empty() && !working; });
}

// The status is returned only for Immediate, and complete is then discarded unrun. For Pend and
// Hold the closure delivers its own status later.
NDIS_STATUS FakeMiniport::Answered(Answer answer, NDIS_STATUS status,
                                   std::function<void()> complete) {
    switch (answer) {
        case Answer::Immediate:
            return status;
        case Answer::Pend:
            Post(std::move(complete));
            break;
        case Answer::Hold: {
            std::lock_guard lock(mutex);
            held.push_back(std::move(complete));
            break;
        }
    }
    return NDIS_STATUS_PENDING;
}

void FakeMiniport::ReleaseHeld() {
    std::vector<std::function<void()>> taken;
    {
        std::lock_guard lock(mutex);
        // Taken out in one step because Post locks the mutex again. An answer held while these
        // completions run lands in the emptied list and waits for the next release.
        taken.swap(held);
    }
    for (auto& complete : taken) {
        Post(std::move(complete));
    }
    Drain();
}

std::size_t FakeMiniport::HeldCount() {
    std::lock_guard lock(mutex);
    return held.size();
}

NDIS_STATUS FakeMiniport::Open(MiniportOpen open) {
    return Answered(openAnswer, NDIS_STATUS_SUCCESS,
                    [this, open] { port->CompleteOpen(open, NDIS_STATUS_SUCCESS); });
}

NDIS_STATUS FakeMiniport::Close(MiniportOpen open) {
    return Answered(closeAnswer, NDIS_STATUS_SUCCESS,
                    [this, open] { port->CompleteClose(open, NDIS_STATUS_SUCCESS); });
}

NDIS_STATUS FakeMiniport::Handle(PNDIS_REQUEST request) {
    auto& info = request->DATA.QUERY_INFORMATION;
    std::lock_guard lock(mutex);
    switch (request->RequestType) {
        case NdisRequestQueryInformation:
        case NdisRequestQueryStatistics: {
            auto it = oidValues.find(info.Oid);
            if (it == oidValues.end()) {
                return NDIS_STATUS_NOT_SUPPORTED;
            }
            const auto size = static_cast<UINT>(it->second.size());
            // A 6-byte value asked for with a 4-byte buffer copies nothing and reports BytesNeeded
            // as 6.
            if (info.InformationBufferLength < size) {
                info.BytesNeeded = size;
                return NDIS_STATUS_BUFFER_TOO_SHORT;
            }
            std::memcpy(info.InformationBuffer, it->second.data(), size);
            info.BytesWritten = size;
            return NDIS_STATUS_SUCCESS;
        }
        case NdisRequestSetInformation: {
            auto& set = request->DATA.SET_INFORMATION;
            const auto* bytes = static_cast<const BYTE*>(set.InformationBuffer);
            // Sets write the table that queries read, so an OID that was unsupported becomes
            // readable once it has been set.
            oidValues[set.Oid].assign(bytes, bytes + set.InformationBufferLength);
            setOids.push_back(set.Oid);
            set.BytesRead = set.InformationBufferLength;
            return NDIS_STATUS_SUCCESS;
        }
        default:
            return NDIS_STATUS_NOT_SUPPORTED;
    }
}

NDIS_STATUS FakeMiniport::Request(MiniportOpen open, PNDIS_REQUEST request) {
    if (requestAnswer == Answer::Immediate) {
        return Handle(request);
    }
    // A pended request is answered when it completes, as an adapter answers from its DPC.
    return Answered(requestAnswer, NDIS_STATUS_SUCCESS, [this, open, request] {
        // Handle finishes and releases the mutex before CompleteRequest is entered, so the
        // protocol may issue another request from its handler.
        port->CompleteRequest(open, request, Handle(request));
    });
}

NDIS_STATUS FakeMiniport::Send(MiniportOpen open, PNDIS_PACKET packet) {
    std::vector<BYTE> frame(2048);
    frame.resize(std::min<std::size_t>(CopyFromPacket(packet, frame.data(), 2048), 2048));
    {
        std::lock_guard lock(mutex);
        // Recorded before the answer is chosen, so SentFrames also shows sends that are still
        // pended or held.
        sent.push_back(std::move(frame));
    }
    return Answered(sendAnswer, NDIS_STATUS_SUCCESS, [this, open, packet] {
        port->CompleteSend(open, packet, NDIS_STATUS_SUCCESS);
    });
}

NDIS_STATUS FakeMiniport::TransferData(MiniportOpen open, NDIS_HANDLE receiveContext,
                                       UINT byteOffset, UINT bytesToTransfer, PNDIS_PACKET packet,
                                       PUINT bytesTransferred) {
    const auto* frame = static_cast<const std::vector<BYTE>*>(receiveContext);
    const UINT dataSize = static_cast<UINT>(frame->size() - 14);
    // For a 100-byte frame dataSize is 86: offset 80 with 20 bytes wanted gives 6, and offset 86
    // gives 0. Testing the offset first keeps the unsigned subtraction from wrapping.
    const UINT count =
        byteOffset >= dataSize ? 0 : std::min(bytesToTransfer, dataSize - byteOffset);
    auto copy = [frame, packet, byteOffset, count] {
        return CopyToPacket(packet, 0, frame->data() + 14 + byteOffset, count);
    };
    if (transferAnswer == Answer::Immediate) {
        *bytesTransferred = copy();
        return NDIS_STATUS_SUCCESS;
    }
    return Answered(transferAnswer, NDIS_STATUS_SUCCESS, [this, open, packet, copy] {
        const UINT copied = copy();
        port->CompleteTransferData(open, packet, NDIS_STATUS_SUCCESS, copied);
    });
}

void FakeMiniport::Halt() {
    halted = true;
    std::lock_guard lock(mutex);
    // Held completions are discarded, not run; those already queued still reach the port.
    held.clear();
}

void FakeMiniport::Receive(const std::vector<BYTE>& bytes) {
    const std::vector<BYTE>* frame = nullptr;
    {
        std::lock_guard lock(mutex);
        // Adding at the end of a deque leaves references to its elements valid, so this pointer
        // survives later calls.
        frame = &frames.emplace_back(bytes);
    }
    Post([this, frame] {
        const UINT dataSize = static_cast<UINT>(frame->size() - 14);
        // The frame's address doubles as the receive context that TransferData casts back. With
        // 2000 data bytes and a lookaheadSize of 1500, the protocol sees 1500 and must transfer to
        // get the rest.
        port->IndicateReceive(const_cast<std::vector<BYTE>*>(frame), frame->data(), 14,
                              frame->data() + 14, std::min(dataSize, lookaheadSize), dataSize);
    });
    Drain();
}

void FakeMiniport::Status(NDIS_STATUS status) {
    Post([this, status] { port->IndicateStatus(status, nullptr, 0); });
    Drain();
}

std::vector<std::vector<BYTE>> FakeMiniport::SentFrames() {
    std::lock_guard lock(mutex);
    return sent;
}

std::vector<NDIS_OID> FakeMiniport::SetOids() {
    std::lock_guard lock(mutex);
    return setOids;
}

std::shared_ptr<MiniportPort> FakeMiniport::Port() {
    std::lock_guard lock(mutex);
    return port;
}
