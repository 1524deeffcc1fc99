// The I/O manager seen from both sides: a small driver of the kind our protocol driver is (the
// shared echo driver: a control device with buffered and direct control codes, direct reads that
// queue with a cancel routine) and the process side that opens it and sends requests.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ddk/io.h"
#include "ddk/io_manager.h"
#include "ddk/io_window_memory.h"
#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"
#include "testing/echo_driver.h"
#include "testing/io_outcome.h"

namespace {

// The driver is the shared echo driver as the direct device "\\.\Echo"; its reads wait for
// the test to take and complete them, as our protocol driver's reads wait for frames.
using echo_driver::EchoState;
using echo_driver::Finish;
using echo_driver::IOCTL_COMPLETE_TWICE;
using echo_driver::IOCTL_ECHO_BUFFERED;
using echo_driver::IOCTL_ECHO_DIRECT;
using echo_driver::IOCTL_HOLD;
using echo_driver::IOCTL_LOCK_USER;
using echo_driver::StateOf;

// Gives null when no read is waiting, as when a cancel got to the queue first; the race test
// depends on that to tell who won.
PIRP TakeRead(EchoState& state) {
    return echo_driver::TakePending(state);
}

// Loads the driver in its direct transfer mode, so a read reaches it with an MDL over the caller's
// pages. The driver argument may be left null by tests that never unload or inspect the driver
// object.
NTSTATUS LoadEcho(Kernel& kernel, PDRIVER_OBJECT* driver = nullptr) {
    return echo_driver::LoadEchoDriver(kernel, u"Echo", echo_driver::Transfer::Direct, driver);
}

// ---- the process side ------------------------------------------------------------------------

constexpr ULONG kWindowBase = 0x40000000;

// A process's I/O window: user addresses kWindowBase onwards.
class TestWindow : public UserMemory {
  public:
    // The size is in bytes and the vector is never resized afterwards, so a pointer handed out by
    // Translate or At stays good for as long as the window lives.
    explicit TestWindow(size_t size) : bytes(size) {}
    BYTE* Translate(ULONG address, ULONG length) override {
        // An empty range gives null just like a bad address, so a caller that accepts empty
        // buffers has to deal with them before asking. Testing the lower bound here also keeps the
        // subtraction below from wrapping.
        if (length == 0 || address < kWindowBase) {
            return nullptr;
        }
        uint64_t offset = uint64_t{address} - kWindowBase;
        // The length is compared with the room that remains, not added to the offset. In a
        // 0x4000-byte window, address 0x40003FFE gives offset 0x3FFE and leaves 2 bytes, so a
        // length of 4 gives null. The first half of the test keeps size minus offset from
        // wrapping.
        if (offset >= bytes.size() || length > bytes.size() - offset) {
            return nullptr;
        }
        return bytes.data() + offset;
    }
    // For the test's own access to window memory. The address must lie inside the window, since no
    // range is checked here.
    BYTE* At(ULONG address) { return bytes.data() + (address - kWindowBase); }

  private:
    std::vector<BYTE> bytes;
};

using Outcome = suite_testing::IoOutcome;

// Each test gets a fresh kernel with the echo driver loaded and one attached process with a 16 KiB
// window. Tests act as the process through io() and look at the driver side through state.
class IoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loading comes first because the driver's device object supplies state below. A fatal
        // assertion leaves SetUp before a null driver could be dereferenced.
        ASSERT_EQ(LoadEcho(kernel, &driver), STATUS_SUCCESS);
        window = std::make_shared<TestWindow>(0x4000);
        process = kernel.Io().AttachProcess(window);
        state = &StateOf(driver->DeviceObject);
    }

    // The check is non-fatal because googletest's ASSERT macros work in void functions only. After
    // a failed open the caller receives null.
    PFILE_OBJECT OpenEcho() {
        PFILE_OBJECT file = nullptr;
        EXPECT_EQ(io().Open(*process, u"\\\\.\\Echo", &file), STATUS_SUCCESS);
        return file;
    }

    // As an adapter's thread completes requests: another thread, at DISPATCH_LEVEL.
    template <typename Work>
    void OnAdapterThread(Work work) {
        // The new thread has no current kernel until it opens a scope of its own, so KernelScope
        // comes before the work. Joining before the return lets the work capture the test's locals
        // by reference, and lets the test read the results without a lock.
        std::thread([&] {
            KernelScope scope(kernel);
            IrqlScope dispatch(DISPATCH_LEVEL);
            work();
        }).join();
    }

    IoManager& io() { return kernel.Io(); }

    // Declared before window and process, so it is destroyed after the references to them held
    // here.
    Kernel kernel;
    PDRIVER_OBJECT driver = nullptr;
    std::shared_ptr<TestWindow> window;
    std::shared_ptr<IoProcess> process;
    // Set by SetUp from the loaded device. Its creates, cleanups and closes counters show which
    // requests got as far as the driver.
    EchoState* state = nullptr;
};

