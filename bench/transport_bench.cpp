// One DeviceIoControl round trip through simhost's socket, session and I/O manager, against a
// bare Unix-socket ping-pong of the same sizes (a request frame out, an answer frame back)
// between two threads, in the same run. The daemon's server runs in this process on its own
// threads, exactly as `simhost serve` runs it; the client is the process's ordinary connection.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ddk/kernel.h"
#include "iowindow/io_window.h"
#include "sim_test_driver.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/server.h"
#include "simhost/transport/codec.h"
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

// A simhost with the test driver, serving in this process.
class InProcessDaemon {
  public:
    InProcessDaemon() {
        char pattern[] = "/tmp/simhost-bench-XXXXXX";
        directory = ::mkdtemp(pattern);
        simtest::LoadSimTestDriver(kernel);
        simhost::ServerOptions options;
        options.socketPath = simclient::SocketPathIn(directory);
        server = std::make_unique<simhost::Server>(endpoint, options);
        std::string error;
        server->Listen(&error);
        thread = std::thread([this] { server->Run(); });
    }
    ~InProcessDaemon() {
        server->RequestStop();
        thread.join();
        server.reset();
        std::filesystem::remove_all(directory);
    }

    std::string directory;

  private:
    Kernel kernel;
    simhost::IoManagerEndpoint endpoint{kernel};
    std::unique_ptr<simhost::Server> server;
    std::thread thread;
};

void BM_DeviceIoControlThroughSimhost(benchmark::State& state) {
    InProcessDaemon daemon;
    auto window = iowindow::IoWindow::Create(1 << 20);
    simclient::ConnectOptions options;
    options.directory = daemon.directory;
    options.window = window.get();
    options.startIfAbsent = false;
    auto connection = simclient::ConnectToSimhost(options).connection;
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
    auto connect = [&](iowindow::IoWindow& window) {
        simclient::ConnectOptions options;
        options.directory = daemon.directory;
        options.window = &window;
        options.startIfAbsent = false;
        return simclient::ConnectToSimhost(options).connection;
    };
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
