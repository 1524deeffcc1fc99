// The server under more connections than it serves at once: the one too many is told why at
// once, without a thread of its own, and everyone already connected is still served. And a
// burst of completions, more than the process's completion ring holds, all reaching the process.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ddk/kernel.h"
#include "iowindow/io_window.h"
#include "sim_test_driver.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/server.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/unix_socket.h"
#include "testing/eventually.h"
#include "win32/ntstatus.h"

namespace simhost {
namespace {

using namespace transport;

// A process without a window that speaks the protocol by hand.
struct Client {
    UniqueFd socket;
    // Kept for the client's lifetime, because one receive can end in the middle of a frame or
    // bring in bytes of the next one.
    FrameReader reader;

    // A failed connect is recorded as a test failure with the error number, but does not stop the
    // test.
    explicit Client(const std::string& path) {
        int error = 0;
        socket = ConnectUnix(path, &error);
        EXPECT_TRUE(socket) << error;
    }
    // The answer to `request`, or nothing when the connection ended first.
    std::optional<Message> Ask(const Frame& request) {
        SendAll(socket.Get(), request);
        Frame frame;
        // The reader is asked before the socket, so a frame that is already buffered is returned
        // without waiting.
        while (reader.Next(frame) != FrameReader::Result::Frame) {
            pollfd one{socket.Get(), POLLIN, 0};
            BYTE buffer[4096];
            // Ten seconds of silence count as zero bytes, the same as a closed connection, so a
            // server that never answers fails the test instead of hanging it.
            const long n =
                ::poll(&one, 1, 10'000) > 0 ? ReceiveSome(socket.Get(), buffer, nullptr) : 0;
            if (n <= 0) {
                return std::nullopt;
            }
            reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
        }
        DecodeResult decoded = Decode(frame, Receiver::Process);
        // A frame that does not decode also comes back as nothing.
        return decoded ? std::optional<Message>(decoded.decoded->message) : std::nullopt;
    }
    // Introduces the client under this test's own process id. When no usable answer came, the
    // returned one carries the text "no answer", so a test can compare fields directly.
    HelloAnswer Hello() {
        const std::optional<Message> answer =
            Ask(Encode(1, transport::Hello{kProtocolVersion, static_cast<std::uint32_t>(::getpid()),
                                           0, 0, 0, 0}));
        const auto* hello = answer ? std::get_if<HelloAnswer>(&*answer) : nullptr;
        return hello != nullptr ? *hello : HelloAnswer{0, -1, "no answer"};
    }
    // Only the kind of answer counts; the status inside it is not looked at.
    bool Pings() {
        const std::optional<Message> answer = Ask(Encode(2, Ping{}));
        return answer && std::holds_alternative<StatusAnswer>(*answer);
    }
};

// Fills the two places, has three more clients refused one after another, then frees a place and
// checks that it can be taken again.
TEST(ServerTest, AConnectionBeyondTheCapIsRefusedAtOnceAndTheOthersAreServed) {
    char pattern[] = "/tmp/simhost-server-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` must be a writable array; the path is copied
    // only afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    Kernel kernel;
    IoManagerEndpoint endpoint(kernel);
    ServerOptions options;
    options.socketPath = directory + "/simhost.sock";
    options.maxConnections = 2;
    std::vector<std::string> log;
    std::mutex logMutex;
    options.log = [&](const std::string& line) {
        // The server may log from its own threads while the test runs, so the list is guarded on
        // both sides.
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    Server server(endpoint, options);
    std::string error;
    // Listening comes before the thread starts, so the clients below can connect even if Run has
    // not begun yet.
    ASSERT_TRUE(server.Listen(&error)) << error;
    std::thread serving([&] { server.Run(); });

    // Held by pointer so that its socket can be closed in the middle of the test, while `second`
    // stays connected to the end.
    auto first = std::make_unique<Client>(options.socketPath);
    Client second(options.socketPath);
    // Both greetings are answered before anyone else connects, so the two places are surely taken
    // by these clients.
    ASSERT_EQ(first->Hello().status, STATUS_SUCCESS);
    ASSERT_EQ(second.Hello().status, STATUS_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        Client refused(options.socketPath);
        const HelloAnswer answer = refused.Hello();
        EXPECT_EQ(answer.status, STATUS_INSUFFICIENT_RESOURCES);
        EXPECT_NE(answer.message.find("at most 2 connections"), std::string::npos)
            << answer.message;
    }
    // The refused connections must not be counted.
    EXPECT_EQ(server.ConnectionCount(), 2u);
    EXPECT_TRUE(first->Pings());
    EXPECT_TRUE(second.Pings());
    {
        std::lock_guard lock(logMutex);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& line) {
                                    return line.find("at most 2") != std::string::npos;
                                }),
                  1)
            << "a burst of refusals is logged once";
    }

