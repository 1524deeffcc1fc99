// One DeviceIoControl round trip through simhost's socket, session and I/O manager, against a
// bare Unix-socket ping-pong of the same sizes (a request frame out, an answer frame back)
// between two threads, in the same run. The daemon's server runs in this process on its own
// threads, exactly as `simhost serve` runs it; the client is the process's ordinary connection.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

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

}  // namespace
