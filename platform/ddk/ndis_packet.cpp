/*
 * Hands out packets and buffer descriptors from fixed-size pools and links the descriptors into
 * packet chains. A pool creates its items up front and keeps the idle ones on a free list under
 * its mutex; allocating pops the last, freeing pushes it back, and an empty list gives
 * NDIS_STATUS_RESOURCES. Packets and descriptors remember their pool, so freeing one needs no pool
 * handle. Chaining and unchaining clear ValidCounts, which makes the next NdisQueryPacket recount
 * the chain. Wrong pool handles and repeated frees are reported through KeBugCheckMessage.
 */
#include "ddk/ndis_packet.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "ddk/ke_bug.h"
#include "ddk/ndis_system.h"

namespace {

// Marks MDLs that a buffer pool owns, so NdisFreeBuffer can tell them from other MDLs.
constexpr CSHORT kPoolBuffer = 0x1000;
// Kept in the first byte of WrapperReserved while a packet is out of its pool.
constexpr UCHAR kPacketOut = 0xA5;
// Both pool structs begin with their magic, so a handle of the other kind fails the comparison in
// PacketPoolOf or BufferPoolOf.
constexpr ULONG kPacketPoolMagic = 0x50504B54;  // "PPKT"
constexpr ULONG kBufferPoolMagic = 0x42504F4C;  // "BPOL"

// Asked by the two pool allocators, not for single packets or buffers. Without a current kernel
// nothing is refused.
bool AllocationRefused() {
    Kernel* kernel = CurrentKernel();
    return kernel != nullptr && NdisSystem::Of(*kernel).TakeAllocationFailure();
}

struct PacketPool {
    ULONG magic = kPacketPoolMagic;
    UINT reservedLength = 0;
    std::mutex mutex;
    std::vector<PNDIS_PACKET> all;
    std::vector<PNDIS_PACKET> free;  // guarded by mutex
};

// The reserved bytes start at ProtocolReserved, but the block is never smaller than the struct. If
// that member sat at offset 72 of an 80-byte struct, 4 reserved bytes would give max(76, 80) = 80
// and 32 would give 104.
std::size_t PacketSize(UINT reservedLength) {
    return std::max(offsetof(NDIS_PACKET, ProtocolReserved) + reservedLength, sizeof(NDIS_PACKET));
}

PacketPool* PacketPoolOf(NDIS_HANDLE handle) {
    auto* pool = static_cast<PacketPool*>(handle);
    if (pool == nullptr || pool->magic != kPacketPoolMagic) {
        KeBugCheckMessage("packet pool handle that is no packet pool");
    }
    return pool;
}

struct BufferPool;

// The MDL comes first, so the NDIS_BUFFER pointer is the descriptor's address.
struct BufferDescriptor {
    MDL mdl;
    // Set when the pool is made; NdisAllocateBuffer resets only the MDL, so this survives reuse.
    BufferPool* pool;
    // Guarded by the pool's mutex; it is what exposes a second free.
    bool inUse;
};
// NdisFreeBuffer casts the MDL pointer straight back to the descriptor, which works only at offset
// 0.
static_assert(offsetof(BufferDescriptor, mdl) == 0);

struct BufferPool {
    ULONG magic = kBufferPoolMagic;
    std::mutex mutex;
    // Sized once and not grown afterwards: the free list and the callers hold pointers into it,
    // which a reallocation would break.
    std::vector<BufferDescriptor> all;
    std::vector<BufferDescriptor*> free;  // guarded by mutex
};

BufferPool* BufferPoolOf(NDIS_HANDLE handle) {
    auto* pool = static_cast<BufferPool*>(handle);
    if (pool == nullptr || pool->magic != kBufferPoolMagic) {
        KeBugCheckMessage("buffer pool handle that is no buffer pool");
    }
    return pool;
}

// Counts the pages the bytes touch, not length divided by page size. With 4096-byte pages, 200
// bytes at offset 4000 give (4000 + 200 + 4095) / 4096 = 2. An empty buffer needs its own case,
// since at offset 100 the formula would give 1.
UINT PagesSpanned(const MDL& mdl) {
    if (mdl.ByteCount == 0) {
        return 0;
    }
    return ((mdl.ByteOffset & (PAGE_SIZE - 1)) + mdl.ByteCount + PAGE_SIZE - 1) / PAGE_SIZE;
}

}  // namespace

