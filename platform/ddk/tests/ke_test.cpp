/*
 * Checks the kernel basics that drivers build on: linked lists, spin locks with their interrupt
 * level, and the per-thread notion of a current kernel. The list tests walk entries embedded in a
 * small record and recover the record from the link. The kernel tests nest scopes to show where
 * debug output goes, and use a counting component to show that state is kept per kernel.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ddk/ke.h"

namespace {

struct Item {
    int value;
    LIST_ENTRY links;
};

std::vector<int> Values(LIST_ENTRY* head) {
    std::vector<int> values;
    // The list is circular, so the walk ends on returning to the head, which is no Item and must
    // not be converted.
    for (PLIST_ENTRY e = head->Flink; e != head; e = e->Flink) {
        values.push_back(CONTAINING_RECORD(e, Item, links)->value);
    }
    return values;
}

}  // namespace

TEST(KeList, KeepsOrderThroughInsertsAndRemovals) {
    LIST_ENTRY head;
    InitializeListHead(&head);
    EXPECT_TRUE(IsListEmpty(&head));
    EXPECT_EQ(RemoveHeadList(&head), &head);  // an empty list gives its head back

    Item a{1, {}}, b{2, {}}, c{3, {}};
    InsertTailList(&head, &a.links);
    InsertTailList(&head, &b.links);
    InsertHeadList(&head, &c.links);
    EXPECT_EQ(Values(&head), (std::vector<int>{3, 1, 2}));

    // The result tells whether the list is now empty: false here with two entries left, true below
    // when b was the last.
    EXPECT_FALSE(RemoveEntryList(&a.links));
    EXPECT_EQ(Values(&head), (std::vector<int>{3, 2}));
    EXPECT_EQ(CONTAINING_RECORD(RemoveHeadList(&head), Item, links)->value, 3);
    EXPECT_TRUE(RemoveEntryList(&b.links));
    EXPECT_TRUE(IsListEmpty(&head));
}

TEST(KeSpinLock, RaisesToDispatchAndExcludesOtherThreads) {
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                KIRQL old;
                KeAcquireSpinLock(&lock, &old);
                EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
                // Four threads of 20000 rounds must give 80000; an increment lost to a broken lock
                // would make it less.
                ++counter;  // unsynchronised but for the lock: TSan checks it
                KeReleaseSpinLock(&lock, old);
                EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 80000);
}

TEST(KeSpinLock, NestsAtDispatchLevelWithoutChangingIt) {
    KSPIN_LOCK outer = 0, inner = 0;  // zeroed memory is a free lock
    KIRQL old;
    KeAcquireSpinLock(&outer, &old);
    // This variant neither raises nor saves the level, so it needs the outer lock to have raised
    // it already. Release runs in the opposite order, and the outer one restores the saved level.
    KeAcquireSpinLockAtDpcLevel(&inner);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
    KeReleaseSpinLockFromDpcLevel(&inner);
    KeReleaseSpinLock(&outer, old);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST(KeIrqlDeathTest, LockAtDpcLevelFromPassiveIsABug) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KSPIN_LOCK lock = 0;
    EXPECT_DEATH(KeAcquireSpinLockAtDpcLevel(&lock), "below DISPATCH_LEVEL");
    EXPECT_DEATH(KeReleaseSpinLock(&lock, PASSIVE_LEVEL), "not held");
}

TEST(Kernel, DbgPrintGoesToTheThreadsCurrentKernelOnly) {
    Kernel first;
    Kernel second;
    std::vector<std::string> sunk;
    first.SetDebugSink([&](std::string_view text) { sunk.emplace_back(text); });
    {
        KernelScope scope(first);
        DbgPrint("open %d of %s\n", 3, "binding");
        {
            // The inner scope hides the outer one until its block ends, and then the first kernel
            // is current again.
            KernelScope inner(second);
            EXPECT_EQ(CurrentKernel(), &second);
            DbgPrint("second");
        }
        EXPECT_EQ(CurrentKernel(), &first);
        std::thread other([&] {
            EXPECT_EQ(CurrentKernel(), nullptr);  // a thread sets its own scope
            KernelScope otherScope(second);
            DbgPrint("from another thread");
        });
        other.join();
    }
    EXPECT_EQ(CurrentKernel(), nullptr);
    // One entry, although three texts were printed: the other two went to the second kernel, in
    // the order in which the join forces them.
    EXPECT_EQ(first.DebugLog(), (std::vector<std::string>{"open 3 of binding\n"}));
    EXPECT_EQ(sunk, first.DebugLog());
    EXPECT_EQ(second.DebugLog(), (std::vector<std::string>{"second", "from another thread"}));
}

namespace {
// The constructor's kernel argument is how Component hands over the owner.
struct CountingComponent : KernelComponent {
    explicit CountingComponent(Kernel& kernel) : owner(&kernel) {}
    Kernel* owner;
    int uses = 0;
};
}  // namespace

TEST(Kernel, ComponentIsMadeOncePerKernel) {
    Kernel first;
    Kernel second;
    // Both calls must reach the same object, or uses would not get to 2.
    first.Component<CountingComponent>().uses++;
    first.Component<CountingComponent>().uses++;
    EXPECT_EQ(first.Component<CountingComponent>().uses, 2);
    EXPECT_EQ(first.Component<CountingComponent>().owner, &first);
    EXPECT_EQ(second.Component<CountingComponent>().uses, 0);
}

TEST(Kernel, WdmVersionComesFromSettings) {
    Kernel xp;
    EXPECT_EQ(xp.Settings().wdmMinor, 0x10);
    Kernel nt4(KernelSettings{.wdmMajor = 0, .wdmMinor = 0});
    EXPECT_EQ(nt4.Settings().wdmMajor, 0);
}
