// simhost as a daemon, end to end: started in a temporary directory (on demand, by a client),
// serving the Win32 device calls of several processes, cleaning up after a process killed with
// SIGKILL, throwing out hostile clients while serving the others, refusing to start twice, and
// stopping on `simhost stop` and on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "iowindow/io_window.h"
#include "sim_test_client.h"
#include "sim_test_driver.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/lifecycle.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"
#include "simhost/transport/unix_socket.h"
#include "testing/eventually.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/file_channel.h"
#include "win32/file_status.h"

// Drives a real simhost binary from a gtest process and judges it from outside: by exit codes, the
// files in its directory, its log and its answers. The fixture gives each test a fresh directory
// and exports it in the environment, which spawned programs inherit. Ordinary traffic goes through
// simclient connections, which start the daemon when none is running; RawClient builds its own
// frames, so it can also send broken ones, but it needs a daemon that is already up. What the
// daemon does after a peer vanishes or a signal arrives happens in its own time, so those checks
// poll with Eventually.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace transport;
using simtest::SimTestCounts;

// Exit codes run from 0 to 255, so a code of -1 cannot be mistaken for one: it means the program
// was ended by a signal or never ran.
struct Ran {
    int code = -1;
    std::string output;  // stdout and stderr
};

// Runs a program to its end; its output is collected.
Ran RunProgram(std::vector<std::string> args) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go into one pipe, so a test can search the output without knowing which stream
    // a message was written to.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in `args`, which is taken by value and lives until the
    // function returns, well past the spawn.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a path. It returns an
    // error number, with 0 for success.
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    Ran ran;
    char chunk[512];
    ssize_t n;
    // read returns 0 only when no process holds the write end any more, which is why the parent
    // closed its own copy first. Reading to the end before waitpid matters too: a program that
    // writes more than the pipe holds would block, and waiting for it first would never finish.
    while ((n = ::read(fds[0], chunk, sizeof(chunk))) > 0) {
        ran.output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// The daemon is another process: waits run on the real clock.
using testing_support::Eventually;

// Gone, or a zombie its new parent has not reaped yet: a detached daemon's parent is init.
bool Ended(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the process exists. It succeeds for a zombie
    // as well, hence the look into /proc below.
    if (::kill(pid, 0) != 0) {
        return true;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A zombie's line reads "State: Z (zombie)", a sleeping process has "S (sleeping)"; only
        // the first counts as ended.
        if (line.starts_with("State:")) {
            return line.find('Z') != std::string::npos;
        }
    }
    // No state line was found: the process went away between the kill and the read.
    return true;
}

// Asks only for presence, so it works for the socket too, which an ifstream could not open.
bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// gtest builds a new fixture for each test, so directory, windows and connections are not shared
// between tests. The environment variables belong to the whole process, though: a test may change
// them, because the next SetUp sets them again.
class DaemonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/simhost-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        ::setenv("SIMHOST_DIR", directory.c_str(), 1);
        ::setenv("SIMHOST_BIN", TEST_DAEMON_BIN, 1);
    }
    void TearDown() override {
        connections.clear();
        // The result is not checked: a test may have stopped the daemon itself or never started
        // one, and stop then reports that none is running. It has to run before the directory
        // goes, since the directory is how it finds the daemon.
        RunProgram({TEST_DAEMON_BIN, "--dir", directory, "stop"});
        std::filesystem::remove_all(directory);
    }

    // A connection of a simulated process of our own (its own window), starting simhost.
    std::shared_ptr<simclient::Connection> Connect() {
        simclient::ConnectOptions options;
        options.directory = directory;
        // Each connection gets a window of its own, 1 MiB in size. The options take only a raw
        // pointer to it, so the fixture keeps the owner.
        auto window = iowindow::IoWindow::Create(1 << 20);
        windows.push_back(window);
        options.window = window.get();
        simclient::ConnectResult result = simclient::ConnectToSimhost(options);
        // This does not end the test; the caller gets null and has to check it with ASSERT_TRUE
        // before using the connection.
        EXPECT_TRUE(result.connection) << result.error;
        if (result.connection) {
            // The fixture's reference keeps the connection alive after the test drops its own. A
            // test that wants the connection to end earlier has to remove this entry as well.
            connections.push_back(result.connection);
        }
        return result.connection;
    }

    // The first line of the pid file as text, ready to be searched for in messages; empty when
    // there is no such file.
    std::string Pid() {
        std::ifstream file(simhost::PidPathIn(directory));
        std::string pid;
        std::getline(file, pid);
        return pid;
    }

    // Reads the whole log anew on each call, so it can be polled; a missing log gives an empty
    // string.
    std::string Log() {
        std::ifstream file(simhost::LogPathIn(directory));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string directory;
    // Declared before `connections` and therefore destroyed after them, so a window outlives the
    // connection that was given its address.
    std::vector<std::shared_ptr<iowindow::IoWindow>> windows;
    std::vector<std::shared_ptr<simclient::Connection>> connections;
};

