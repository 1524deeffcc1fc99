// Packet and buffer descriptors and their pools. An NDIS buffer is an MDL, as on Windows NT, so
// a driver may chain the MDLs of a direct-I/O request to a packet as they are. Pools hand out a
// fixed number of descriptors and refuse with NDIS_STATUS_RESOURCES when all are taken; nothing
// is allocated after the pool is made.
#pragma once

#include "ddk/io_mdl.h"
#include "ddk/ndis_types.h"

using NDIS_BUFFER = MDL;
using PNDIS_BUFFER = NDIS_BUFFER*;

struct NDIS_PACKET;
using PNDIS_PACKET = NDIS_PACKET*;

struct NDIS_PACKET_PRIVATE {
    UINT PhysicalCount;  // pages the chain spans; valid with ValidCounts
    UINT TotalLength;    // bytes in the chain; valid with ValidCounts
    PNDIS_BUFFER Head;
    PNDIS_BUFFER Tail;
    NDIS_HANDLE Pool;
    UINT Count;  // buffers in the chain; valid with ValidCounts
    ULONG Flags;
    BOOLEAN ValidCounts;
    UCHAR NdisPacketFlags;
    USHORT NdisPacketOobOffset;
};

// Each descriptor is allocated with exactly the protocol-reserved length its pool was made
// with, so a driver that writes past its reserved area is caught by the address sanitizer.
struct NDIS_PACKET {
    NDIS_PACKET_PRIVATE Private;
    UCHAR MiniportReserved[2 * sizeof(PVOID)];
    UCHAR WrapperReserved[2 * sizeof(PVOID)];
    // The protocol's area (the pool's reserved length, zeroed by NdisAllocatePacket), aligned
    // for the pointers drivers keep in it.
    alignas(sizeof(PVOID)) UCHAR ProtocolReserved[1];
};

// The reserved length the packet's pool was made with (ours, not a Windows call): a driver can
// check that its reserved layout fits.
UINT NdisPacketProtocolReservedLength(PNDIS_PACKET Packet);

void NdisAllocatePacketPool(PNDIS_STATUS Status, PNDIS_HANDLE PoolHandle, UINT NumberOfDescriptors,
                            UINT ProtocolReservedLength);
// Frees the pool and every descriptor; packets still out must not be used afterwards.
void NdisFreePacketPool(NDIS_HANDLE PoolHandle);
void NdisAllocatePacket(PNDIS_STATUS Status, PNDIS_PACKET* Packet, NDIS_HANDLE PoolHandle);
// Returns the descriptor to its pool; the buffers chained to it are not freed.
void NdisFreePacket(PNDIS_PACKET Packet);
// Descriptors of the pool that are out now (ours, for tests and counters).
UINT NdisPacketPoolUsage(NDIS_HANDLE PoolHandle);

void NdisAllocateBufferPool(PNDIS_STATUS Status, PNDIS_HANDLE PoolHandle, UINT NumberOfDescriptors);
void NdisFreeBufferPool(NDIS_HANDLE PoolHandle);
// A buffer descriptor over kernel memory (an MDL's system address, a driver's own memory).
void NdisAllocateBuffer(PNDIS_STATUS Status, PNDIS_BUFFER* Buffer, NDIS_HANDLE PoolHandle,
                        PVOID VirtualAddress, UINT Length);
// Only for descriptors from NdisAllocateBuffer; anything else is a bug check.
void NdisFreeBuffer(PNDIS_BUFFER Buffer);
UINT NdisBufferPoolUsage(NDIS_HANDLE PoolHandle);

// The buffer's kernel address (null when it cannot be mapped) and length.
void NdisQueryBuffer(PNDIS_BUFFER Buffer, PVOID* VirtualAddress, PUINT Length);
void NdisQueryBufferOffset(PNDIS_BUFFER Buffer, PUINT Offset, PUINT Length);
inline void NdisGetNextBuffer(PNDIS_BUFFER CurrentBuffer, PNDIS_BUFFER* NextBuffer) {
    *NextBuffer = CurrentBuffer->Next;
}
inline UINT NdisBufferLength(PNDIS_BUFFER Buffer) {
    return Buffer->ByteCount;
}

// Chain a buffer (or a chain of them, linked through Next) to the packet's front or back.
void NdisChainBufferAtFront(PNDIS_PACKET Packet, PNDIS_BUFFER Buffer);
void NdisChainBufferAtBack(PNDIS_PACKET Packet, PNDIS_BUFFER Buffer);
// Take the first or last buffer off the chain (null when the chain is empty).
void NdisUnchainBufferAtFront(PNDIS_PACKET Packet, PNDIS_BUFFER* Buffer);
void NdisUnchainBufferAtBack(PNDIS_PACKET Packet, PNDIS_BUFFER* Buffer);

// Any out-parameter may be null. Counts are recomputed from the chain unless ValidCounts.
void NdisQueryPacket(PNDIS_PACKET Packet, PUINT PhysicalBufferCount, PUINT BufferCount,
                     PNDIS_BUFFER* FirstBuffer, PUINT TotalPacketLength);

inline void NdisSetPacketFlags(PNDIS_PACKET Packet, ULONG Flags) {
    Packet->Private.Flags |= Flags;
}
inline ULONG NdisGetPacketFlags(PNDIS_PACKET Packet) {
    return Packet->Private.Flags;
}
inline void NdisRecalculatePacketCounts(PNDIS_PACKET Packet) {
    Packet->Private.ValidCounts = 0;
    NdisQueryPacket(Packet, nullptr, nullptr, nullptr, nullptr);
}
