// simhost's server serving in the benchmark's own process, on its own threads, exactly as
// `simhost serve` runs it, over a kernel the benchmark loads its drivers into; clients reach it
// through the real socket, request channel and answer slots.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ddk/kernel.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/server.h"

class ServingDaemon {
  public:
    explicit ServingDaemon(const std::function<void(Kernel&)>& load) {
        char pattern[] = "/tmp/simhost-bench-XXXXXX";
        directory = ::mkdtemp(pattern);
        load(kernel);
        simhost::ServerOptions options;
        options.socketPath = simclient::SocketPathIn(directory);
        server = std::make_unique<simhost::Server>(endpoint, options);
        std::string error;
        server->Listen(&error);
        thread = std::thread([this] { server->Run(); });
    }
    ~ServingDaemon() {
        server->RequestStop();
        thread.join();
        server.reset();
        std::filesystem::remove_all(directory);
    }

    // A connection of this process with `window` (null: none).
    std::shared_ptr<simclient::Connection> Connect(iowindow::IoWindow* window) {
        simclient::ConnectOptions options;
        options.directory = directory;
        options.window = window;
        options.startIfAbsent = false;
        return simclient::ConnectToSimhost(options).connection;
    }

    Kernel& KernelOf() { return kernel; }

    std::string directory;

  private:
    Kernel kernel;
    simhost::IoManagerEndpoint endpoint{kernel};
    std::unique_ptr<simhost::Server> server;
    std::thread thread;
};
