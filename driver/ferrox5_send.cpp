// Sending: a write or IOCTL_SEND_FRAME hands one whole frame to the adapter of the handle's
// binding in a packet descriptor from the binding's pool; the send-complete handler completes
// the request and counts the send.
#include "driver/ferrox5.h"

namespace ferrox5 {
namespace {

// Carries a frame from request to completion, with the request kept in the packet's reserved area.
// DispatchWrite chains the caller's own MDL, while SendFrameControl allocates a descriptor over
// the system buffer, and ownBuffers tells ReleasePacket whether there are descriptors to free.
// Both mark the request pending before Send, since SendCompleteHandler may complete it before Send
// returns. The count is made by looking the binding up again by id, so a send is counted only if
// that lookup still finds a live binding.
void CountSent(DRIVER_GLOBALS& globals, ULONG64 bindingId) {
    if (ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, bindingId)) {
        InterlockedIncrement(&binding->transmitOk);
        DereferenceBinding(binding);
    }
}

// Hands the packet to NDIS; an answer given at once goes to the send-complete handler.
void Send(ADAPTER_BINDING* binding, PNDIS_PACKET packet) {
    packet->Private.ValidCounts = FALSE;
    packet->Private.Flags = 0;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisSend(&status, binding->bindingHandle, packet);
    // After a pending answer the packet belongs to NDIS and may already be completed, so it is not
    // touched again here.
    if (status != NDIS_STATUS_PENDING) {
        SendCompleteHandler(binding, packet, status);
    }
}

}  // namespace

// Failures found before the request is marked pending return their own status. Once it is marked,
// the function must return STATUS_PENDING whatever the send's outcome.
NTSTATUS DispatchWrite(PDEVICE_OBJECT /*deviceObject*/, PIRP irp) {
    DRIVER_GLOBALS& globals = Globals();
    if (ProtocolHandle(globals) == nullptr) {
        return CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
    }
    ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(FileOf(irp)));
    if (binding == nullptr) {
        return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
    // An empty write has nothing to chain, so it succeeds and is counted without reaching the
    // adapter.
    if (IoGetCurrentIrpStackLocation(irp)->Parameters.Write.Length == 0 ||
        irp->MdlAddress == nullptr) {
        InterlockedIncrement(&binding->transmitOk);
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_SUCCESS, 0);
    }
    PNDIS_PACKET packet = nullptr;
    NDIS_STATUS status;
    NdisAllocatePacket(&status, &packet, binding->packetPool);
    if (status != NDIS_STATUS_SUCCESS) {
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_NO_MEMORY, 0);
    }
    IoMarkIrpPending(irp);
    PACKET_RESERVED* reserved = ReservedOf(packet);
    reserved->marker = PacketMarker;
    // The MDLs belong to the request, so ReleasePacket must detach them without freeing them.
    reserved->ownBuffers = FALSE;
    reserved->request = irp;
    // The caller's locked pages go out as they are: the MDLs serve as buffer descriptors.
    NdisChainBufferAtFront(packet, irp->MdlAddress);
    Send(binding, packet);
    DereferenceBinding(binding);
    return STATUS_PENDING;
}

// Marks the request pending early, so apart from a missing binding every outcome is reported
// through CompleteIrp and the return value is STATUS_PENDING.
NTSTATUS SendFrameControl(DRIVER_GLOBALS& globals, PIRP irp) {
    ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(FileOf(irp)));
    if (binding == nullptr) {
        return CompleteIrp(irp, STATUS_INVALID_HANDLE, 0);
    }
    IoMarkIrpPending(irp);
    const ULONG length =
        IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.InputBufferLength;
    PVOID frame = irp->AssociatedIrp.SystemBuffer;
    if (ProtocolHandle(globals) == nullptr) {
        CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
    } else if (length == 0) {
        InterlockedIncrement(&binding->transmitOk);
        CompleteIrp(irp, STATUS_SUCCESS, 0);
    } else if (frame == nullptr) {
        CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
    } else {
        PNDIS_PACKET packet = nullptr;
        PNDIS_BUFFER buffer = nullptr;
        NDIS_STATUS status;
        NdisAllocatePacket(&status, &packet, binding->packetPool);
        if (status != NDIS_STATUS_SUCCESS) {
            InterlockedIncrement(&binding->transmitNoDescriptor);
            CompleteIrp(irp, STATUS_NO_MEMORY, 0);
        } else {
            PACKET_RESERVED* reserved = ReservedOf(packet);
            reserved->marker = PacketMarker;
            reserved->ownBuffers = TRUE;
            reserved->request = irp;
            NdisAllocateBuffer(&status, &buffer, binding->bufferPool, frame, length);
            if (status != NDIS_STATUS_SUCCESS) {
                InterlockedIncrement(&binding->transmitNoDescriptor);
                // No buffer is chained yet, so this frees just the packet. It has to come with the
                // marker already set, or ReleasePacket would do nothing.
                ReleasePacket(packet);
                CompleteIrp(irp, STATUS_NO_MEMORY, 0);
            } else {
                NdisChainBufferAtFront(packet, buffer);
                Send(binding, packet);
            }
        }
    }
    DereferenceBinding(binding);
    return STATUS_PENDING;
}

void SendCompleteHandler(NDIS_HANDLE protocolBindingContext, PNDIS_PACKET packet,
                         NDIS_STATUS status) {
    auto* binding = static_cast<ADAPTER_BINDING*>(protocolBindingContext);
    if (binding == nullptr || packet == nullptr || ReservedOf(packet)->marker != PacketMarker) {
        return;
    }
    // The request is read out first because ReleasePacket gives the reserved area back. Counting
    // precedes CompleteIrp because the file is reached through the request, which must not be used
    // once completed.
    PIRP irp = ReservedOf(packet)->request;
    ReleasePacket(packet);
    if (status == NDIS_STATUS_SUCCESS) {
        CountSent(*binding->globals, FileBindingId(FileOf(irp)));
    }
    CompleteIrp(irp, status, 0);
}

// Accepts a packet in any state of preparation once its marker is set, and clears the marker so
// that the completion handlers no longer take the packet for one in use.
void ReleasePacket(PNDIS_PACKET packet) {
    PACKET_RESERVED* reserved = ReservedOf(packet);
    if (reserved->marker != PacketMarker) {
        return;
    }
    if (reserved->ownBuffers) {
        NdisQueryPacket(packet, nullptr, nullptr, nullptr, nullptr);
        for (;;) {
            PNDIS_BUFFER buffer = nullptr;
            NdisUnchainBufferAtFront(packet, &buffer);
            if (buffer == nullptr) {
                break;
            }
            NdisFreeBuffer(buffer);
        }
    }
    reserved->marker = 0;
    // For a write this is what takes the caller's MDLs off the packet, so that the pool gets it
    // back without pointers to them.
    packet->Private.Head = nullptr;
    packet->Private.Tail = nullptr;
    packet->Private.ValidCounts = FALSE;
    NdisFreePacket(packet);
}

}  // namespace ferrox5