TEST_F(IoTest, OpensThroughTheSymbolicLinkInAnyCase) {
    PFILE_OBJECT file = nullptr;
    EXPECT_EQ(io().Open(*process, u"\\\\.\\eCHO", &file), STATUS_SUCCESS);
    EXPECT_EQ(file->DeviceObject, driver->DeviceObject);
    EXPECT_EQ(state->creates, 1);
    // Two different refusals: a well-formed name without a device is "not found", while the native
    // \Device path is not a valid name from the process side. The creates count stays at 1
    // afterwards, so neither attempt reached the driver.
    EXPECT_EQ(io().Open(*process, u"\\\\.\\Missing", &file), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(io().Open(*process, u"\\Device\\Echo", &file), STATUS_OBJECT_NAME_INVALID);
    EXPECT_EQ(state->creates, 1);
}

TEST_F(IoTest, BufferedControlCopiesInAndOut) {
    PFILE_OBJECT file = OpenEcho();
    const ULONG in = kWindowBase + 0x100, out = kWindowBase + 0x200;
    std::memcpy(window->At(in), "\x01\x02\x03\x04", 4);
    Outcome outcome;
    EXPECT_EQ(
        io().DeviceControl(*process, file, IOCTL_ECHO_BUFFERED, in, 4, out, 3, outcome.Callback()),
        STATUS_SUCCESS);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.information, 3u);
    // The driver answers each byte plus one: 01 02 03 becomes 02 03 04. The fourth byte is still
    // the zero the window began with, which shows that the copy back stops at the output length
    // although 4 bytes went in.
    EXPECT_EQ(std::memcmp(window->At(out), "\x02\x03\x04\x00", 4), 0);  // 3 bytes, no more
}

TEST_F(IoTest, DirectControlWritesTheCallersPagesInPlace) {
    PFILE_OBJECT file = OpenEcho();
    // Six bytes from offset 0xFFE take up 0xFFE to 0x1003: two bytes before the 4 KiB boundary and
    // four after it, so the MDL has to describe two pages of user addresses.
    const ULONG in = kWindowBase + 0x10, out = kWindowBase + 0xFFE;  // straddles a page
    std::memcpy(window->At(in), "abcdef", 6);
    Outcome outcome;
    EXPECT_EQ(
        io().DeviceControl(*process, file, IOCTL_ECHO_DIRECT, in, 6, out, 6, outcome.Callback()),
        STATUS_SUCCESS);
    EXPECT_EQ(outcome.information, 6u);
    EXPECT_EQ(std::memcmp(window->At(out), "abcdef", 6), 0);
}

TEST_F(IoTest, BuffersOutsideTheWindowNeverReachTheDriver) {
    PFILE_OBJECT file = OpenEcho();
    struct Case {
        ULONG code;
        ULONG in, inLength, out, outLength;
    };
    // One past the last valid address. An output of 4 bytes at end - 2 therefore has two bytes
    // inside and two outside, and the whole request is refused. In the wrapping case, 0xFFFFFFFE
    // plus 4 would be 2 in 32 bits; Translate works with a 64-bit offset and finds it far beyond
    // the window.
    const ULONG end = kWindowBase + 0x4000;
    const Case cases[] = {
        {IOCTL_ECHO_DIRECT, kWindowBase, 4, end - 2, 4},       // output runs past the end
        {IOCTL_ECHO_DIRECT, kWindowBase, 4, 0x1000, 4},        // below the window
        {IOCTL_ECHO_BUFFERED, end, 4, kWindowBase, 4},         // input outside
        {IOCTL_ECHO_BUFFERED, kWindowBase, 4, 0xFFFFFFFE, 4},  // wraps 32 bits
    };
    for (const Case& c : cases) {
        Outcome outcome;
        EXPECT_EQ(io().DeviceControl(*process, file, c.code, c.in, c.inLength, c.out, c.outLength,
                                     outcome.Callback()),
                  STATUS_ACCESS_VIOLATION);
        // A request refused up front still reports through its callback, once and with the same
        // status as the return value. A caller can thus rely on the callback alone.
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.status, STATUS_ACCESS_VIOLATION);
    }
}