void NdisAllocatePacketPool(PNDIS_STATUS Status, PNDIS_HANDLE PoolHandle, UINT NumberOfDescriptors,
                            UINT ProtocolReservedLength) {
    *PoolHandle = nullptr;
    if (AllocationRefused()) {
        *Status = NDIS_STATUS_RESOURCES;
        return;
    }
    auto* pool = new (std::nothrow) PacketPool;
    if (pool == nullptr) {
        *Status = NDIS_STATUS_RESOURCES;
        return;
    }
    pool->reservedLength = ProtocolReservedLength;
    pool->all.reserve(NumberOfDescriptors);
    // Room for every packet now means the push_back in NdisFreePacket does not have to allocate.
    pool->free.reserve(NumberOfDescriptors);
    const std::size_t size = PacketSize(ProtocolReservedLength);
    for (UINT i = 0; i < NumberOfDescriptors; ++i) {
        // Raw memory, because the size depends on the reserved length. It must be released with
        // the same alignment, as NdisFreePacketPool does.
        void* memory = ::operator new (size, std::align_val_t{alignof(NDIS_PACKET)});
        // Zeroing also leaves the out marker unset, so a packet that was never handed out fails
        // the check in NdisFreePacket.
        std::memset(memory, 0, size);
        auto* packet = static_cast<PNDIS_PACKET>(memory);
        packet->Private.Pool = pool;
        pool->all.push_back(packet);
        pool->free.push_back(packet);
    }
    *PoolHandle = pool;
    *Status = NDIS_STATUS_SUCCESS;
}

void NdisFreePacketPool(NDIS_HANDLE PoolHandle) {
    PacketPool* pool = PacketPoolOf(PoolHandle);
    // `all` includes packets that are still out, so their pointers become invalid here too.
    for (PNDIS_PACKET packet : pool->all) {
        ::operator delete (packet, std::align_val_t{alignof(NDIS_PACKET)});
    }
    pool->magic = 0;
    delete pool;
}

void NdisAllocatePacket(PNDIS_STATUS Status, PNDIS_PACKET* Packet, NDIS_HANDLE PoolHandle) {
    PacketPool* pool = PacketPoolOf(PoolHandle);
    PNDIS_PACKET packet = nullptr;
    {
        std::lock_guard lock(pool->mutex);
        if (!pool->free.empty()) {
            packet = pool->free.back();
            pool->free.pop_back();
        }
    }
    *Packet = packet;
    if (packet == nullptr) {
        *Status = NDIS_STATUS_RESOURCES;
        return;
    }
    // Wipes the chain and counts of the previous use. The pool pointer goes with them and must be
    // set again, because NdisFreePacket finds the pool through it.
    packet->Private = NDIS_PACKET_PRIVATE{};
    packet->Private.Pool = pool;
    packet->WrapperReserved[0] = kPacketOut;
    // Clears exactly the length given at pool creation, so no protocol data from an earlier use
    // shows through.
    std::memset(packet->ProtocolReserved, 0, pool->reservedLength);
    *Status = NDIS_STATUS_SUCCESS;
}

// Returns the packet only. Buffers still chained to it are not freed, and the next allocation of
// the packet forgets the chain, so the caller must unchain them first.
void NdisFreePacket(PNDIS_PACKET Packet) {
    PacketPool* pool = PacketPoolOf(Packet->Private.Pool);
    std::lock_guard lock(pool->mutex);
    // Tested under the mutex, so of two threads freeing the same packet only one can pass.
    if (Packet->WrapperReserved[0] != kPacketOut) {
        KeBugCheckMessage("NdisFreePacket of a packet already free");
    }
    Packet->WrapperReserved[0] = 0;
    pool->free.push_back(Packet);
}

UINT NdisPacketProtocolReservedLength(PNDIS_PACKET Packet) {
    return PacketPoolOf(Packet->Private.Pool)->reservedLength;
}

UINT NdisPacketPoolUsage(NDIS_HANDLE PoolHandle) {
    PacketPool* pool = PacketPoolOf(PoolHandle);
    std::lock_guard lock(pool->mutex);
    return static_cast<UINT>(pool->all.size() - pool->free.size());
}

