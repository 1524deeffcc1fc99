// Packet and buffer pools, buffer chains, NDIS memory and strings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddk/ke_irql.h"
#include "ddk/miniport.h"
#include "ddk/ndis.h"
#include "ddk/ndis_system.h"

namespace {

// Owns one packet pool and one buffer pool for the length of a test. Descriptors taken from them
// are not tracked here, so each test frees its own.
struct Pools {
    Pools(UINT packets, UINT reserved, UINT buffers) {
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisAllocatePacketPool(&status, &packetPool, packets, reserved);
        EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
        NdisAllocateBufferPool(&status, &bufferPool, buffers);
        EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    }
    ~Pools() {
        NdisFreePacketPool(packetPool);
        NdisFreeBufferPool(bufferPool);
    }
    NDIS_HANDLE packetPool = nullptr;
    NDIS_HANDLE bufferPool = nullptr;
};

// Sizes the pools at two packets and one buffer, so the third packet and the second buffer must be
// refused, and then checks that freeing a descriptor makes it available again.
TEST(NdisPools, RefuseWhenExhaustedAndTakeDescriptorsBack) {
    Pools pools(2, 40, 1);
    PNDIS_PACKET a = nullptr;
    PNDIS_PACKET b = nullptr;
    PNDIS_PACKET c = nullptr;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisAllocatePacket(&status, &a, pools.packetPool);
    EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    NdisAllocatePacket(&status, &b, pools.packetPool);
    EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    NdisAllocatePacket(&status, &c, pools.packetPool);
    EXPECT_EQ(status, NDIS_STATUS_RESOURCES);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(NdisPacketPoolUsage(pools.packetPool), 2u);

    // A returned descriptor comes back with its reserved area zeroed.
    std::memset(a->ProtocolReserved, 0xEE, 40);
    EXPECT_EQ(NdisPacketProtocolReservedLength(a), 40u);
    NdisFreePacket(a);
    // With b still out, only the slot given back by a can satisfy this, so the zeros checked below
    // replace the 0xEE bytes written earlier.
    NdisAllocatePacket(&status, &c, pools.packetPool);
    ASSERT_EQ(status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(c->ProtocolReserved, c->ProtocolReserved + 40),
              std::vector<BYTE>(40, 0));
    EXPECT_EQ(c->Private.Head, nullptr);

    BYTE data[8] = {};
    PNDIS_BUFFER x = nullptr;
    PNDIS_BUFFER y = nullptr;
    NdisAllocateBuffer(&status, &x, pools.bufferPool, data, sizeof(data));
    EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    NdisAllocateBuffer(&status, &y, pools.bufferPool, data, sizeof(data));
    EXPECT_EQ(status, NDIS_STATUS_RESOURCES);
    // The pool holds a single buffer descriptor, so y can succeed only after x has gone back.
    NdisFreeBuffer(x);
    NdisAllocateBuffer(&status, &y, pools.bufferPool, data, sizeof(data));
    EXPECT_EQ(status, NDIS_STATUS_SUCCESS);
    NdisFreeBuffer(y);
    NdisFreePacket(b);
    NdisFreePacket(c);
}

// Builds a three-buffer chain out of order, checks its totals, copies data through it and takes it
// apart from both ends.
TEST(NdisPools, ChainsCountBuffersPagesAndLength) {
    Pools pools(1, 8, 4);
    // Rounding up to a page boundary skips less than one page, so at least two whole pages remain,
    // enough for the buffer that crosses between them.
    std::vector<BYTE> memory(3 * PAGE_SIZE);
    // Page-aligned start inside `memory`, so the page counts are exact.
    auto base = reinterpret_cast<ULONG_PTR>(memory.data());
    // With 4096-byte pages, a base of 0x1234 becomes 0x2000, and a base already aligned stays as
    // it is.
    BYTE* page = reinterpret_cast<BYTE*>((base + PAGE_SIZE - 1) & ~ULONG_PTR(PAGE_SIZE - 1));

    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    PNDIS_PACKET packet = nullptr;
    NdisAllocatePacket(&status, &packet, pools.packetPool);
    PNDIS_BUFFER middle = nullptr;
    PNDIS_BUFFER front = nullptr;
    PNDIS_BUFFER back = nullptr;
    NdisAllocateBuffer(&status, &middle, pools.bufferPool, page + PAGE_SIZE - 10, 20);  // 2 pages
    NdisAllocateBuffer(&status, &front, pools.bufferPool, page, 14);
    NdisAllocateBuffer(&status, &back, pools.bufferPool, page + 100, 30);
    // Chaining middle, then front before it, then back behind it must give front, middle, back,
    // whatever the order of allocation.
    NdisChainBufferAtBack(packet, middle);
    NdisChainBufferAtFront(packet, front);
    NdisChainBufferAtBack(packet, back);

    UINT physical = 0;
    UINT count = 0;
    UINT total = 0;
    PNDIS_BUFFER first = nullptr;
    NdisQueryPacket(packet, &physical, &count, &first, &total);
    EXPECT_EQ(first, front);
    EXPECT_EQ(count, 3u);
    // The lengths add up as 14 + 20 + 30.
    EXPECT_EQ(total, 64u);
    // Pages are counted per buffer, 1 + 2 + 1, even though all three buffers touch the same first
    // page.
    EXPECT_EQ(physical, 4u);

    PVOID address = nullptr;
    UINT length = 0;
    NdisQueryBuffer(middle, &address, &length);
    EXPECT_EQ(address, page + PAGE_SIZE - 10);
    EXPECT_EQ(length, 20u);
    PNDIS_BUFFER next = nullptr;
    NdisGetNextBuffer(front, &next);
    EXPECT_EQ(next, middle);

    // Copies in and out follow the chain across buffer boundaries.
    std::vector<BYTE> frame(64);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(i + 1);
    }
    // Starting at offset 10 leaves 54 of the 64 bytes: 4 go into front, 20 into middle and 30 into
    // back. The three buffers cover separate memory, so nothing is overwritten before it is read
    // back.
    EXPECT_EQ(CopyToPacket(packet, 10, frame.data(), 64), 54u);
    std::vector<BYTE> out(64);
    EXPECT_EQ(CopyFromPacket(packet, out.data(), 64), 64u);
    EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 54, out.begin() + 10));

    PNDIS_BUFFER taken = nullptr;
    NdisUnchainBufferAtBack(packet, &taken);
    EXPECT_EQ(taken, back);
    NdisUnchainBufferAtFront(packet, &taken);
    EXPECT_EQ(taken, front);
    // An unchained buffer must not keep a link into the chain it left.
    EXPECT_EQ(taken->Next, nullptr);
    // Outputs the caller does not want may be passed as null.
    NdisQueryPacket(packet, nullptr, &count, nullptr, &total);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(total, 20u);
    // The first call removes middle; the second finds an empty chain and must report null rather
    // than leave the old pointer in taken.
    NdisUnchainBufferAtFront(packet, &taken);
    NdisUnchainBufferAtFront(packet, &taken);
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(packet->Private.Tail, nullptr);
    // Unchaining only detaches the buffers, so each one still has to be returned to its pool.
    for (PNDIS_BUFFER b : {front, middle, back}) {
        NdisFreeBuffer(b);
    }
    NdisFreePacket(packet);
}