TEST_F(IoTest, DriverLocksUserBuffersOnlyInsideTheCallersWindow) {
    PFILE_OBJECT file = OpenEcho();
    const ULONG record = kWindowBase + 0x100;
    struct Case {
        ULONG address, length;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {kWindowBase + 0x800, 16, STATUS_SUCCESS},
        {kWindowBase + 0x3FF0, 32, STATUS_ACCESS_VIOLATION},
        {0x20000000, 16, STATUS_ACCESS_VIOLATION},
    };
    for (const Case& c : cases) {
        // The control's input is an 8-byte record: a 32-bit user address, then a 32-bit length.
        // The record itself lies inside the window; it is the range it names that varies. In the
        // second case 0x3FF0 plus 32 is 0x4010, 16 bytes past the end.
        std::memcpy(window->At(record), &c.address, 4);
        std::memcpy(window->At(record) + 4, &c.length, 4);
        Outcome outcome;
        io().DeviceControl(*process, file, IOCTL_LOCK_USER, record, 8, 0, 0, outcome.Callback());
        EXPECT_EQ(outcome.status, c.expected) << std::hex << c.address;
    }
    // Index 15 is the last of the 16 bytes locked in the first case, so the driver's mapping must
    // have covered the full length and led back to the caller's own memory.
    EXPECT_EQ(window->At(kWindowBase + 0x800)[15], 0xAB);
}

TEST_F(IoTest, DirectWriteReachesTheDriverAndEmptyWriteHasNoMdl) {
    PFILE_OBJECT file = OpenEcho();
    window->At(kWindowBase + 0x40)[0] = 7;
    Outcome outcome;
    EXPECT_EQ(io().Write(*process, file, kWindowBase + 0x40, 10, outcome.Callback()),
              STATUS_SUCCESS);
    EXPECT_EQ(outcome.information, 10u);
    EXPECT_EQ(kernel.DebugLog().back(), "write 10 bytes, first 7\n");
    Outcome empty;
    // Address 0 is below the window and Translate gives null for length 0, so success here means
    // that an empty write is not treated as a bad buffer. It still reports once.
    EXPECT_EQ(io().Write(*process, file, 0, 0, empty.Callback()), STATUS_SUCCESS);
    EXPECT_EQ(empty.calls, 1);
}

TEST_F(IoTest, PendingReadCompletedFromAnotherThreadReportsOnce) {
    PFILE_OBJECT file = OpenEcho();
    const ULONG buffer = kWindowBase + 0x1000;
    Outcome outcome;
    EXPECT_EQ(io().Read(*process, file, buffer, 64, outcome.Callback()), STATUS_PENDING);
    EXPECT_EQ(outcome.calls, 0);
    OnAdapterThread([&] {
        PIRP read = TakeRead(*state);
        ASSERT_NE(read, nullptr);
        // The MDL keeps the 32-bit user address, widened to a pointer, for identification. The
        // data is written through the system address obtained below, not through this value.
        EXPECT_EQ(MmGetMdlVirtualAddress(read->MdlAddress),
                  reinterpret_cast<PVOID>(ULONG_PTR{buffer}));
        auto* data =
            static_cast<BYTE*>(MmGetSystemAddressForMdlSafe(read->MdlAddress, NormalPagePriority));
        std::memcpy(data, "frame", 5);
        Finish(read, STATUS_SUCCESS, 5);
    });
    // OnAdapterThread has joined its thread, so the callback has run by now. The information is
    // the 5 bytes the driver finished with, not the 64 that were asked for.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.status, STATUS_SUCCESS);
    EXPECT_EQ(outcome.information, 5u);
    EXPECT_EQ(std::memcmp(window->At(buffer), "frame", 5), 0);
}