    // Once a connection has ended, a new one is served.
    first.reset();
    // The server notices the closed socket in its own time. Connecting right after the reset could
    // still meet a full server, so the test waits for the count to drop.
    ASSERT_TRUE(testing_support::Eventually([&] { return server.ConnectionCount() < 2; }));
    Client later(options.socketPath);
    EXPECT_EQ(later.Hello().status, STATUS_SUCCESS);
    EXPECT_TRUE(later.Pings());

    // Run has to be told to stop before the join, or the join would wait forever.
    server.RequestStop();
    serving.join();
    std::filesystem::remove_all(directory);
}

TEST(ServerTest, ABurstOfCompletionsBeyondTheRingAllReachTheProcess) {
    char pattern[] = "/tmp/simhost-server-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    Kernel kernel;
    ASSERT_EQ(simtest::LoadSimTestDriver(kernel), STATUS_SUCCESS);
    IoManagerEndpoint endpoint(kernel);
    ServerOptions options;
    // Built from the same directory the client is given below, so both sides arrive at the same
    // socket path.
    options.socketPath = simclient::SocketPathIn(directory);
    Server server(endpoint, options);
    std::string error;
    ASSERT_TRUE(server.Listen(&error)) << error;
    std::thread serving([&] { server.Run(); });
    {
        // The window is declared before the connection that uses it and so is destroyed after it.
        // The block ends both before the server is stopped.
        auto window = iowindow::IoWindow::Create(4 << 20);
        simclient::ConnectOptions connect;
        connect.directory = directory;
        connect.window = window.get();
        // The client must reach the server of this test, not start another when it finds none.
        connect.startIfAbsent = false;
        std::shared_ptr<simclient::Connection> connection =
            simclient::ConnectToSimhost(connect).connection;
        ASSERT_TRUE(connection);
        std::uint32_t file = 0;
        ASSERT_EQ(connection->Open(simtest::kDeviceName, &file), STATUS_SUCCESS);

        // Each completion takes 24 bytes of the ring's 64 KiB: 4000 of them overflow it unless
        // the process's reader keeps up, and then go over the socket.
        constexpr int kPended = 4000;
        // One ULONG slot for each request, so no two completions write to the same place.
        iowindow::IoBuffer values = window->Allocate(kPended * sizeof(ULONG));
        std::mutex mutex;
        int ended = 0, wrong = 0;
        for (int i = 0; i < kPended; ++i) {
            const NTSTATUS returned = connection->DeviceControl(
                file, simtest::IOCTL_SIMTEST_PEND, nullptr, 0, values.Data() + i * sizeof(ULONG),
                sizeof(ULONG), [&](NTSTATUS status, ULONG information) {
                    // Completions may arrive on another thread while this loop is still sending,
                    // so both counters are touched only under the mutex.
                    std::lock_guard lock(mutex);
                    ++ended;
                    // Adds 1 when either the status or the byte count is off, so one check at the
                    // end covers all 4000.
                    wrong += status != STATUS_SUCCESS || information != sizeof(ULONG);
                });
            // Each request has to stay pending, as the burst comes from releasing them together.
            ASSERT_EQ(returned, STATUS_PENDING);
        }
        iowindow::IoBuffer release = window->Allocate(sizeof(ULONG));
        const ULONG value = 77;
        std::memcpy(release.Data(), &value, sizeof(value));
        NTSTATUS released = STATUS_PENDING;
        // The callback must have run by the time this call returns, since `released` is read on
        // the next line without waiting.
        connection->DeviceControl(file, simtest::IOCTL_SIMTEST_RELEASE, release.Data(),
                                  sizeof(ULONG), nullptr, 0,
                                  [&](NTSTATUS status, ULONG) { released = status; });
        EXPECT_EQ(released, STATUS_SUCCESS);
        // The mutex is held only for each look at the counter, leaving the callbacks free to run
        // in between.
        EXPECT_TRUE(testing_support::Eventually([&] {
            std::lock_guard lock(mutex);
            return ended == kPended;
        }));
        std::lock_guard lock(mutex);
        // Checked again outside the wait so that a failure prints how many arrived.
        EXPECT_EQ(ended, kPended);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(connection->RequestsInFlight(), 0u);
        ULONG last = 0;
        // Reads the slot of the last request, at byte 3999 * 4 = 15996. The 77 handed to the
        // release request must have reached it, so the data arrived and not just the completion.
        std::memcpy(&last, values.Data() + (kPended - 1) * sizeof(ULONG), sizeof(last));
        EXPECT_EQ(last, value);
    }
    server.RequestStop();
    serving.join();
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace simhost