void NdisAllocateBufferPool(PNDIS_STATUS Status, PNDIS_HANDLE PoolHandle,
                            UINT NumberOfDescriptors) {
    *PoolHandle = nullptr;
    if (AllocationRefused()) {
        *Status = NDIS_STATUS_RESOURCES;
        return;
    }
    auto* pool = new (std::nothrow) BufferPool;
    if (pool == nullptr) {
        *Status = NDIS_STATUS_RESOURCES;
        return;
    }
    pool->all.resize(NumberOfDescriptors);
    pool->free.reserve(NumberOfDescriptors);
    for (BufferDescriptor& descriptor : pool->all) {
        descriptor = BufferDescriptor{MDL{}, pool, false};
        pool->free.push_back(&descriptor);
    }
    *PoolHandle = pool;
    *Status = NDIS_STATUS_SUCCESS;
}

// The descriptors live inside the pool, so buffers still out become invalid with it; the memory
// they describe is not touched.
void NdisFreeBufferPool(NDIS_HANDLE PoolHandle) {
    BufferPool* pool = BufferPoolOf(PoolHandle);
    pool->magic = 0;
    delete pool;
}

// Describes the caller's memory without copying it or taking ownership, so that memory must
// outlive the use of the buffer.
void NdisAllocateBuffer(PNDIS_STATUS Status, PNDIS_BUFFER* Buffer, NDIS_HANDLE PoolHandle,
                        PVOID VirtualAddress, UINT Length) {
    BufferPool* pool = BufferPoolOf(PoolHandle);
    BufferDescriptor* descriptor = nullptr;
    {
        std::lock_guard lock(pool->mutex);
        if (!pool->free.empty()) {
            descriptor = pool->free.back();
            pool->free.pop_back();
            descriptor->inUse = true;
        }
    }
    if (descriptor == nullptr) {
        *Buffer = nullptr;
        *Status = NDIS_STATUS_RESOURCES;
        return;
    }
    // Kernel memory needs no locking or mapping: the descriptor is mapped as it is made.
    const auto address = reinterpret_cast<ULONG_PTR>(VirtualAddress);
    MDL& mdl = descriptor->mdl;
    mdl = MDL{};
    mdl.Size = static_cast<CSHORT>(sizeof(MDL));
    // The mapped flags let NdisQueryBuffer return MappedSystemVa directly; kPoolBuffer is what
    // NdisFreeBuffer checks.
    mdl.MdlFlags = MDL_SOURCE_IS_NONPAGED_POOL | MDL_MAPPED_TO_SYSTEM_VA | kPoolBuffer;
    mdl.MappedSystemVa = VirtualAddress;
    // Splits the address into page start and offset: with 4096-byte pages, 0x12345 gives StartVa
    // 0x12000 and ByteOffset 0x345.
    mdl.StartVa = reinterpret_cast<PVOID>(address & ~static_cast<ULONG_PTR>(PAGE_SIZE - 1));
    mdl.ByteOffset = static_cast<ULONG>(address & (PAGE_SIZE - 1));
    mdl.ByteCount = Length;
    *Buffer = &mdl;
    *Status = NDIS_STATUS_SUCCESS;
}

void NdisFreeBuffer(PNDIS_BUFFER Buffer) {
    // Must come before the cast below, because an MDL from elsewhere has no pool pointer or inUse
    // flag behind it.
    if (Buffer == nullptr || (Buffer->MdlFlags & kPoolBuffer) == 0) {
        KeBugCheckMessage("NdisFreeBuffer of a buffer no buffer pool gave out");
    }
    auto* descriptor = reinterpret_cast<BufferDescriptor*>(Buffer);
    BufferPool* pool = descriptor->pool;
    std::lock_guard lock(pool->mutex);
    if (!descriptor->inUse) {
        KeBugCheckMessage("NdisFreeBuffer of a buffer already free");
    }
    descriptor->inUse = false;
    // Frees this one descriptor only; later buffers in the chain stay allocated, and the link to
    // them is lost here.
    descriptor->mdl.Next = nullptr;
    pool->free.push_back(descriptor);
}

UINT NdisBufferPoolUsage(NDIS_HANDLE PoolHandle) {
    BufferPool* pool = BufferPoolOf(PoolHandle);
    std::lock_guard lock(pool->mutex);
    return static_cast<UINT>(pool->all.size() - pool->free.size());
}

void NdisQueryBuffer(PNDIS_BUFFER Buffer, PVOID* VirtualAddress, PUINT Length) {
    if (VirtualAddress != nullptr) {
        // Other MDLs may have to be mapped first, which can fail and give a null address;
        // CopyToPacket and CopyFromPacket check for that.
        if ((Buffer->MdlFlags & (MDL_MAPPED_TO_SYSTEM_VA | MDL_SOURCE_IS_NONPAGED_POOL)) != 0) {
            *VirtualAddress = Buffer->MappedSystemVa;
        } else {
            *VirtualAddress = MmGetSystemAddressForMdlSafe(Buffer, NormalPagePriority);
        }
    }
    if (Length != nullptr) {
        *Length = Buffer->ByteCount;
    }
}

