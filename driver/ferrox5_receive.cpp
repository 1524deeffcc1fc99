// Receiving: the receive handler offers each frame to the binding's instances, oldest first,
// and the first that accepts it gets it in its oldest queued read, behind a capture header.
// Frames that lie wholly in the look-ahead are copied here; the first short look-ahead switches
// the instance to NdisTransferData for good. Nothing is allocated on this path: descriptors come
// from the binding's pools.
#include <cstring>

#include "ddk/ke_interlocked.h"
#include "ddk/ke_time.h"
#include "driver/ferrox5.h"

namespace ferrox5 {
namespace {

// Moves each frame NDIS indicates into one queued read. ReceiveHandler picks the instance and its
// read under the binding's open lock, with the instance's read lock nested inside, then fills the
// buffer with both locks dropped and only a reference held. The packet's reserved area carries the
// request, buffer and counts to TransferDataCompleteHandler, which ends the read whether the bytes
// were copied here or NDIS delivers them later. When mapping or a descriptor fails before that
// point, the read goes to RequeueRead instead of being completed.
constexpr ULONG kNoLimit = 0xFFFFFFFF;

// The snap length the instance gives the frame; 0 rejects it. Called under the open lock.
ULONG Accept(const OPEN_INSTANCE* instance, const UCHAR* header, UINT headerSize,
             const UCHAR* lookahead, UINT lookaheadSize, UINT frameLength) {
    if (!instance->active || instance->packetFilter == 0) {
        return 0;
    }
    // The sum is widened to 64 bits so that a large offset cannot wrap: offset 0xFFFFFFFF with
    // length 6 gives 0x100000005, not 5, and fails the bound before memcmp reads anything.
    const EXCLUDE_PATTERN& pattern = instance->excludePattern;
    // A pattern that ends exactly at the end of the header is not compared.
    if (pattern.length > 0 && ULONGLONG{pattern.offset} + pattern.length < headerSize &&
        std::memcmp(header + pattern.offset, pattern.bytes, pattern.length) == 0) {
        return 0;
    }
    // The exclude pattern has already had its say, so the program cannot bring back a frame the
    // pattern rejected. The program's result is the snap length itself, and a result of 0 rejects.
    if (HasFilter(instance->filter)) {
        return FilterRun(instance->filter, header, headerSize, lookahead, lookaheadSize,
                         frameLength);
    }
    return kNoLimit;
}

void PutHeaderField(UCHAR* buffer, size_t offset, const void* value, size_t size) {
    std::memcpy(buffer + offset, value, size);
}

}  // namespace

// Returns NDIS_STATUS_NOT_ACCEPTED when no instance wants the frame and NDIS_STATUS_RESOURCES when
// the winner lacks a read, a mapping or a descriptor. The choice of winner is final: if it has no
// read queued, younger instances are not tried.
NDIS_STATUS ReceiveHandler(NDIS_HANDLE protocolBindingContext, NDIS_HANDLE macReceiveContext,
                           PVOID headerBuffer, UINT headerBufferSize, PVOID lookAheadBuffer,
                           UINT lookaheadBufferSize, UINT packetSize) {
    auto* binding = static_cast<ADAPTER_BINDING*>(protocolBindingContext);
    if (binding == nullptr || packetSize > 65535) {
        return NDIS_STATUS_SUCCESS;
    }
    const auto* header = static_cast<const UCHAR*>(headerBuffer);
    const auto* lookahead = static_cast<const UCHAR*>(lookAheadBuffer);
    const UINT headerSize = headerBufferSize;
    // The look-ahead buffer may be larger than the packet. With 60 bytes of buffer and a 46-byte
    // packet only 46 count, so a filter program is not given bytes beyond the frame.
    const UINT lookaheadSize = lookaheadBufferSize > packetSize ? packetSize : lookaheadBufferSize;
    const UINT frameLength = headerSize + packetSize;

    NdisDprAcquireSpinLock(&binding->openLock);
    OPEN_INSTANCE* winner = nullptr;
    ULONG snap = 0;
    for (PLIST_ENTRY entry = binding->openInstances.Flink; entry != &binding->openInstances;
         entry = entry->Flink) {
        auto* instance = CONTAINING_RECORD(entry, OPEN_INSTANCE, links);
        snap = Accept(instance, header, headerSize, lookahead, lookaheadSize, frameLength);
        if (snap > 0) {
            winner = instance;
            break;
        }
    }
    if (winner == nullptr) {
        NdisDprReleaseSpinLock(&binding->openLock);
        return NDIS_STATUS_NOT_ACCEPTED;
    }

    // Counted before a read is looked for, so frames that find none use up a number too. If the
    // fifth accepted frame has no read, its neighbours carry sequence numbers 4 and 6 and the
    // reader can see the gap.
    ExInterlockedAddLargeStatistic(&winner->acceptedCount, 1);
    PIRP irp = nullptr;
    // Taken inside the open lock. Code that needs both must keep this order, or two processors
    // could each wait for the other.
    NdisDprAcquireSpinLock(&winner->readLock);
    if (!IsListEmpty(&winner->readQueue)) {
        irp = CONTAINING_RECORD(RemoveHeadList(&winner->readQueue), IRP, Tail.Overlay.ListEntry);
        IoSetCancelRoutine(irp, nullptr);
    }
    NdisDprReleaseSpinLock(&winner->readLock);
    if (irp == nullptr) {
        NdisDprReleaseSpinLock(&binding->openLock);
        InterlockedIncrement(&binding->receiveNoRead);
        return NDIS_STATUS_RESOURCES;
    }
    // Read while the open lock is still held: afterwards another indication could raise the count
    // and this frame would get the wrong number.
    const ULONGLONG sequence = __atomic_load_n(&winner->acceptedCount.QuadPart, __ATOMIC_RELAXED);
    const BOOLEAN counterStamps = winner->performanceCounterStamps;
    // Past the open lock the instance may close; our reference keeps its memory.
    ReferenceInstance(winner);
    NdisDprReleaseSpinLock(&binding->openLock);

    NDIS_STATUS result = NDIS_STATUS_SUCCESS;
    PMDL mdl = irp->MdlAddress;
    auto* buffer = static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority));
    // Allocated in the condition of the chain below, after the mapping has succeeded, so a failed
    // mapping leaves no packet to free.
    PNDIS_PACKET packet = nullptr;
    PNDIS_BUFFER data = nullptr;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    if (buffer == nullptr) {
        InterlockedIncrement(&binding->receiveNoRead);
        RequeueRead(winner, irp);
        result = NDIS_STATUS_RESOURCES;
    } else if (NdisAllocatePacket(&status, &packet, binding->packetPool),
               status != NDIS_STATUS_SUCCESS) {
        InterlockedIncrement(&binding->receiveNoDescriptor);
        RequeueRead(winner, irp);
        result = NDIS_STATUS_RESOURCES;
    } else {
        // The caller's capacity, but never beyond the buffer it really gave us.
        ULONG capacity;
        std::memcpy(&capacity, buffer + offsetof(CaptureHeader, capacity), sizeof(capacity));
        // The subtraction is unsigned, so a read shorter than CAPTURE_HEADER_SIZE must not get
        // into the queue.
        const ULONG room = MmGetMdlByteCount(mdl) - CAPTURE_HEADER_SIZE;
        capacity = capacity < room ? capacity : room;

        PACKET_RESERVED* reserved = ReservedOf(packet);
        // ReleasePacket ignores a packet without the marker and frees buffer descriptors only with
        // ownBuffers set, so both are in place before the next allocation can fail.
        reserved->marker = PacketMarker;
        reserved->ownBuffers = TRUE;
        reserved->request = irp;
        reserved->instance = winner;
        reserved->captureBuffer = buffer;
        reserved->capacity = capacity;

        PutHeaderField(buffer, offsetof(CaptureHeader, frameLength), &frameLength,
                       sizeof(frameLength));
        // With a 14-byte header, a 100-byte packet, capacity 200 and snap 60, captured is 14 and
        // toTransfer goes from 186 to 100 to 46, 60 bytes in all. As captured exceeds neither
        // capacity nor snap, the subtractions below cannot wrap.
        ULONG captured = headerSize < capacity ? headerSize : capacity;
        captured = captured < snap ? captured : snap;
        std::memcpy(buffer + CAPTURE_HEADER_SIZE, header, captured);
        ULONG toTransfer = capacity - captured;
        toTransfer = toTransfer < packetSize ? toTransfer : packetSize;
        toTransfer = toTransfer < snap - captured ? toTransfer : snap - captured;
        reserved->captured = captured;

        NdisAllocateBuffer(&status, &data, binding->bufferPool,
                           buffer + CAPTURE_HEADER_SIZE + captured, toTransfer);
        if (status != NDIS_STATUS_SUCCESS) {
            InterlockedIncrement(&binding->receiveNoDescriptor);
            RequeueRead(winner, irp);
            ReleasePacket(packet);
            result = NDIS_STATUS_RESOURCES;
        } else {
            NdisChainBufferAtFront(packet, data);
            packet->Private.ValidCounts = FALSE;
            LARGE_INTEGER stamp;
            if (counterStamps) {
                stamp = KeQueryPerformanceCounter(nullptr);
            } else {
                NdisGetCurrentSystemTime(&stamp);
            }
            PutHeaderField(buffer, offsetof(CaptureHeader, sequenceNumber), &sequence,
                           sizeof(sequence));
            PutHeaderField(buffer, offsetof(CaptureHeader, timeStamp), &stamp.QuadPart,
                           sizeof(stamp.QuadPart));
            // Provisional: only the header bytes are in place so far. The completion handler
            // overwrites it with the total, or with 0 on failure.
            PutHeaderField(buffer, offsetof(CaptureHeader, capturedLength), &captured,
                           sizeof(captured));
            reserved->transferStatus = NDIS_STATUS_PENDING;
            reserved->bytesTransferred = 0;

            // The store comes before the test below, so a frame with a short look-ahead cannot
            // reach the memcpy, which would read past the look-ahead.
            if (lookaheadSize < packetSize) {
                __atomic_store_n(&winner->transferDataMode, BOOLEAN{TRUE}, __ATOMIC_RELAXED);
            }
            UINT transferred = 0;
            if (__atomic_load_n(&winner->transferDataMode, __ATOMIC_RELAXED)) {
                // Offset 0 is the first byte after the header. That holds even when the header was
                // cut short, because capacity or snap is then used up and toTransfer is 0.
                NdisTransferData(&status, binding->bindingHandle, macReceiveContext, 0, toTransfer,
                                 packet, &transferred);
            } else {
                std::memcpy(buffer + CAPTURE_HEADER_SIZE + captured, lookahead, toTransfer);
                status = NDIS_STATUS_SUCCESS;
                transferred = toTransfer;
            }
            // A pended transfer is completed by NDIS calling the handler itself. Calling it here
            // as well would complete the request twice.
            if (status != NDIS_STATUS_PENDING) {
                TransferDataCompleteHandler(binding, packet, status, transferred);
            }
        }
    }
    DereferenceInstance(winner);
    return result;
}