TEST_F(IoTest, CancelGoesThroughTheCancelRoutine) {
    PFILE_OBJECT file = OpenEcho();
    // Both files belong to one process and their reads wait in the same driver, so the cancel has
    // to pick requests by file object.
    PFILE_OBJECT other = OpenEcho();
    Outcome mine, theirs;
    io().Read(*process, file, kWindowBase, 16, mine.Callback());
    io().Read(*process, other, kWindowBase + 16, 16, theirs.Callback());
    EXPECT_EQ(io().Cancel(*process, file), STATUS_SUCCESS);
    // Checked straight after Cancel returns: the cancelled read has already reported by then,
    // without another thread or a wait.
    EXPECT_EQ(mine.calls, 1);
    EXPECT_EQ(mine.status, STATUS_CANCELLED);
    EXPECT_EQ(theirs.calls, 0);  // only the named file's requests
    EXPECT_EQ(io().Cancel(*process, other), STATUS_SUCCESS);
    EXPECT_EQ(theirs.status, STATUS_CANCELLED);
}

// Cancel and completion both try to end the same pending read. Whichever takes it out of the
// driver's queue first must be the one to complete it; if both did, the callback would count 2,
// and if neither did, 0.
TEST_F(IoTest, CancelRacingCompletionEndsEachReadExactlyOnce) {
    PFILE_OBJECT file = OpenEcho();
    int cancelled = 0, completed = 0;
    for (int round = 0; round < 200; ++round) {
        Outcome outcome;
        ASSERT_EQ(io().Read(*process, file, kWindowBase, 8, outcome.Callback()), STATUS_PENDING);
        std::atomic<bool> go{false};
        std::thread adapter([&] {
            KernelScope scope(kernel);
            IrqlScope dispatch(DISPATCH_LEVEL);
            // Spins until the main thread is about to cancel, so that the two sides start close
            // together and the order varies between rounds.
            while (!go) {
            }
            // Null means the cancel has already taken the read, and this thread must then leave it
            // alone.
            if (PIRP read = TakeRead(*state)) {
                Finish(read, STATUS_SUCCESS, 8);
            }
        });
        go = true;
        io().Cancel(*process, file);
        // The completion may be running on the adapter thread, so the outcome is read after the
        // join. The join also has to come before go and outcome leave scope, because the thread
        // uses them.
        adapter.join();
        ASSERT_EQ(outcome.calls, 1);
        (outcome.status == STATUS_CANCELLED ? cancelled : completed)++;
    }
    // How the rounds divide depends on scheduling, so only the sum is fixed.
    EXPECT_EQ(cancelled + completed, 200);
}

// Closing has two stages. Cleanup goes to the driver when the process closes its handle; close has
// to wait until no request refers to the file object any more.
TEST_F(IoTest, CloseSendsCleanupAtOnceAndCloseWhenTheLastRequestEnds) {
    PFILE_OBJECT file = OpenEcho();
    Outcome held;
    EXPECT_EQ(io().DeviceControl(*process, file, IOCTL_HOLD, 0, 0, 0, 0, held.Callback()),
              STATUS_PENDING);
    EXPECT_EQ(io().Close(*process, file), STATUS_SUCCESS);
    EXPECT_EQ(state->cleanups, 1);
    EXPECT_EQ(state->closes, 0);  // the held request still uses the file object
    Outcome after;
    // The file object still exists because of the held request, but after Close it no longer
    // counts as a handle of the process.
    EXPECT_EQ(io().DeviceControl(*process, file, IOCTL_ECHO_BUFFERED, 0, 0, 0, 0, after.Callback()),
              STATUS_INVALID_HANDLE);
    EXPECT_EQ(after.calls, 1);

    OnAdapterThread([&] { Finish(state->held, STATUS_SUCCESS, 0); });
    EXPECT_EQ(held.calls, 1);
    EXPECT_EQ(state->closes, 0);  // not on the adapter's thread, at DISPATCH_LEVEL
    // The last request ended at DISPATCH_LEVEL, so the close was put off. This call delivers it on
    // the test's own thread, outside the adapter's IrqlScope.
    io().RunDeferredCloses();
    EXPECT_EQ(state->closes, 1);
}