// What the driver holds, asked through `connection`'s own file.
SimTestCounts Counts(simclient::Connection& connection, std::uint32_t file) {
    SimTestCounts counts{};
    // Starts as pending, so the check after the call also proves that the completion ran before
    // DeviceControl returned.
    NTSTATUS ended = STATUS_PENDING;
    connection.DeviceControl(file, simtest::IOCTL_SIMTEST_COUNT, nullptr, 0, &counts,
                             sizeof(counts), [&](NTSTATUS status, ULONG) { ended = status; });
    EXPECT_EQ(ended, STATUS_SUCCESS);
    return counts;
}

TEST_F(DaemonTest, AClientStartsSimhostOnDemandAndASecondStartIsRefused) {
    // With no socket beforehand, the successful Connect that follows can only mean that the client
    // started the daemon.
    ASSERT_FALSE(Exists(directory + "/simhost.sock"));
    auto connection = Connect();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->Ping(), STATUS_SUCCESS);
    const std::string pid = Pid();
    EXPECT_FALSE(pid.empty());

    struct stat info;
    ASSERT_EQ(::stat((directory + "/simhost.sock").c_str(), &info), 0);
    // The mask removes the file type bits from st_mode. Mode 0600 leaves the socket to its owner,
    // and 0700 below keeps other users out of the whole directory.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(Exists(directory + "/scenario.json"));
    EXPECT_NE(Log().find("serving " + directory), std::string::npos);

    // Even with --detach the refusal has to reach the caller, as exit code and as text naming the
    // directory and the pid of the running daemon.
    Ran second = RunProgram({TEST_DAEMON_BIN, "--dir", directory, "serve", "--detach"});
    EXPECT_EQ(second.code, simhost::kExitAlreadyRunning);
    EXPECT_NE(second.output.find("already running in " + directory + " (pid " + pid + ")"),
              std::string::npos)
        << second.output;
    // A second client finds the running one instead of starting another.
    auto another = Connect();
    ASSERT_TRUE(another);
    // An unchanged pid file shows that the second connection went to the first daemon.
    EXPECT_EQ(Pid(), pid);
}

