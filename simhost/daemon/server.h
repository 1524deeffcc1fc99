// simhost's listening socket and its clients: one thread per connected process, which checks
// the process's Hello (its uid through SO_PEERCRED, its pid, the protocol version, its I/O
// window's memfd) and then runs the process's session until the process goes away, breaks the
// protocol or simhost stops. Whatever a process does ends only its own connection.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "simhost/daemon/kernel_endpoint.h"
#include "simhost/daemon/session_system.h"
#include "simhost/desktop/desktop_service.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"
#include "simhost/transport/unix_socket.h"

namespace simhost {

class Session;
class SocketSink;

struct ServerOptions {
    std::string socketPath;
    // One line per event worth keeping (connections, violations); none by default.
    std::function<void(const std::string&)> log;
    // How long a connection may take to say Hello before it is dropped.
    std::chrono::milliseconds helloTimeout{5000};
    // The desktop the processes' windows share; the server makes one when none is given.
    std::shared_ptr<DesktopService> desktop;
    // What answers the processes' system-service and control requests; none: not supported.
    std::shared_ptr<SystemEndpoint> system;
    // The most connections served at once (each costs a thread or two and a few descriptors);
    // one more is refused at once with a HelloAnswer that says so, before a thread is made.
    std::size_t maxConnections = 256;
    // How long a stop waits for the windows' answers to each end-of-session message.
    std::chrono::milliseconds endSessionTimeout{2000};
};

class Server {
  public:
    Server(KernelEndpoint& kernel, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Creates the socket (mode 0600). False with `error` set when it cannot.
    bool Listen(std::string* error);
    // Accepts and serves processes until RequestStop, a Stop request, or `stopFd` (when >= 0)
    // becomes readable; then ends the session (every top-level window gets WM_QUERYENDSESSION
    // and WM_ENDSESSION, as at a shutdown), ends every connection (each process's files are
    // closed on the kernel side) and returns.
    void Run(int stopFd = -1);
    // From any thread.
    void RequestStop();

    std::size_t ConnectionCount();

  private:
    struct Connection {
        transport::UniqueFd socket;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void Serve(Connection& connection);
    void ServeSocket(int socket, transport::FrameReader& reader, Session& session, SocketSink& sink,
                     std::string& reason);
    void ServeChannel(int socket, transport::ChannelReader channel, transport::FrameReader& reader,
                      Session& session, SocketSink& sink, std::string& reason);
    void EndSession();
    void ReapFinished(bool all);
    // Tells a connection beyond maxConnections why it is refused, and closes it.
    void RefuseBusy(transport::UniqueFd socket);
    void Log(const std::string& line);

    KernelEndpoint& kernel;
    ServerOptions options;
    transport::UniqueFd listener;
    transport::UniqueFd stopEvent;
    std::atomic<bool> stopRequested{false};  // the accepting loop ends
    std::atomic<bool> stopping{false};       // the connections end (after the end of session)
    std::mutex mutex;
    std::list<Connection> connections;
    bool refusedSinceBelowCap = false;  // logs a burst of refusals once
};

}  // namespace simhost