TEST_F(IoTest, ProcessExitCancelsAndClosesEveryFile) {
    PFILE_OBJECT first = OpenEcho();
    PFILE_OBJECT second = OpenEcho();
    Outcome a, b;
    io().Read(*process, first, kWindowBase, 8, a.Callback());
    io().Read(*process, second, kWindowBase + 8, 8, b.Callback());
    io().ExitProcess(*process);
    EXPECT_EQ(a.status, STATUS_CANCELLED);
    EXPECT_EQ(b.status, STATUS_CANCELLED);
    EXPECT_EQ(a.calls + b.calls, 2);
    EXPECT_EQ(state->cleanups, 2);
    // Both closes have arrived without a call to RunDeferredCloses: once ExitProcess has cancelled
    // the reads, it sees the files through to their close itself.
    EXPECT_EQ(state->closes, 2);
    PFILE_OBJECT file;
    // The test asks for some failure and leaves the status open; file is not read afterwards.
    EXPECT_NE(io().Open(*process, u"\\\\.\\Echo", &file), STATUS_SUCCESS);
}

TEST_F(IoTest, FilesBelongToTheirProcess) {
    PFILE_OBJECT file = OpenEcho();
    // The stranger's window covers the same user addresses, so the address passed below is valid
    // for it too. The refusal comes from the file's owner, not from the buffer.
    auto stranger = io().AttachProcess(std::make_shared<TestWindow>(0x1000));
    Outcome outcome;
    EXPECT_EQ(io().Read(*stranger, file, kWindowBase, 8, outcome.Callback()),
              STATUS_INVALID_HANDLE);
    EXPECT_EQ(io().Close(*stranger, file), STATUS_INVALID_HANDLE);
    // The refused close sent nothing to the driver, and the owner's file is still open.
    EXPECT_EQ(state->cleanups, 0);
}

TEST_F(IoTest, UnloadRemovesTheDeviceAndOpenFilesFindNone) {
    PFILE_OBJECT file = OpenEcho();
    EXPECT_EQ(io().UnloadDriver(driver), STATUS_SUCCESS);
    Outcome outcome;
    EXPECT_EQ(
        io().DeviceControl(*process, file, IOCTL_ECHO_BUFFERED, 0, 0, 0, 0, outcome.Callback()),
        STATUS_NO_SUCH_DEVICE);
    PFILE_OBJECT again;
    EXPECT_EQ(io().Open(*process, u"\\\\.\\Echo", &again), STATUS_OBJECT_NAME_NOT_FOUND);
    // The file outlives its device: requests on it fail, yet the process can still close it.
    EXPECT_EQ(io().Close(*process, file), STATUS_SUCCESS);
    EXPECT_EQ(io().UnloadDriver(driver), STATUS_INVALID_DEVICE_REQUEST);  // already gone
}