TEST_F(DaemonTest, ClientsSayWhySimhostCannotStart) {
    ::setenv("SIMHOST_BIN", (directory + "/missing-simhost").c_str(), 1);
    // No window is set, because neither attempt is meant to get as far as a connection.
    simclient::ConnectOptions options;
    options.directory = directory;
    simclient::ConnectResult result = simclient::ConnectToSimhost(options);
    EXPECT_FALSE(result.connection);
    EXPECT_NE(result.error.find("SIMHOST_BIN"), std::string::npos) << result.error;

    const std::string failing = directory + "/failing-simhost";
    // The temporary stream closes the file at the end of this statement. That has to happen before
    // the script is started, since Linux refuses to execute a file that is still open for writing.
    std::ofstream(failing) << "#!/bin/sh\necho 'the scenario is broken' >&2\nexit 1\n";
    ::chmod(failing.c_str(), 0700);
    ::setenv("SIMHOST_BIN", failing.c_str(), 1);
    result = simclient::ConnectToSimhost(options);
    EXPECT_FALSE(result.connection);
    // The text comes from the script's stderr, so the client must have collected the output of the
    // program it started.
    EXPECT_NE(result.error.find("the scenario is broken"), std::string::npos) << result.error;

    // The Win32 call fails with an error of its own, the reason goes to stderr.
    EXPECT_EQ(
        CreateFileW(simtest::kDeviceName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    // SIMHOST_BIN still names the failing script, so the open above met the same failed start. The
    // error is read right after the call, before another call can replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(DaemonTest, DeviceControlRoundTripsThroughTheDaemon) {
    auto connection = Connect();
    ASSERT_TRUE(connection);
    win32::DeviceChannelScope scope(connection);
    HANDLE device = CreateFileW(simtest::kDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);

    BYTE in[4] = {10, 20, 30, 40}, out[4] = {};
    DWORD bytes = 0;
    ASSERT_TRUE(
        DeviceIoControl(device, simtest::IOCTL_SIMTEST_ECHO, in, 4, out, 4, &bytes, nullptr));
    EXPECT_EQ(bytes, 4u);
    // The last byte went in as 40. Getting 41 rules out both an output buffer that was never
    // written, which would hold 0, and a plain copy of the input.
    EXPECT_EQ(out[3], 41);

    // Auto-reset and initially not signalled, so the wait below can only be satisfied by the
    // completion.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ULONG value = 0;
    // The request stays open after this call returns, so `value`, `overlapped` and the event must
    // live until the wait below is over.
    EXPECT_FALSE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_PEND, nullptr, 0, &value,
                                 sizeof(value), nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // The release completes the pended request with the value it carries: 99 arrives in `value`,
    // which held 0, and the length reported is the 4 bytes of a ULONG.
    ULONG release = 99;
    ASSERT_TRUE(DeviceIoControl(device, simtest::IOCTL_SIMTEST_RELEASE, &release, 4, nullptr, 0,
                                &bytes, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, 10'000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(value, 99u);
    CloseHandle(event);
    CloseHandle(device);
}

TEST_F(DaemonTest, AClientKilledWithSigkillLeavesNothingBehind) {
    auto connection = Connect();
    ASSERT_TRUE(connection);
    std::uint32_t file = 0;
    ASSERT_EQ(connection->Open(simtest::kDeviceName, &file), STATUS_SUCCESS);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The client gets no arguments; the directory reaches it through the environment set in SetUp.
    char* argv[] = {const_cast<char*>(TEST_CLIENT_BIN), nullptr};
    pid_t client = 0;
    ASSERT_EQ(::posix_spawn(&client, TEST_CLIENT_BIN, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string said;
    char chunk[64];
    ssize_t n;
    // Stops at the newline and not at end of file, because the client stays alive after reporting.
    // If it dies early, read returns 0, the loop ends and the comparison below fails.
    while (said.find('\n') == std::string::npos && (n = ::read(fds[0], chunk, sizeof(chunk))) > 0) {
        said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ASSERT_EQ(said, "ready\n");
    SimTestCounts counts = Counts(*connection, file);
    // One file is this test's own and the other the client's; the single pending request is the
    // client's too.
    EXPECT_EQ(counts.openFiles, 2u);
    EXPECT_EQ(counts.pending, 1u);
    EXPECT_EQ(counts.callerPid, static_cast<ULONG>(::getpid())) << "the peer's checked pid";

    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    // SIGKILL leaves the client no chance to close anything, so the daemon has to notice the loss
    // and clean up. The count falls from 2 to 1, this test's own file, and the pending request
    // goes.
    EXPECT_TRUE(Eventually([&] {
        counts = Counts(*connection, file);
        return counts.openFiles == 1 && counts.pending == 0;
    })) << counts.openFiles
        << " files, " << counts.pending << " pending";
    EXPECT_TRUE(Eventually([&] {
        return Log().find("process " + std::to_string(client) + " disconnected") !=
               std::string::npos;
    }));
}

// A process that speaks the protocol by hand.
class RawClient {
  public:
    // Only opens the socket. The caller says Hello before sending anything else.
    explicit RawClient(const std::string& socketPath) {
        int error = 0;
        socket = ConnectUnix(socketPath, &error);
        EXPECT_TRUE(socket) << error;
    }

    // Says Hello with `window`'s memfd (or `fd` in its place) and returns simhost's answer.
    HelloAnswer Hello(iowindow::IoWindow& window, int fd = -1, std::uint32_t pid = ::getpid(),
                      std::uint32_t channelAddress = 0, std::uint32_t channelSize = 0) {
        transport::Hello hello{kProtocolVersion, pid,        window.Size(), window.UserBase(),
                               channelAddress,   channelSize};
        // Whichever descriptor is sent, the size and base in the message still describe `window`,
        // so a test can falsify the descriptor alone.
        SendAll(socket.Get(), Encode(1, hello), fd >= 0 ? fd : window.Fd());
        Frame frame;
        // Receive gives up when the connection closes or when ten seconds pass without data; both
        // end in this answer.
        if (!Receive(frame)) {
            return HelloAnswer{0, -1, "closed"};
        }
        auto decoded = Decode(frame, Receiver::Process);
        // std::get throws if the answer is some other message, which gtest reports as a failure of
        // the test.
        return decoded ? std::get<HelloAnswer>(decoded.decoded->message) : HelloAnswer{};
    }

    // The frame goes out exactly as given, so its length and message number may be wrong on
    // purpose.
    void Send(const Frame& frame) { SendAll(socket.Get(), frame); }

    // True when simhost closes the connection (answers before that are read and dropped).
    bool Disconnected() {
        Frame frame;
        // Ends at the close or at the timeout. Only the close sets `closed`, so a daemon that
        // keeps the connection open makes this return false after ten quiet seconds.
        while (Receive(frame)) {
        }
        return closed;
    }

  private:
    bool Receive(Frame& frame) {
        for (;;) {
            // Buffered bytes are tried before the socket: one read may bring several frames, or
            // only part of one, in which case the loop reads on.
            if (reader.Next(frame) == FrameReader::Result::Frame) {
                return true;
            }
            pollfd one{socket.Get(), POLLIN, 0};
            if (::poll(&one, 1, 10'000) <= 0) {
                return false;  // not closed: simhost kept the connection
            }
            BYTE buffer[4096];
            const long n = ReceiveSome(socket.Get(), buffer, nullptr);
            // 0 is the end of the stream and a negative value a failed read; both count as closed.
            if (n <= 0) {
                closed = true;
                return false;
            }
            reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
        }
    }

    UniqueFd socket;
    FrameReader reader;
    bool closed = false;
};

TEST_F(DaemonTest, HostileClientsAreDisconnectedWhileOthersAreServed) {
    auto connection = Connect();
    ASSERT_TRUE(connection);
    std::uint32_t file = 0;
    ASSERT_EQ(connection->Open(simtest::kDeviceName, &file), STATUS_SUCCESS);
    const std::string socketPath = directory + "/simhost.sock";
    auto window = iowindow::IoWindow::Create(1 << 16);
    // The read in the last case starts 8 bytes before `end` and asks for 16, so it begins inside
    // the window and runs 8 bytes past it.
    const ULONG end = window->UserBase() + static_cast<ULONG>(window->Size());

    Frame impossibleLength(kHeaderSize, 0xFF);
    Frame unknownMessage = Encode(5, Ping{});
    // The message number follows the four-byte length, so it sits at offset 4.
    unknownMessage[4] = 0x77;
    Frame shortControl = Encode(5, DeviceControl{file, 1, simtest::IOCTL_SIMTEST_ECHO, 0, 0, 0, 0});
    // Drops the last four bytes and then corrects the length, which counts only what follows the
    // length field itself. The frame is therefore complete as a frame, and the shortage shows only
    // when its fields are decoded. Rewriting the low byte is enough while the length is below 256.
    shortControl.resize(shortControl.size() - 4);
    shortControl[0] = static_cast<BYTE>(shortControl.size() - 4);
    struct Case {
        const char* what;
        Frame frame;
    };
    // The fourth case is well formed: `file` was opened by `connection`, and a client that has
    // just said Hello does not own it.
    const Case cases[] = {
        {"impossible frame length", impossibleLength},
        {"unknown message", unknownMessage},
        {"frame shorter than its fields", shortControl},
        {"another process's file",
         Encode(5, DeviceControl{file, 1, simtest::IOCTL_SIMTEST_ECHO, 0, 0, 0, 0})},
        {"address past the window", Encode(5, transport::Read{file, 1, end - 8, 16})},
    };
    for (const Case& c : cases) {
        RawClient hostile(socketPath);
        // Hello has to succeed first; otherwise the disconnect below would say nothing about the
        // frame. Each case needs a new client, as the previous one's connection is gone.
        ASSERT_EQ(hostile.Hello(*window).status, STATUS_SUCCESS) << c.what;
        hostile.Send(c.frame);
        EXPECT_TRUE(hostile.Disconnected()) << c.what;
    }
    {
        RawClient lying(socketPath);
        // Everything is genuine except the pid, which is one more than that of the sending
        // process.
        EXPECT_NE(lying.Hello(*window, -1, ::getpid() + 1).status, STATUS_SUCCESS);
        EXPECT_TRUE(lying.Disconnected());
    }
    {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        RawClient notAWindow(socketPath);
        // A pipe's descriptor takes the place of the window's memory; the refusal must give the
        // reason as well as a failing status.
        HelloAnswer answer = notAWindow.Hello(*window, pipeFds[0]);
        EXPECT_NE(answer.status, STATUS_SUCCESS);
        EXPECT_NE(answer.message.find("memfd"), std::string::npos) << answer.message;
        EXPECT_TRUE(notAWindow.Disconnected());
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }

    // The well-behaved client was served throughout, its file untouched.
    EXPECT_FALSE(connection->Broken());
    BYTE in = 1, out = 0;
    NTSTATUS ended = STATUS_PENDING;
    connection->DeviceControl(file, simtest::IOCTL_SIMTEST_ECHO, &in, 1, &out, 1,
                              [&](NTSTATUS status, ULONG) { ended = status; });
    EXPECT_EQ(ended, STATUS_SUCCESS);
    EXPECT_EQ(out, 2);
    // The one file is the one opened at the top: no hostile client left a file behind or closed
    // this one.
    EXPECT_EQ(Counts(*connection, file).openFiles, 1u);
    EXPECT_NE(Log().find("broke the protocol"), std::string::npos);
}

TEST_F(DaemonTest, HostileRequestChannelsAreRefusedOrDisconnected) {
    auto connection = Connect();
    ASSERT_TRUE(connection);
    const std::string socketPath = directory + "/simhost.sock";
    auto window = iowindow::IoWindow::Create(1 << 20);
    const std::uint32_t pid = ::getpid();
    {
        iowindow::IoBuffer channel = window->Allocate(kChannelSize);
        RawClient tooSmall(socketPath);
        // The buffer behind the address is large enough; only the size claimed in Hello is wrong.
        HelloAnswer answer = tooSmall.Hello(*window, -1, pid, channel.UserAddress(), 4096);
        EXPECT_NE(answer.status, STATUS_SUCCESS);
        EXPECT_NE(answer.message.find("request channel"), std::string::npos) << answer.message;
        // Here the size is right but the channel starts 64 bytes before the end of the 1 MiB
        // window, so the rest of it would lie outside.
        RawClient outside(socketPath);
        EXPECT_NE(outside.Hello(*window, -1, pid, window->UserBase() + (1 << 20) - 64, kChannelSize)
                      .status,
                  STATUS_SUCCESS);
    }
    struct Case {
        const char* what;
        // Runs after a successful Hello, with the client and the start of its channel as this
        // process sees it.
        std::function<void(RawClient&, BYTE* channel)> misbehave;
    };
    const std::atomic<bool> never{false};
    const Case cases[] = {
        {"a frame on the socket besides the channel",
         [](RawClient& client, BYTE*) { client.Send(Encode(5, Ping{})); }},
        {"a broken frame in the channel",
         [&](RawClient&, BYTE* channel) {
             Frame unknown = Encode(5, Ping{});
             unknown[4] = 0x77;
             ChannelWriter writer(channel);
             bool wake = false;
             writer.Write(unknown, never, wake);
             // Wakes the reader whatever `wake` says, so the frame is noticed even if simhost is
             // asleep on the channel.
             writer.WakeReader();
         }},
        {"more claimed than the ring holds",
         [](RawClient&, BYTE* channel) {
             // Claims one byte more than the ring can hold. The claim is stored before the wake,
             // so that simhost finds it when it looks; the word at offset 4 is the one simhost
             // sleeps on and is cleared first.
             SharedWord(channel).store(kChannelRingSize + 1);
             SharedWord(channel + 4).store(0);
             WakeSharedWord(SharedWord(channel + 4));
         }},
    };
    for (const Case& c : cases) {
        // A new buffer for each case, since the words of a used channel are spoiled. It is kept
        // until simhost has disconnected.
        iowindow::IoBuffer channel = window->Allocate(kChannelSize);
        RawClient hostile(socketPath);
        ASSERT_EQ(hostile.Hello(*window, -1, pid, channel.UserAddress(), kChannelSize).status,
                  STATUS_SUCCESS)
            << c.what;
        c.misbehave(hostile, channel.Data());
        EXPECT_TRUE(hostile.Disconnected()) << c.what;
    }
    EXPECT_EQ(connection->Ping(), STATUS_SUCCESS);

    // What a process writes into its channel just before it goes is still read, as the last
    // bytes of a socket are: here a broken frame, left without waking simhost.
    {
        // Lives in the outer block, so the channel's memory stays allocated after `leaving` has
        // closed its socket and while the log is polled.
        iowindow::IoBuffer channel = window->Allocate(kChannelSize);
        {
            RawClient leaving(socketPath);
            ASSERT_EQ(leaving.Hello(*window, -1, pid, channel.UserAddress(), kChannelSize).status,
                      STATUS_SUCCESS);
            // simhost sleeps on the channel by now: nothing but the process's end wakes it.
            ASSERT_TRUE(Eventually([&] { return SharedWord(channel.Data() + 4).load() == 1; }));
            Frame last = Encode(5, Ping{});
            // 0x7E is 126, the number looked for in the log below. The earlier cases used 0x77,
            // which is 119, so their log lines cannot satisfy this check.
            last[4] = 0x7E;
            bool wake = false;
            ASSERT_TRUE(ChannelWriter(channel.Data()).Write(last, never, wake));
        }
        EXPECT_TRUE(Eventually(
            [&] { return Log().find("unknown message number 126") != std::string::npos; }));
    }
}

TEST_F(DaemonTest, AConnectionLetGoOnItsOwnReaderThreadEndsCleanly) {
    auto observer = Connect();
    ASSERT_TRUE(observer);
    std::uint32_t observerFile = 0;
    ASSERT_EQ(observer->Open(simtest::kDeviceName, &observerFile), STATUS_SUCCESS);
    // The completion of a pended request holds the last reference to its connection, so the
    // connection ends on the link's reader thread, which delivers that completion.
    auto connection = Connect();
    ASSERT_TRUE(connection);
    // Removes the fixture's reference, the last one Connect added. Together with the move below
    // this leaves no reference here; connecting the observer second would remove the wrong one.
    connections.pop_back();
    std::uint32_t file = 0;
    ASSERT_EQ(connection->Open(simtest::kDeviceName, &file), STATUS_SUCCESS);
    std::atomic<bool> completed{false};
    EXPECT_TRUE(simtest::PendHoldingTheConnection(std::move(connection), file, completed));
    // Released through the observer, because this test has given its reference to the other
    // connection away.
    EXPECT_EQ(simtest::ReleasePending(*observer, observerFile), STATUS_SUCCESS);
    // Falls to 1, the observer's own file, only when the other connection has ended and its file
    // is closed.
    EXPECT_TRUE(Eventually([&] { return Counts(*observer, observerFile).openFiles == 1; }));
    EXPECT_TRUE(completed.load());
}

TEST_F(DaemonTest, StopsCleanlyOnStopAndOnSigterm) {
    auto connection = Connect();
    ASSERT_TRUE(connection);
    Ran stopped = RunProgram({TEST_DAEMON_BIN, "--dir", directory, "stop"});
    // The stop command returns only when the daemon has removed its socket and pid file, so those
    // checks need no polling. The client learns of the end through its own connection and may lag
    // behind.
    EXPECT_EQ(stopped.code, simhost::kExitOk) << stopped.output;
    EXPECT_FALSE(Exists(directory + "/simhost.sock"));
    EXPECT_FALSE(Exists(simhost::PidPathIn(directory)));
    EXPECT_TRUE(Eventually([&] { return connection->Broken(); }));
    EXPECT_EQ(RunProgram({TEST_DAEMON_BIN, "--dir", directory, "stop"}).code,
              simhost::kExitNotRunning);

    // Starts a second daemon in the same directory, which also shows that the first one left
    // nothing that blocks a new start.
    ASSERT_TRUE(Connect());
    // Read before the signal, because the daemon removes the pid file as it stops.
    const pid_t pid = std::stoi(Pid());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Unlike the stop command, kill returns at once, so both the removal of the file and the end
    // of the process are polled.
    EXPECT_TRUE(Eventually([&] { return !Exists(simhost::PidPathIn(directory)); }));
    EXPECT_TRUE(Eventually([&] { return Ended(pid); }));
    EXPECT_FALSE(Exists(directory + "/simhost.sock"));
    EXPECT_NE(Log().find("stopped"), std::string::npos);
}

TEST_F(DaemonTest, CommandLineAnswersHelpAndRefusesBadArguments) {
    for (const char* command : {"serve", "stop"}) {
        Ran help = RunProgram({TEST_DAEMON_BIN, command, "--help"});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_NE(help.output.find("Usage: simhost"), std::string::npos) << command;
    }
    EXPECT_EQ(RunProgram({TEST_DAEMON_BIN, "--help"}).code, 0);
    Ran bad = RunProgram({TEST_DAEMON_BIN, "--dir", directory, "serve", "--bogus"});
    EXPECT_EQ(bad.code, simhost::kExitUsage);
    EXPECT_NE(bad.output.find("--bogus"), std::string::npos);
    EXPECT_EQ(RunProgram({TEST_DAEMON_BIN, "frobnicate"}).code, simhost::kExitUsage);
    EXPECT_EQ(RunProgram({TEST_DAEMON_BIN}).code, simhost::kExitUsage);
    // The command line itself is valid here, so the missing scenario gives the general failure
    // code and not the usage one.
    Ran broken = RunProgram(
        {TEST_DAEMON_BIN, "--dir", directory, "serve", "--scenario", directory + "/none.json"});
    EXPECT_EQ(broken.code, simhost::kExitFailed);
    EXPECT_NE(broken.output.find("none.json"), std::string::npos) << broken.output;
}

// Two processes of the same user: the handles one is given are numbers the other can name, but
// never use; the owner's keep working whatever the other tried.
TEST_F(DaemonTest, AProcessCannotUseOrCloseAnotherProcesssSystemHandles) {
    auto owner = Connect();
    auto other = Connect();
    ASSERT_TRUE(owner && other);
    const auto manager = owner->Ask(ScOpenManager{0xF003F});     // SC_MANAGER_ALL_ACCESS
    const auto set = owner->Ask(SetupGetClassDevs{0, "", 0x4});  // DIGCF_ALLCLASSES
    ASSERT_TRUE(manager && set);
    ASSERT_EQ(manager->error, 0u);
    ASSERT_EQ(set->error, 0u);

    const auto invalid = static_cast<std::uint32_t>(ERROR_INVALID_HANDLE);
    // The numbers are passed on exactly as the owner got them, so the refusal depends on who asks
    // and not on the value.
    EXPECT_EQ(other->Ask(ScOpenService{manager->value, "Ferrox5", 0x4})->error, invalid);
    EXPECT_EQ(other->Ask(SetupEnumDeviceInfo{set->value, 0})->error, invalid);
    EXPECT_EQ(other->Ask(ScCloseHandle{manager->value})->error, invalid);
    EXPECT_EQ(other->Ask(SetupDestroyList{set->value})->error, invalid);

    // The owner uses both handles before closing them: success shows that the other process's
    // attempts to close them had no effect.
    EXPECT_EQ(owner->Ask(ScOpenService{manager->value, "Ferrox5", 0x4})->error, 0u);
    EXPECT_EQ(owner->Ask(SetupEnumDeviceInfo{set->value, 0})->error, 0u);
    EXPECT_EQ(owner->Ask(ScCloseHandle{manager->value})->error, 0u);
    EXPECT_EQ(owner->Ask(SetupDestroyList{set->value})->error, 0u);
}

}  // namespace
