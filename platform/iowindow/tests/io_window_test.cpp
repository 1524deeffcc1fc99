/*
 * Exercises the I/O window from both ends: the process that allocates buffers in it, and the
 * kernel-side view that turns user addresses back into memory. The allocation tests rely on a
 * fresh window being empty and compare user addresses and the carved byte count to tell a reused
 * block from a new one. The view tests run a table of ranges through Translate, then map a
 * window's descriptor a second time and check that bytes pass both ways. Apart from the
 * process-wide window, the tests make their own small windows, so they do not disturb each other.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"

namespace iowindow {
namespace {

constexpr std::size_t kSmallWindow = 1 << 20;

TEST(IoWindow, ProcessWindowSitsAtTheFixedAddressWithUserAddressesEqualToPointers) {
    IoWindow* window = IoWindow::ForProcess();
    ASSERT_NE(window, nullptr);
    // A second call must return the same window, since addresses handed out by one caller have to
    // be valid for the others.
    EXPECT_EQ(window, IoWindow::ForProcess());
    EXPECT_EQ(window->Size(), kDefaultWindowSize);
    EXPECT_GE(window->Fd(), 0);
    EXPECT_EQ(fcntl(window->Fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // The fixed address is free in a test process; where it is not, the window maps elsewhere
    // and only this equality is lost.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(window->MappingBase()), kUserBase);

    IoBuffer buffer = window->Allocate(556);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(window->Pointer(buffer.UserAddress()), buffer.Data());
    EXPECT_EQ(window->UserAddress(buffer.Data() + 10), buffer.UserAddress() + 10);
}

TEST(IoWindow, FurtherWindowsTranslateTheSameUserAddressesToTheirOwnMemory) {
    auto first = IoWindow::Create(kSmallWindow);
    auto second = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(first && second);
    // Only one mapping can occupy an address at a time, so the two windows differ in pointers
    // while sharing the user base.
    EXPECT_NE(first->MappingBase(), second->MappingBase());
    EXPECT_EQ(first->UserBase(), kUserBase);

    IoBuffer a = first->Allocate(100);
    IoBuffer b = second->Allocate(100);
    EXPECT_EQ(a.UserAddress(), b.UserAddress());  // both windows start empty
    a.Data()[0] = 1;
    b.Data()[0] = 2;
    // The same user address is looked up in both windows. Reading 1 and then 2 shows that each
    // lookup stays in its own memory.
    EXPECT_EQ(*first->Pointer(a.UserAddress()), 1);
    EXPECT_EQ(*second->Pointer(a.UserAddress()), 2);
}

TEST(IoWindow, PointersAndAddressesOutsideTheWindowAreRefused) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    int onTheStack = 0;
    // Zero can stand for "not in the window" because user addresses start at kUserBase.
    EXPECT_EQ(window->UserAddress(&onTheStack), 0u);
    EXPECT_EQ(window->UserAddress(window->MappingBase() + window->Size()), 0u);
    EXPECT_EQ(window->UserAddress(window->MappingBase() - 1), 0u);
    EXPECT_EQ(window->Pointer(0), nullptr);
    EXPECT_EQ(window->Pointer(kUserBase - 1), nullptr);
    // The window is half-open: with 1 MiB, 0x40100000 is refused while 0x400FFFFF is the last
    // address accepted.
    EXPECT_EQ(window->Pointer(kUserBase + kSmallWindow), nullptr);
    EXPECT_EQ(window->Pointer(kUserBase + kSmallWindow - 1),
              window->MappingBase() + kSmallWindow - 1);
}

TEST(IoWindow, CreateRefusesSizesWhoseAddressesWouldNotFit32Bits) {
    EXPECT_EQ(IoWindow::Create(0), nullptr);
    // One byte past the limit would need the user address 2^32, which a ULONG cannot hold.
    EXPECT_EQ(IoWindow::Create(kMaxWindowSize + 1), nullptr);
    auto odd = IoWindow::Create(5000);  // rounded up to whole pages
    ASSERT_TRUE(odd);
    // With 4096-byte pages, 5000 becomes 8192.
    EXPECT_EQ(odd->Size() % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u);
    EXPECT_GE(odd->Size(), 5000u);
}

TEST(IoBuffer, IsZeroFilledEvenWhenItReusesAFreedBlock) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    ULONG firstAddress = 0;
    {
        IoBuffer buffer = window->Allocate(19996);
        ASSERT_EQ(buffer.Size(), 19996u);
        firstAddress = buffer.UserAddress();
        // Dirties the whole block before the scope frees it, so a reuse that skipped the zero fill
        // would show 0xA5 bytes below.
        std::memset(buffer.Data(), 0xA5, buffer.Size());
    }
    const std::size_t carved = window->BytesCarved();
    IoBuffer again = window->Allocate(19000);  // same size class
    // The same address and an unchanged carved count together prove that the freed block was
    // reused, without which the zero check would say nothing about old contents.
    EXPECT_EQ(again.UserAddress(), firstAddress);
    EXPECT_EQ(window->BytesCarved(), carved);
    EXPECT_TRUE(
        std::all_of(again.Data(), again.Data() + again.Size(), [](BYTE b) { return b == 0; }));
}

TEST(IoBuffer, MovesOwnershipAndFreesOnce) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    IoBuffer a = window->Allocate(64);
    const ULONG address = a.UserAddress();
    IoBuffer b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(a.UserAddress(), 0u);
    EXPECT_EQ(b.UserAddress(), address);
    // b still holds the first block, so c has to get a second one. That makes the move assignment
    // below release one block while taking over another.
    IoBuffer c = window->Allocate(64);
    c = std::move(b);  // frees c's own block, takes b's
    EXPECT_EQ(c.UserAddress(), address);
    c = IoBuffer{};
    // Both blocks are free again: the next two allocations reuse them, nothing new is carved.
    const std::size_t carved = window->BytesCarved();
    // Had a block been lost, one of these would carve new space. Had one been freed twice, both
    // could get the same address.
    IoBuffer d = window->Allocate(64);
    IoBuffer e = window->Allocate(64);
    EXPECT_EQ(window->BytesCarved(), carved);
    EXPECT_NE(d.UserAddress(), e.UserAddress());
}

TEST(IoBuffer, AFullWindowGivesAnEmptyBufferAndRecovers) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Allocate(kSmallWindow + 1));
    // One buffer can take the full window, so the allocator's bookkeeping uses none of the
    // window's bytes.
    IoBuffer whole = window->Allocate(kSmallWindow);
    ASSERT_TRUE(whole);
    IoBuffer none = window->Allocate(1);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.Size(), 0u);
    whole = IoBuffer{};
    // The temporary buffer gives its block back at the end of this statement.
    EXPECT_TRUE(window->Allocate(kSmallWindow));
}

TEST(IoBuffer, ABufferKeepsItsWindowAlive) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    IoBuffer buffer = window->Allocate(128);
    window.reset();
    buffer.Data()[127] = 7;  // still mapped: the buffer holds the window
    EXPECT_EQ(buffer.Data()[127], 7);
}

TEST(IoBuffer, ManyThreadsGetDisjointBuffers) {
    auto window = IoWindow::Create(16 << 20);
    ASSERT_TRUE(window);
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    // One slot per thread lets the workers count without a lock, and the slots are read only after
    // the joins.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Marks run from 1 to 8, so none can be mistaken for the zero fill of a new buffer.
            const BYTE mark = static_cast<BYTE>(t + 1);
            std::vector<IoBuffer> held;
            for (int i = 0; i < kRounds; ++i) {
                // A request's record and information buffer, with sizes that vary.
                for (std::size_t size :
                     {std::size_t{556}, std::size_t{19996}, std::size_t(64 + (i * 37) % 3000)}) {
                    IoBuffer buffer = window->Allocate(size);
                    // Checks the first and last byte before writing. A nonzero value means the
                    // block was not cleared or another thread is using it.
                    if (!buffer || buffer.Data()[0] != 0 || buffer.Data()[size - 1] != 0) {
                        ++failures[t];
                        continue;
                    }
                    std::memset(buffer.Data(), mark, size);
                    held.push_back(std::move(buffer));
                }
                // Three buffers are added per round, so without failures this first happens at 15
                // in the fifth round. Six stay held and the count reaches 15 again three rounds
                // later.
                if (held.size() > 12) {  // free some, keep others alive across rounds
                    for (const IoBuffer& b : held) {
                        // A byte that differs from the mark was written by someone else while this
                        // thread owned the buffer, which is how overlapping blocks are caught.
                        failures[t] += std::count_if(b.Data(), b.Data() + b.Size(),
                                                     [&](BYTE v) { return v != mark; });
                    }
                    held.erase(held.begin(), held.begin() + 9);
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

// --- the kernel side's view ---

struct RangeCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    ULONG address;
    ULONG length;
    bool inside;
};

class Translate : public testing::TestWithParam<RangeCase> {};

TEST_P(Translate, AcceptsOnlyRangesWhollyInsideTheWindow) {
    // Shared by all the cases. They only translate addresses and never write, so their order does
    // not matter.
    static const std::shared_ptr<IoWindow> window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    const IoWindowView view(window);
    const RangeCase& c = GetParam();
    BYTE* p = view.Translate(c.address, c.length);
    if (c.inside) {
        EXPECT_EQ(p, window->MappingBase() + (c.address - kUserBase));
    } else {
        EXPECT_EQ(p, nullptr);
    }
}

constexpr ULONG kEnd = kUserBase + kSmallWindow;  // first address past the window

// The wrapping cases matter most. In WrapsThe32Bits, 0x40000010 + 0xFFFFFFF8 cut to 32 bits is
// 0x40000008, which looks like an end inside the window. StraddlesTheEnd has 4 bytes left but asks
// for 8.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Translate,
    testing::Values(RangeCase{"WholeWindow", kUserBase, kSmallWindow, true},
                    RangeCase{"InTheMiddle", kUserBase + 4096, 556, true},
                    RangeCase{"LastByte", kEnd - 1, 1, true},
                    RangeCase{"StraddlesTheEnd", kEnd - 4, 8, false},
                    RangeCase{"StartsAtTheEnd", kEnd, 1, false},
                    RangeCase{"BelowTheBase", kUserBase - 1, 2, false},
                    RangeCase{"NullAddress", 0, 4, false},
                    RangeCase{"WrapsThe32Bits", kUserBase + 16, 0xFFFFFFF8, false},
                    RangeCase{"HighAddressWraps", 0xFFFFFFF0, 0x20, false},
                    RangeCase{"ZeroLengthInside", kUserBase + 16, 0, false},
                    RangeCase{"ZeroLengthAtTheEnd", kEnd, 0, false}),
    [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST(IoWindowView, ASecondMappingOfTheMemfdSeesTheSameBytes) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    // Mapped before the buffer exists, so the bytes seen later arrive through shared memory and
    // not through a copy made at this point.
    std::optional<IoWindowView> view = IoWindowView::Map(window->Fd(), window->Size());
    ASSERT_TRUE(view);
    IoBuffer buffer = window->Allocate(556);
    buffer.Data()[28] = 0x42;

    BYTE* seen = view->Translate(buffer.UserAddress(), 556);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, buffer.Data());  // a different mapping ...
    EXPECT_EQ(seen[28], 0x42);       // ... of the same memory
    seen[36] = 0x99;                 // and the kernel side's writes come back
    EXPECT_EQ(buffer.Data()[36], 0x99);

    // The view outlives a move and the window's own mapping.
    IoWindowView moved = std::move(*view);
    // The buffer also keeps the window alive, so it has to go before the reset can release the
    // window.
    buffer = IoBuffer{};
    window.reset();
    EXPECT_NE(moved.Translate(kUserBase + 4096, 4), nullptr);
}

TEST(IoWindowView, RefusesDescriptorsThatCouldShrinkOrAreTooSmall) {
    auto window = IoWindow::Create(kSmallWindow);
    ASSERT_TRUE(window);
    // The descriptor is properly sealed here, so the length alone causes the refusal.
    EXPECT_FALSE(IoWindowView::Map(window->Fd(), window->Size() + 4096));
    EXPECT_FALSE(IoWindowView::Map(window->Fd(), 0));
    EXPECT_FALSE(IoWindowView::Map(-1, 4096));

    const int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
    ASSERT_GE(unsealed, 0);
    // The file is made long enough for the request, which leaves the missing shrink seal as the
    // only reason to refuse it.
    ASSERT_EQ(ftruncate(unsealed, 4096), 0);
    EXPECT_FALSE(IoWindowView::Map(unsealed, 4096));
    close(unsealed);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // A pipe does not support seals, so the seal query itself fails.
    EXPECT_FALSE(IoWindowView::Map(pipeFds[0], 4096));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

}  // namespace
}  // namespace iowindow