void NdisQueryBufferOffset(PNDIS_BUFFER Buffer, PUINT Offset, PUINT Length) {
    *Offset = Buffer->ByteOffset;
    *Length = Buffer->ByteCount;
}

// `Buffer` may itself head a chain: putting A, B before C gives A, B, C. Tail changes only if the
// packet was empty, since otherwise the old last buffer stays last.
void NdisChainBufferAtFront(PNDIS_PACKET Packet, PNDIS_BUFFER Buffer) {
    PNDIS_BUFFER last = Buffer;
    while (last->Next != nullptr) {
        last = last->Next;
    }
    if (Packet->Private.Head == nullptr) {
        Packet->Private.Tail = last;
    }
    last->Next = Packet->Private.Head;
    Packet->Private.Head = Buffer;
    Packet->Private.ValidCounts = 0;
}

void NdisChainBufferAtBack(PNDIS_PACKET Packet, PNDIS_BUFFER Buffer) {
    PNDIS_BUFFER last = Buffer;
    while (last->Next != nullptr) {
        last = last->Next;
    }
    if (Packet->Private.Head == nullptr) {
        Packet->Private.Head = Buffer;
    } else {
        // Relies on Head and Tail being both null or both set, a rule the four chain functions
        // keep.
        Packet->Private.Tail->Next = Buffer;
    }
    Packet->Private.Tail = last;
    Packet->Private.ValidCounts = 0;
}

void NdisUnchainBufferAtFront(PNDIS_PACKET Packet, PNDIS_BUFFER* Buffer) {
    PNDIS_BUFFER first = Packet->Private.Head;
    *Buffer = first;
    if (first == nullptr) {
        return;
    }
    Packet->Private.Head = first->Next;
    if (Packet->Private.Head == nullptr) {
        Packet->Private.Tail = nullptr;
    }
    // Detaches the buffer, so that chaining it elsewhere does not drag the rest of this packet
    // along.
    first->Next = nullptr;
    Packet->Private.ValidCounts = 0;
}

void NdisUnchainBufferAtBack(PNDIS_PACKET Packet, PNDIS_BUFFER* Buffer) {
    PNDIS_BUFFER last = Packet->Private.Tail;
    *Buffer = last;
    if (last == nullptr) {
        return;
    }
    if (Packet->Private.Head == last) {
        Packet->Private.Head = Packet->Private.Tail = nullptr;
    } else {
        PNDIS_BUFFER before = Packet->Private.Head;
        // Links run forward only, so the new tail is found by walking from Head; this ends only if
        // Tail really is in the chain.
        while (before->Next != last) {
            before = before->Next;
        }
        before->Next = nullptr;
        Packet->Private.Tail = before;
    }
    Packet->Private.ValidCounts = 0;
}

void NdisQueryPacket(PNDIS_PACKET Packet, PUINT PhysicalBufferCount, PUINT BufferCount,
                     PNDIS_BUFFER* FirstBuffer, PUINT TotalPacketLength) {
    NDIS_PACKET_PRIVATE& p = Packet->Private;
    // Cached counts are reused until ValidCounts is cleared; changing the ByteCount of a chained
    // buffer does not clear it by itself.
    if (!p.ValidCounts) {
        p.PhysicalCount = 0;
        p.TotalLength = 0;
        p.Count = 0;
        for (PNDIS_BUFFER buffer = p.Head; buffer != nullptr; buffer = buffer->Next) {
            // Pages are summed per buffer, even when two share one: 14 and 100 bytes, each within
            // a page, give PhysicalCount 2, TotalLength 114 and Count 2.
            p.PhysicalCount += PagesSpanned(*buffer);
            p.TotalLength += buffer->ByteCount;
            ++p.Count;
        }
        p.ValidCounts = 1;
    }
    if (PhysicalBufferCount != nullptr) {
        *PhysicalBufferCount = p.PhysicalCount;
    }
    if (BufferCount != nullptr) {
        *BufferCount = p.Count;
    }
    if (FirstBuffer != nullptr) {
        *FirstBuffer = p.Head;
    }
    if (TotalPacketLength != nullptr) {
        *TotalPacketLength = p.TotalLength;
    }
}