// Ends the read for both the copied and the transferred frame. The header fields are written
// before CompleteIrp, because after it the buffer is the caller's again, and the packet is
// released only once its reserved fields are no longer needed.
void TransferDataCompleteHandler(NDIS_HANDLE protocolBindingContext, PNDIS_PACKET packet,
                                 NDIS_STATUS status, UINT bytesTransferred) {
    auto* binding = static_cast<ADAPTER_BINDING*>(protocolBindingContext);
    if (binding == nullptr || packet == nullptr || ReservedOf(packet)->marker != PacketMarker) {
        return;
    }
    PACKET_RESERVED* reserved = ReservedOf(packet);
    PIRP irp = reserved->request;
    UCHAR* buffer = reserved->captureBuffer;
    reserved->transferStatus = status;
    reserved->bytesTransferred = bytesTransferred;
    PutHeaderField(buffer, offsetof(CaptureHeader, status), &status, sizeof(status));
    ULONG captured = 0;
    ULONG_PTR information = 0;
    if (status == NDIS_STATUS_SUCCESS) {
        // With capacity 60, 14 header bytes captured and 46 transferred, room is 46 and the total
        // is 60. On failure both lengths stay 0 and the header's status tells why.
        const ULONG room = reserved->capacity - reserved->captured;
        captured = reserved->captured + (bytesTransferred < room ? bytesTransferred : room);
        information = captured + CAPTURE_HEADER_SIZE;
    }
    PutHeaderField(buffer, offsetof(CaptureHeader, capturedLength), &captured, sizeof(captured));
    CompleteIrp(irp, status, information, IO_NETWORK_INCREMENT);
    ReleasePacket(packet);
    InterlockedIncrement(&binding->receiveDelivered);
}

}  // namespace ferrox5
