// The session and the in-process transport: the Win32 file and device calls reach a driver and
// come back, synchronously and overlapped; a request no well-behaved client sends is refused as
// a violation; a process that goes away leaves nothing open in the kernel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <variant>

#include "ddk/io_manager.h"
#include "ddk/io_window_memory.h"
#include "iowindow/io_window_view.h"
#include "sim_test_client.h"
#include "sim_test_driver.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/session.h"
#include "simhost/transport/request_channel.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/file_channel.h"
#include "win32/file_status.h"

namespace simhost {
namespace {

using namespace transport;
using simtest::SimTestCounts;

class RecordingSink final : public FrameSink {
  public:
    // Decodes as the process would, so a message that only simhost may receive fails the test
    // here. The assertion returns from Send alone, leaving the bad frame unrecorded.
    void Send(Frame frame) override {
        std::lock_guard lock(mutex);
        auto decoded = Decode(frame, Receiver::Process);
        ASSERT_TRUE(decoded) << decoded.error;
        messages.push_back(std::move(decoded.decoded->message));
    }
    // Returns a copy of the newest message. If that message has another type, std::get throws and
    // the test fails, so a call also proves which kind of message came last.
    template <class T>
    T Last() {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(messages.empty());
        return messages.empty() ? T{} : std::get<T>(messages.back());
    }

  private:
    std::mutex mutex;
    std::vector<Message> messages;
};

// Each test starts with the test driver loaded and one file already open on it, the observer's.
// Every openFiles count below therefore includes that one: a test that cleaned up completely sees
// 1, not 0.
class SessionTest : public ::testing::Test {
  protected:
    static constexpr pid_t kObserverPid = 4711;

    void SetUp() override {
        ASSERT_EQ(simtest::LoadSimTestDriver(kernel), STATUS_SUCCESS);
        observerWindow = iowindow::IoWindow::Create(1 << 20);
        observer = ConnectInProcess(endpoint, observerWindow, kObserverPid);
        ASSERT_EQ(observer->Open(simtest::kDeviceName, &observerFile), STATUS_SUCCESS);
    }
    // Ends the observer's connection while the endpoint and the kernel it uses still exist.
    void TearDown() override { observer.reset(); }

    // What the driver holds, asked through a connection of its own.
    SimTestCounts Counts() {
        SimTestCounts counts{};
        NTSTATUS ended = STATUS_PENDING;
        // The callback writes to locals of this function, so the request has to end before
        // DeviceControl returns. Starting from STATUS_PENDING makes the check below fail if the
        // callback has not run by then.
        observer->DeviceControl(observerFile, simtest::IOCTL_SIMTEST_COUNT, nullptr, 0, &counts,
                                sizeof(counts), [&](NTSTATUS status, ULONG) { ended = status; });
        EXPECT_EQ(ended, STATUS_SUCCESS);
        return counts;
    }

    std::shared_ptr<UserMemory> MemoryOf(const std::shared_ptr<iowindow::IoWindow>& window) {
        return std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window));
    }

    // The order matters: the endpoint is built on the kernel, and members are destroyed in
    // reverse, so the connection goes first and the kernel last.
    Kernel kernel;
    IoManagerEndpoint endpoint{kernel};
    std::shared_ptr<iowindow::IoWindow> observerWindow;
    std::shared_ptr<simclient::Connection> observer;
    std::uint32_t observerFile = 0;
};