// A window of 1 GiB of which only the first kMaxSystemBufferBytes can be touched: a request the
// I/O manager copied whole would fault.
class VastWindow : public UserMemory {
  public:
    static constexpr std::size_t kSize = std::size_t{1} << 30;
    // Reserves the whole range without access, then opens the first part for reading and writing.
    // With MAP_NORESERVE the untouched gigabyte takes no memory. The checks are non-fatal because
    // a constructor cannot use ASSERT.
    VastWindow() {
        base = static_cast<BYTE*>(
            ::mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        EXPECT_NE(base, MAP_FAILED);
        EXPECT_EQ(::mprotect(base, kMaxSystemBufferBytes, PROT_READ | PROT_WRITE), 0);
    }
    ~VastWindow() override { ::munmap(base, kSize); }
    BYTE* Translate(ULONG address, ULONG length) override {
        // For an address below the base this subtraction wraps, but the lower-bound test stands
        // before the sum in the condition, so the wrapped value is not used. A request for the
        // full 1 GiB at the base gives 0 + 2^30, which is not above kSize. The window accepts it,
        // leaving the refusal to the size limit.
        const std::uint64_t offset = std::uint64_t{address} - kWindowBase;
        return length == 0 || address < kWindowBase || offset + length > kSize ? nullptr
                                                                               : base + offset;
    }

  private:
    BYTE* base = nullptr;
};

TEST_F(IoTest, BufferedRequestsBeyondThePoolFailBeforeAnythingIsAllocated) {
    auto vast = std::make_shared<VastWindow>();
    auto asker = io().AttachProcess(vast);
    PFILE_OBJECT file = nullptr;
    ASSERT_EQ(io().Open(*asker, u"\\\\.\\Echo", &file), STATUS_SUCCESS);
    constexpr ULONG kGiB = ULONG{1} << 30;
    constexpr auto kMost = static_cast<ULONG>(kMaxSystemBufferBytes);
    // The size limit must answer before the driver gets to reject the code. If the driver were
    // asked first, the status would not be the one for missing resources.
    const ULONG unknown = CTL_CODE(0x8123, 0xFFF, METHOD_BUFFERED, FILE_ANY_ACCESS);
    struct Case {
        const char* what;
        ULONG code, inLength, outLength;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {"1 GiB in, a code no driver knows", unknown, kGiB, 0, STATUS_INSUFFICIENT_RESOURCES},
        {"1 GiB out", IOCTL_ECHO_BUFFERED, 0, kGiB, STATUS_INSUFFICIENT_RESOURCES},
        {"1 GiB in to a direct request", IOCTL_ECHO_DIRECT, kGiB, 4, STATUS_INSUFFICIENT_RESOURCES},
        {"one byte past the most", IOCTL_ECHO_BUFFERED, kMost + 1, 0,
         STATUS_INSUFFICIENT_RESOURCES},
        {"the most", IOCTL_ECHO_BUFFERED, kMost, kMost, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        // Input and output start at the same address, the part of the window that can be touched.
        // The direct case fails too, because a direct request's input is still copied into a
        // system buffer.
        EXPECT_EQ(io().DeviceControl(*asker, file, c.code, kWindowBase, c.inLength, kWindowBase,
                                     c.outLength, outcome.Callback()),
                  c.expected)
            << c.what;
        EXPECT_EQ(outcome.calls, 1) << c.what;
    }

    // Requests held in the driver keep their buffers: the pool refuses what would pass its
    // limit, and takes requests again once they have ended.
    const ULONG held = static_cast<ULONG>(kSystemBufferPoolBytes / kMaxSystemBufferBytes);
    // One extra slot for the request that is to be refused. Sizing the vector up front keeps the
    // elements in place while their callbacks are outstanding.
    std::vector<Outcome> pending(held + 1);
    for (ULONG i = 0; i < held; ++i) {
        ASSERT_EQ(io().DeviceControl(*asker, file, echo_driver::IOCTL_PEND, 0, 0, kWindowBase,
                                     kMost, pending[i].Callback()),
                  STATUS_PENDING)
            << i;
    }
    // With held requests of the largest size outstanding, even 4 more bytes are refused.
    EXPECT_EQ(io().DeviceControl(*asker, file, echo_driver::IOCTL_PEND, 0, 0, kWindowBase, 4,
                                 pending[held].Callback()),
              STATUS_INSUFFICIENT_RESOURCES);
    // Ends all the held requests, which returns their buffers; the largest request then fits
    // again.
    EXPECT_EQ(io().Cancel(*asker, file), STATUS_SUCCESS);
    Outcome again;
    EXPECT_EQ(io().DeviceControl(*asker, file, IOCTL_ECHO_BUFFERED, kWindowBase, kMost, 0, 0,
                                 again.Callback()),
              STATUS_SUCCESS);
    io().ExitProcess(*asker);
}

TEST(IoKernels, TwoKernelsNeverMeet) {
    Kernel first;
    Kernel second;
    ASSERT_EQ(LoadEcho(first), STATUS_SUCCESS);
    auto window = std::make_shared<TestWindow>(0x1000);
    auto inFirst = first.Io().AttachProcess(window);
    auto inSecond = second.Io().AttachProcess(window);
    PFILE_OBJECT file = nullptr;
    EXPECT_EQ(second.Io().Open(*inSecond, u"\\\\.\\Echo", &file), STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(first.Io().Open(*inFirst, u"\\\\.\\Echo", &file), STATUS_SUCCESS);
    Outcome outcome;
    // The file pointer is valid in the first kernel. The second keeps its own files and does not
    // know it.
    EXPECT_EQ(second.Io().Write(*inSecond, file, kWindowBase, 4, outcome.Callback()),
              STATUS_INVALID_HANDLE);
    ASSERT_EQ(first.Io().Write(*inFirst, file, kWindowBase, 4, outcome.Callback()), STATUS_SUCCESS);
    EXPECT_EQ(first.DebugLog().size(), 1u);
    EXPECT_TRUE(second.DebugLog().empty());
}

TEST(IoWindowProcess, RequestsUseTheProcesssRealWindow) {
    Kernel kernel;
    ASSERT_EQ(LoadEcho(kernel), STATUS_SUCCESS);
    std::shared_ptr<iowindow::IoWindow> window = iowindow::IoWindow::Create(0x10000);
    ASSERT_NE(window, nullptr);
    auto process =
        kernel.Io().AttachProcess(std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)));
    PFILE_OBJECT file = nullptr;
    ASSERT_EQ(kernel.Io().Open(*process, u"\\\\.\\Echo", &file), STATUS_SUCCESS);
    // A buffer has two views of the same bytes: Data() for the test's memory access and
    // UserAddress() for the 32-bit address a request carries.
    iowindow::IoBuffer in = window->Allocate(3);
    iowindow::IoBuffer out = window->Allocate(3);
    std::memcpy(in.Data(), "abc", 3);
    Outcome outcome;
    kernel.Io().DeviceControl(*process, file, IOCTL_ECHO_DIRECT, in.UserAddress(), 3,
                              out.UserAddress(), 3, outcome.Callback());
    EXPECT_EQ(outcome.status, STATUS_SUCCESS);
    EXPECT_EQ(std::memcmp(out.Data(), "abc", 3), 0);
    kernel.Io().ExitProcess(*process);
}

TEST(IoWdm, VersionAnswersFromTheKernelSettings) {
    struct Case {
        KernelSettings settings;
        bool wdm110;
    };
    const Case cases[] = {
        {{1, 0x10}, true}, {{1, 0x20}, true}, {{1, 0x00}, false}, {{0, 0}, false}};
    for (const Case& c : cases) {
        Kernel kernel(c.settings);
        // IoIsWdmVersionAvailable takes no kernel argument and answers for the thread's current
        // one. The question is "at least": settings of 1.20 also offer 1.10.
        KernelScope scope(kernel);
        EXPECT_EQ(IoIsWdmVersionAvailable(1, 0x10) != FALSE, c.wdm110);
    }
}

// A code packs device type << 16, access << 14, function << 2 and method. For function 5 with
// METHOD_IN_DIRECT (1) that is 0x80000000 + 0x14 + 1 = 0x80000015. In the transport example, type
// 0x21 gives 0x00210000, write access (2) gives 0x8000, function 1 gives 4 and the method 2.
TEST(IoControlCodes, LayoutIsThePublishedOne) {
    EXPECT_EQ(CTL_CODE(0x8000, 5, METHOD_IN_DIRECT, FILE_ANY_ACCESS), 0x80000015u);
    EXPECT_EQ(CTL_CODE(0x8000, 7, METHOD_IN_DIRECT, FILE_ANY_ACCESS), 0x8000001Du);
    EXPECT_EQ(CTL_CODE(FILE_DEVICE_TRANSPORT, 1, METHOD_OUT_DIRECT, FILE_WRITE_ACCESS),
              0x00218006u);
    EXPECT_EQ(METHOD_FROM_CTL_CODE(0x80000025), METHOD_IN_DIRECT);
    EXPECT_EQ(DEVICE_TYPE_FROM_CTL_CODE(0x80000028), 0x8000u);
}

using IoDeathTest = IoTest;

TEST_F(IoDeathTest, CompletingAnIrpTwiceIsABug) {
    // The threadsafe style runs the test again in a fresh child process, SetUp included, instead
    // of carrying on in a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PFILE_OBJECT file = OpenEcho();
    EXPECT_DEATH(io().DeviceControl(*process, file, IOCTL_COMPLETE_TWICE, 0, 0, 0, 0, {}),
                 "already completed");
}

TEST(IoMdlDeathTest, FreeingAnMdlTwiceIsABug) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Kernel kernel;
    KernelScope scope(kernel);
    BYTE buffer[16];
    PMDL mdl = IoAllocateMdl(buffer, sizeof(buffer), FALSE, FALSE, nullptr);
    MmBuildMdlForNonPagedPool(mdl);
    // Memory from the nonpaged pool needs no second mapping, so the system address is the buffer's
    // own. The offset below depends on where the stack placed the buffer and is therefore
    // computed, not written as a constant.
    EXPECT_EQ(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority), buffer);
    EXPECT_EQ(MmGetMdlByteOffset(mdl), reinterpret_cast<ULONG_PTR>(buffer) & (PAGE_SIZE - 1));
    IoFreeMdl(mdl);
    EXPECT_DEATH(IoFreeMdl(mdl), "already freed");
}

}  // namespace