TEST(NdisMemory, AllocatesAndFailsOnRequest) {
    Kernel kernel;
    KernelScope scope(kernel);
    PVOID memory = nullptr;
    EXPECT_EQ(NdisAllocateMemory(&memory, 64, 0, NdisAnyPhysicalAddress()), NDIS_STATUS_SUCCESS);
    ASSERT_NE(memory, nullptr);
    NdisZeroMemory(memory, 64);
    NdisFreeMemory(memory, 64, 0);
    // A request for zero bytes counts as a failure.
    EXPECT_EQ(NdisAllocateMemory(&memory, 0, 0, NdisAnyPhysicalAddress()), NDIS_STATUS_FAILURE);

    // The count is shared between kinds of allocation: the memory request uses one failure, the
    // packet pool the second, and the third call succeeds.
    NdisSystem::Of(kernel).FailNextAllocations(2);
    EXPECT_EQ(NdisAllocateMemory(&memory, 64, 0, NdisAnyPhysicalAddress()), NDIS_STATUS_FAILURE);
    EXPECT_EQ(memory, nullptr);
    NDIS_HANDLE pool = nullptr;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
    NdisAllocatePacketPool(&status, &pool, 4, 16);
    EXPECT_EQ(status, NDIS_STATUS_RESOURCES);
    EXPECT_EQ(NdisAllocateMemory(&memory, 64, 0, NdisAnyPhysicalAddress()), NDIS_STATUS_SUCCESS);
    NdisFreeMemory(memory, 64, 0);
}

TEST(NdisStrings, UnicodeToAnsiIntoCallersBuffer) {
    NDIS_STRING name;
    NdisInitUnicodeString(&name, u"\\Device\\{AB}");
    char buffer[32];
    // Starts with length 0 and a capacity of 32; the conversion fills in the length, which the
    // check uses instead of relying on a terminator.
    ANSI_STRING ansi{0, sizeof(buffer), buffer};
    EXPECT_EQ(NdisUnicodeStringToAnsiString(&ansi, &name), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(std::string(ansi.Buffer, ansi.Length), "\\Device\\{AB}");
    // Four bytes cannot hold the 12 characters of the name, so the conversion must report failure.
    char tiny[4];
    ANSI_STRING small{0, sizeof(tiny), tiny};
    EXPECT_NE(NdisUnicodeStringToAnsiString(&small, &name), NDIS_STATUS_SUCCESS);
}

// Acquiring raises the thread to DISPATCH_LEVEL, and releasing must bring back the level it had
// before.
TEST(NdisSpinLock, RaisesAndRestoresLevel) {
    NDIS_SPIN_LOCK lock;
    NdisAllocateSpinLock(&lock);
    NdisAcquireSpinLock(&lock);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
    NdisReleaseSpinLock(&lock);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    NdisFreeSpinLock(&lock);
}

}  // namespace

namespace {

// Driver faults that Windows answers with a bug check stop the test at once.
TEST(NdisDeathTest, DescriptorMisuseAndWaitsAtDispatchAreBugs) {
    // This style runs the test binary afresh for each death check instead of continuing from a
    // plain fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Pools pools(1, 8, 1);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    PNDIS_PACKET packet = nullptr;
    NdisAllocatePacket(&status, &packet, pools.packetPool);
    NdisFreePacket(packet);
    // The fatal call runs in a child process, so the parent carries on; the text is matched
    // against the child's error output.
    EXPECT_DEATH(NdisFreePacket(packet), "already free");

    // This descriptor lives on the stack and belongs to no pool.
    MDL foreign{};
    EXPECT_DEATH(NdisFreeBuffer(&foreign), "no buffer pool gave out");

    Kernel kernel;
    KernelScope scope(kernel);
    // The level is raised inside the statement, so only the child runs at DISPATCH_LEVEL. No
    // adapter of this name was added, so the check must fire even without one.
    EXPECT_DEATH(
        {
            IrqlScope dispatch(DISPATCH_LEVEL);
            NdisSystem::Of(kernel).RemoveMiniport(u"\\Device\\{A}");
        },
        "wait at DISPATCH_LEVEL");
}

}  // namespace