TEST_F(SessionTest, Win32CallsRoundTripSynchronouslyAndOverlapped) {
    auto window = iowindow::IoWindow::Create(1 << 20);
    win32::DeviceChannelScope scope(ConnectInProcess(endpoint, window));
    HANDLE device = CreateFileW(simtest::kDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);

    // Synchronous, from ordinary memory (copied through the window) and from the window itself.
    BYTE in[3] = {1, 2, 3}, out[8] = {};
    DWORD bytes = 0;
    // The driver's echo adds one to each byte, so 1, 2, 3 comes back as 2, 3, 4. The output has
    // room for 8 bytes but only 3 are answered, which is why out[3] must still be 0.
    ASSERT_TRUE(
        DeviceIoControl(device, simtest::IOCTL_SIMTEST_ECHO, in, 3, out, 8, &bytes, nullptr));
    EXPECT_EQ(bytes, 3u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(out[3], 0) << "bytes past the answer are left alone";
    iowindow::IoBuffer shared = window->Allocate(4);
    shared.Data()[0] = 41;
    // Input and output are the same window buffer here, so the single byte 41 is replaced in place
    // by 42.
    ASSERT_TRUE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_ECHO, shared.Data(), 1,
                                shared.Data(), 4, &bytes, nullptr));
    EXPECT_EQ(shared.Data()[0], 42);

    // Overlapped: pends, is incomplete, then ends when another handle releases it.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ULONG value = 0;
    // From here until the request ends, value and overlapped belong to the pending call and must
    // stay alive. The byte count pointer is null because the count is fetched later through
    // GetOverlappedResult.
    EXPECT_FALSE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_PEND, nullptr, 0, &value,
                                 sizeof(value), nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ULONG release = 0xC0FFEE;
    // Passing no OVERLAPPED makes this call wait for its own end, although the handle was opened
    // for overlapped use. Its four input bytes become the output of the pended request, so value
    // turns into 0xC0FFEE.
    ASSERT_TRUE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_RELEASE, &release, 4, nullptr, 0,
                                &bytes, nullptr));
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(value, 0xC0FFEEu);
    EXPECT_EQ(overlapped.Internal, static_cast<ULONG_PTR>(STATUS_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    // Cancelled: the overlapped result is the abort.
    EXPECT_FALSE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_PEND, nullptr, 0, &value,
                                 sizeof(value), nullptr, &overlapped));
    ASSERT_TRUE(CancelIo(device));
    // Waiting with TRUE keeps the check independent of whether the cancelled request has already
    // ended when CancelIo returns.
    EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));

    // Reads and writes.
    BYTE data[5] = {};
    ASSERT_TRUE(ReadFile(device, data, 5, &bytes, nullptr));
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(data[4], simtest::kReadByte);
    ASSERT_TRUE(WriteFile(device, data, 5, &bytes, nullptr));
    EXPECT_EQ(bytes, 5u);
    // An overlapped read is queued without waiting for an answer: it says pending even though
    // the driver ended it at once, and its end comes through the OVERLAPPED.
    BYTE queued[5] = {};
    EXPECT_FALSE(ReadFile(device, queued, 5, &bytes, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(queued[4], simtest::kReadByte) << "copied back into the caller's buffer";

    // The observer's file and this device make two.
    EXPECT_EQ(Counts().openFiles, 2u);
    EXPECT_TRUE(CloseHandle(device));
    EXPECT_EQ(Counts().openFiles, 1u) << "only the observer's file is left";
    EXPECT_FALSE(
        DeviceIoControl(device, simtest::IOCTL_SIMTEST_ECHO, in, 3, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
}

TEST_F(SessionTest, ACallWithoutOverlappedWaitsUntilTheRequestEnds) {
    auto window = iowindow::IoWindow::Create(1 << 20);
    win32::DeviceChannelScope scope(ConnectInProcess(endpoint, window));
    HANDLE device = CreateFileA("\\\\.\\SimTest", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    ULONG value = 0;
    DWORD bytes = 0;
    BOOL ended = FALSE;
    // The call blocks until someone releases the request, so it needs a thread of its own. Its
    // results are plain variables, which the test reads only after join.
    std::thread waiter([&] {
        ended = DeviceIoControl(device, simtest::IOCTL_SIMTEST_PEND, nullptr, 0, &value,
                                sizeof(value), &bytes, nullptr);
    });
    // The release must not be sent before the driver holds the request, or it would find nothing
    // to end and the waiter would block forever. The observer's connection does the asking, so the
    // blocked call is not disturbed.
    while (Counts().pending == 0) {
        std::this_thread::yield();
    }
    ULONG release = 7;
    // This uses the very handle the other thread is blocked on, so it also shows that a waiting
    // call does not hold up further calls on the same file.
    ASSERT_TRUE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_RELEASE, &release, 4, nullptr, 0,
                                nullptr, nullptr));
    waiter.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(bytes, 4u);
    CloseHandle(device);
}

// The kernel side's failures have to arrive as the Win32 codes a caller of CreateFile expects.
// CREATE_NEW on a device that exists is refused as already existing, while the missing names all
// give file not found.
TEST_F(SessionTest, OpenFailuresAreWin32Errors) {
    auto window = iowindow::IoWindow::Create(1 << 20);
    win32::DeviceChannelScope scope(ConnectInProcess(endpoint, window));
    struct Case {
        const char* name;
        DWORD disposition;
        LONG error;
    } cases[] = {
        {"\\\\.\\NoSuchDevice", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"C:\\boot.ini", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"\\\\.\\SimTest", CREATE_NEW, ERROR_ALREADY_EXISTS},
        {"UIO1:", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateFileA(c.name, GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.name;
    }
}

TEST_F(SessionTest, RequestsNoClientSendsAreViolations) {
    auto window = iowindow::IoWindow::Create(1 << 16);
    const ULONG base = window->UserBase();
    // The first address past the window, so a range may end here but not start here.
    const ULONG end = base + static_cast<ULONG>(window->Size());

    // A file of another process.
    auto other = std::make_shared<RecordingSink>();
    // This session stays alive through the whole test. Its file number therefore names a file that
    // really is open, just not in the session that tries to use it, and it adds one to every
    // openFiles count below.
    Session otherSession(endpoint, MemoryOf(iowindow::IoWindow::Create(1 << 16)), other, 2);
    std::string violation;
    ASSERT_TRUE(otherSession.Handle(Encode(1, Open{simtest::kDeviceName}), violation));
    const std::uint32_t foreign = other->Last<OpenAnswer>().file;

    struct Case {
        const char* what;
        std::function<Frame(std::uint32_t file)> frame;
    };
    const Case cases[] = {
        {"another process's file",
         [&](std::uint32_t) {
             return Encode(2, DeviceControl{foreign, 1, simtest::IOCTL_SIMTEST_ECHO, 0, 0, 0, 0});
         }},
        {"a file never opened",
         [&](std::uint32_t file) { return Encode(2, transport::Cancel{file + 1000}); }},
        {"input below the window",
         [&](std::uint32_t file) {
             // 0x1000 is expected to lie below the window's base.
             return Encode(2, DeviceControl{file, 1, simtest::IOCTL_SIMTEST_ECHO, 0x1000, 4, 0, 0});
         }},
        {"output running past the window's end",
         [&](std::uint32_t file) {
             // Two bytes are inside and two outside: end - 2 plus 4 is end + 2.
             return Encode(2,
                           DeviceControl{file, 1, simtest::IOCTL_SIMTEST_ECHO, 0, 0, end - 2, 4});
         }},
        {"a range that wraps 32 bits",
         [&](std::uint32_t file) {
             // 0xFFFFFFF0 + 0x20 is 0x100000010, which is 0x10 in 32 bits. A bounds check that
             // compared the wrapped sum with the window's end would let it through.
             return Encode(2, transport::Read{file, 1, 0xFFFFFFF0, 0x20});
         }},
        {"a queued read whose range wraps 32 bits",
         [&](std::uint32_t file) {
             // A queued read gets no answer, hence sequence 0, but its range has to be checked all
             // the same.
             return Encode(0, transport::ReadQueued{file, 1, 0xFFFFFFF0, 0x20});
         }},
        {"a write starting at the end",
         [&](std::uint32_t file) {
             return Encode(2, transport::Write{file, 1, end, 1});
         }},
        {"an answer slot past the window's end",
         [&](std::uint32_t) {
             // The slot would reach four bytes past the end.
             return WithAnswerSlot(Encode(2, Ping{}), end - kAnswerSlotSize + 4);
         }},
        {"an answer slot not on a 4-byte boundary",
         [&](std::uint32_t file) {
             // The address is inside the window and the read itself is empty, so the alignment is
             // all there is to refuse.
             return WithAnswerSlot(Encode(2, transport::Read{file, 1, 0, 0}), base + 2);
         }},
        {"an answer slot on a request answered otherwise",
         [&](std::uint32_t) {
             // The slot address is a good one; the refusal must come from the request's row in the
             // message table.
             return WithAnswerSlot(Encode(2, transport::GetForeground{}), base);
         }},
        {"a second Hello",
         [&](std::uint32_t) {
             // The session was built with its memory and process id already given, so any Hello
             // that reaches Handle counts as a second one.
             return Encode(2, Hello{kProtocolVersion, 1, 0, 0, 0, 0});
         }},
        {"an answer sent to simhost", [&](std::uint32_t) { return Encode(2, StatusAnswer{0}); }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh session, because a violation is meant to end the connection. The
        // successful Open first shows that the session works, so the refusal that follows is due
        // to the case's frame alone.
        auto sink = std::make_shared<RecordingSink>();
        Session session(endpoint, MemoryOf(window), sink, 1);
        ASSERT_TRUE(session.Handle(Encode(1, Open{simtest::kDeviceName}), violation));
        const std::uint32_t file = sink->Last<OpenAnswer>().file;
        // The string is shared by all cases; without this an earlier message could pass for this
        // one's.
        violation.clear();
        EXPECT_FALSE(session.Handle(c.frame(file), violation)) << c.what;
        EXPECT_FALSE(violation.empty()) << c.what;
        // Ending the refused session must close the file it opened, which brings the count back to
        // two.
        session.End();
        EXPECT_EQ(Counts().openFiles, 2u) << c.what << ": the observer's and the other's";
    }
    // The same requests inside the window are served.
    auto sink = std::make_shared<RecordingSink>();
    Session session(endpoint, MemoryOf(window), sink, 1);
    ASSERT_TRUE(session.Handle(Encode(1, Open{simtest::kDeviceName}), violation));
    const std::uint32_t file = sink->Last<OpenAnswer>().file;
    // The last four bytes of the window: the range ends exactly at end, the furthest a valid one
    // can reach.
    EXPECT_TRUE(session.Handle(Encode(2, transport::Read{file, 1, end - 4, 4}), violation))
        << violation;
    EXPECT_EQ(sink->Last<IoAnswer>().status, STATUS_SUCCESS);
    EXPECT_EQ(sink->Last<IoAnswer>().information, 4u);

    // Answers asked into a slot come there, and not over the connection.
    iowindow::IoBuffer slot = window->Allocate(kAnswerSlotSize);
    // Reads 8 bytes where the read before took 4. An answer wrongly sent over the connection would
    // thus show up as information 8 in the sink, while the slot is expected to hold the 8.
    EXPECT_TRUE(session.Handle(
        WithAnswerSlot(Encode(3, transport::Read{file, 2, end - 8, 8}), slot.UserAddress()),
        violation))
        << violation;
    EXPECT_EQ(WaitForSlot(slot.Data()), kSlotReady);
    DecodeResult answer = Decode(SlotFrame(slot.Data()), Receiver::Process);
    ASSERT_TRUE(answer) << answer.error;
    EXPECT_EQ(answer.decoded->sequence, 3u);
    EXPECT_EQ(std::get<IoAnswer>(answer.decoded->message),
              (IoAnswer{STATUS_SUCCESS, 1, STATUS_SUCCESS, 8}));
    EXPECT_EQ(sink->Last<IoAnswer>().information, 4u) << "nothing more was sent";

    iowindow::IoBuffer second = window->Allocate(kAnswerSlotSize);
    EXPECT_TRUE(session.Handle(WithAnswerSlot(Encode(4, Ping{}), second.UserAddress()), violation));
    EXPECT_EQ(WaitForSlot(second.Data()), kSlotReady);
    // An answer to the Ping sent over the connection would also be caught, since the last message
    // would no longer be the first read's answer.
    EXPECT_EQ(sink->Last<IoAnswer>().information, 4u);

    // A queued read gets no answer: its end, at once here, comes as a completion.
    EXPECT_TRUE(session.Handle(Encode(0, ReadQueued{file, 3, end - 4, 4}), violation)) << violation;
    // The completion names its request by io number, 3, as there is no sequence to match it to.
    EXPECT_EQ(sink->Last<IoCompleted>(), (IoCompleted{3, STATUS_SUCCESS, 4}));
}

TEST_F(SessionTest, AnIoNumberStillInFlightCannotBeReused) {
    auto sink = std::make_shared<RecordingSink>();
    Session session(endpoint, MemoryOf(iowindow::IoWindow::Create(1 << 16)), sink, 1);
    std::string violation;
    ASSERT_TRUE(session.Handle(Encode(1, Open{simtest::kDeviceName}), violation));
    const std::uint32_t file = sink->Last<OpenAnswer>().file;
    ASSERT_TRUE(session.Handle(
        Encode(2, DeviceControl{file, 5, simtest::IOCTL_SIMTEST_PEND, 0, 0, 0, 0}), violation));
    EXPECT_EQ(sink->Last<IoAnswer>().returned, STATUS_PENDING);
    // Uses a different control code, so the refusal rests on the number 5 alone. A completion
    // carries only the io number, and two requests sharing one could not be told apart.
    EXPECT_FALSE(session.Handle(
        Encode(3, DeviceControl{file, 5, simtest::IOCTL_SIMTEST_ECHO, 0, 0, 0, 0}), violation));
    EXPECT_NE(violation.find("in flight"), std::string::npos);
}

TEST_F(SessionTest, AProcessThatGoesAwayLeavesNothingOpen) {
    auto sink = std::make_shared<RecordingSink>();
    {
        // The session lives in an inner block and End is never called, so its destructor has to do
        // the cleaning up.
        Session session(endpoint, MemoryOf(iowindow::IoWindow::Create(1 << 16)), sink, 1);
        std::string violation;
        for (std::uint32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(session.Handle(Encode(1, Open{simtest::kDeviceName}), violation));
            const std::uint32_t file = sink->Last<OpenAnswer>().file;
            // The io numbers 1, 2 and 3 differ because all three requests stay in flight together.
            // The sequence numbers may repeat from round to round, as each request has been
            // answered before the next is sent.
            ASSERT_TRUE(session.Handle(
                Encode(2, DeviceControl{file, i + 1, simtest::IOCTL_SIMTEST_PEND, 0, 0, 0, 0}),
                violation));
        }
        // Three files of this session plus the observer's.
        EXPECT_EQ(Counts().openFiles, 4u);
        EXPECT_EQ(Counts().pending, 3u);
    }
    EXPECT_EQ(Counts().openFiles, 1u);
    EXPECT_EQ(Counts().pending, 0u);
    // The count was asked for by the observer, so the driver must see its process id and not the 1
    // of the session that just ended.
    EXPECT_EQ(Counts().callerPid, static_cast<ULONG>(kObserverPid)) << "drivers see who asks";
}

TEST_F(SessionTest, AViolationClosesOnlyThatConnection) {
    auto window = iowindow::IoWindow::Create(1 << 20);
    std::shared_ptr<simclient::Connection> hostile = ConnectInProcess(endpoint, window);
    std::uint32_t file = 0;
    ASSERT_EQ(hostile->Open(simtest::kDeviceName, &file), STATUS_SUCCESS);
    // No file with this number was opened here. The client sees no error for the call itself, only
    // its connection breaking, and the next call fails the same way.
    EXPECT_EQ(hostile->Cancel(file + 77), STATUS_PIPE_BROKEN);
    EXPECT_TRUE(hostile->Broken());
    EXPECT_EQ(hostile->Ping(), STATUS_PIPE_BROKEN);
    // The observer shares the endpoint and the kernel with the broken connection, and must go on
    // working.
    EXPECT_EQ(observer->Ping(), STATUS_SUCCESS);
    EXPECT_EQ(Counts().openFiles, 1u) << "the broken connection's file was closed";
}

TEST_F(SessionTest, AConnectionLetGoOnItsOwnDeliveryThreadEndsCleanly) {
    // The completion of a pended request holds the last reference to its connection, so the
    // connection ends on the thread that delivers that completion.
    auto connection = ConnectInProcess(endpoint, iowindow::IoWindow::Create(1 << 20));
    std::uint32_t file = 0;
    ASSERT_EQ(connection->Open(simtest::kDeviceName, &file), STATUS_SUCCESS);
    // Atomic because the completion sets it on the delivery thread while this one reads it.
    std::atomic<bool> completed{false};
    // The reference is moved in, so the test keeps none, and the pended request alone keeps the
    // connection alive until it completes.
    EXPECT_TRUE(simtest::PendHoldingTheConnection(std::move(connection), file, completed));
    // The release has to come through the observer, since the test no longer has the other
    // connection to send it on.
    EXPECT_EQ(simtest::ReleasePending(*observer, observerFile), STATUS_SUCCESS);
    // Its end closes its file on the kernel side, as a process's exit would.
    for (int i = 0; i < 2000 && Counts().openFiles != 1; ++i) {
        // The file is closed on another thread at a moment the test cannot wait for directly, so
        // it polls, for about two seconds at least before giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(completed.load());
    EXPECT_EQ(Counts().openFiles, 1u);
}

}  // namespace
}  // namespace simhost
