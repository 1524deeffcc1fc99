// One DeviceIoControl round trip through simhost's socket, session and I/O manager, against a
// bare Unix-socket ping-pong of the same sizes (a request frame out, an answer frame back)
// between two threads and a futex ping-pong between two processes, in the same run. The daemon's
// server runs in this process on its own threads, exactly as `simhost serve` runs it; the client is
// the process's ordinary connection.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ddk/kernel.h"
#include "iowindow/io_window.h"
#include "serving_daemon.h"
#include "sim_test_driver.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"
#include "win32/file.h"
#include "win32/file_channel.h"

namespace {

using namespace transport;

// The frames a DeviceIoControl puts on the wire, for the bare ping-pong to match.
const std::size_t kRequestBytes = Encode(1, DeviceControl{}).size();
const std::size_t kAnswerBytes = Encode(1, IoAnswer{}).size();

bool ReadExactly(int fd, BYTE* buffer, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::read(fd, buffer, length);
        if (n <= 0) {
            return false;
        }
        buffer += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void BM_BareSocketPingPong(benchmark::State& state) {
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    std::thread server([fd = pair[1]] {
        std::vector<BYTE> request(kRequestBytes), answer(kAnswerBytes, 1);
        while (ReadExactly(fd, request.data(), request.size())) {
            SendAll(fd, answer);
        }
    });
    std::vector<BYTE> request(kRequestBytes, 2), answer(kAnswerBytes);
    for (auto _ : state) {
        SendAll(pair[0], request);
        ReadExactly(pair[0], answer.data(), answer.size());
    }
    ::shutdown(pair[0], SHUT_RDWR);
    server.join();
    ::close(pair[0]);
    ::close(pair[1]);
}
BENCHMARK(BM_BareSocketPingPong)->UseRealTime();

// A futex ping-pong between two processes on one word of shared memory: the wake-ups the request
// channel and the answer slots are built on, with nothing around them. The round trip through
// simhost is judged against this figure from the same run, as the machine's speed of the day
// moves both.
void BM_FutexPingPongBetweenProcesses(benchmark::State& state) {
    constexpr std::uint32_t kAsked = 1, kAnswered = 2, kDone = 3;
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        state.SkipWithError("no shared page");
        return;
    }
    std::atomic<std::uint32_t>& word = SharedWord(static_cast<BYTE*>(page));
    word.store(0);
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) {
            const std::uint32_t seen = word.load();
            if (seen == kDone) {
                ::_exit(0);
            }
            if (seen == kAsked) {
                word.store(kAnswered);
                WakeSharedWord(word);
            } else {
                WaitOnSharedWord(word, seen);
            }
        }
    }
    for (auto _ : state) {
        word.store(kAsked);
        WakeSharedWord(word);
        while (word.load() == kAsked) {
            WaitOnSharedWord(word, kAsked);
        }
    }
    word.store(kDone);
    WakeSharedWord(word);
    ::waitpid(child, nullptr, 0);
    ::munmap(page, 4096);
}
BENCHMARK(BM_FutexPingPongBetweenProcesses)->UseRealTime();

#ifdef SIMHOST_BIN
// A round trip to a `simhost serve` of its own, another process as for every program: a Ping
// through the request channel and an answer slot, the transport's whole path without the
// kernel side's work, to set against the futex ping-pong between two processes.
void BM_PingThroughSimhostProcess(benchmark::State& state) {
    char pattern[] = "/tmp/simhost-bench-XXXXXX";
    const std::string directory = ::mkdtemp(pattern);
    ::setenv("SIMHOST_BIN", SIMHOST_BIN, 1);
    auto window = iowindow::IoWindow::Create(1 << 20);
    simclient::ConnectOptions options;
    options.directory = directory;
    options.window = window.get();
    auto connection = simclient::ConnectToSimhost(options).connection;
    std::error_code ignored;  // simhost removes its own files as it stops
    if (!connection) {
        state.SkipWithError("simhost serve did not start");
        std::filesystem::remove_all(directory, ignored);
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(connection->Ping());
    }
    connection->Stop();
    connection->Close();
    std::filesystem::remove_all(directory, ignored);
}
BENCHMARK(BM_PingThroughSimhostProcess)->UseRealTime();
#endif

// A simhost with the test driver, serving in this process.
class InProcessDaemon : public ServingDaemon {
  public:
    InProcessDaemon() : ServingDaemon([](Kernel& kernel) { simtest::LoadSimTestDriver(kernel); }) {}
};

void BM_DeviceIoControlThroughSimhost(benchmark::State& state) {
    InProcessDaemon daemon;
    auto window = iowindow::IoWindow::Create(1 << 20);
    auto connection = daemon.Connect(window.get());
    if (!connection) {
        state.SkipWithError("no connection");
        return;
    }
    win32::DeviceChannelScope scope(connection);
    HANDLE device = CreateFileW(simtest::kDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // The buffers a request function keeps in the window: no copy on the client's side.
    const auto size = static_cast<DWORD>(state.range(0));
    iowindow::IoBuffer in = window->Allocate(size), out = window->Allocate(size);
    DWORD bytes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeviceIoControl(device, simtest::IOCTL_SIMTEST_ECHO, in.Data(),
                                                 size, out.Data(), size, &bytes, nullptr));
    }
    CloseHandle(device);
}
BENCHMARK(BM_DeviceIoControlThroughSimhost)->Arg(4)->Arg(556)->UseRealTime();

// The same round trip while another process floods simhost with 40-byte requests that each
// name 1 GiB of buffered input, for a control code no driver knows: what one such request may
// make the kernel side allocate is bounded, so the other process's answers come in normal time.
void BM_DeviceIoControlBesideAFloodOfHugeBufferedRequests(benchmark::State& state) {
    InProcessDaemon daemon;
    auto connect = [&](iowindow::IoWindow& window) { return daemon.Connect(&window); };
    constexpr ULONG kHuge = ULONG{1} << 30;
    auto floodWindow = iowindow::IoWindow::Create(std::size_t{kHuge} + (1 << 20));
    auto flooder = floodWindow ? connect(*floodWindow) : nullptr;
    auto window = iowindow::IoWindow::Create(1 << 20);
    auto connection = connect(*window);
    std::uint32_t floodFile = 0;
    if (!flooder || !connection || flooder->Open(simtest::kDeviceName, &floodFile) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> flooded{0};
    std::thread flood([&] {
        const ULONG unknown = CTL_CODE(0x8123, 0xFFF, METHOD_BUFFERED, FILE_ANY_ACCESS);
        while (!stop.load()) {
            flooder->DeviceControl(floodFile, unknown, floodWindow->MappingBase(), kHuge, nullptr,
                                   0, [](NTSTATUS, ULONG) {});
            ++flooded;
        }
    });
    win32::DeviceChannelScope scope(connection);
    HANDLE device = CreateFileW(simtest::kDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    iowindow::IoBuffer in = window->Allocate(4), out = window->Allocate(4);
    DWORD bytes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeviceIoControl(device, simtest::IOCTL_SIMTEST_ECHO, in.Data(), 4,
                                                 out.Data(), 4, &bytes, nullptr));
    }
    stop = true;
    flood.join();
    state.counters["flood_requests_per_s"] =
        benchmark::Counter(static_cast<double>(flooded.load()), benchmark::Counter::kIsRate);
    CloseHandle(device);
}
BENCHMARK(BM_DeviceIoControlBesideAFloodOfHugeBufferedRequests)->UseRealTime();

}  // namespace
