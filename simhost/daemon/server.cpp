#include "simhost/daemon/server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <utility>
#include <variant>

#include "ddk/io_window_memory.h"
#include "iowindow/io_window_view.h"
#include "simhost/daemon/session.h"
#include "simhost/daemon/socket_sink.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"
#include "win32/message_ids.h"
#include "win32/ntstatus.h"

namespace simhost {

using namespace transport;

namespace {

struct Accepted {
    pid_t pid = 0;
    std::uint32_t helloSequence = 0;
    std::shared_ptr<UserMemory> memory;  // null for a process without a window
    BYTE* channel = nullptr;             // the request channel in it, as simhost maps it; or none
};

// Reads the first frame (and the descriptors that came with it) within `timeout`.
bool ReceiveFirstFrame(int socket, std::chrono::milliseconds timeout, FrameReader& reader,
                       Frame& frame, std::vector<UniqueFd>& fds, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto result = reader.Next(frame, &error);
        if (result == FrameReader::Result::Frame) {
            return true;
        }
        if (result == FrameReader::Result::Broken) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd one{socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&one, 1, static_cast<int>(left.count())) <= 0) {
            error = "no Hello in time";
            return false;
        }
        BYTE buffer[kMaxFrameSize];
        const long n = ReceiveSome(socket, buffer, &fds);
        if (n < 0 && errno == EMSGSIZE) {
            // Said to the process too (its Hello is sequence 1), so it does not blame its window.
            error =
                "the descriptors sent with Hello did not all arrive (too many, or simhost has "
                "run out of descriptors)";
            SendAll(socket,
                    Encode(1, HelloAnswer{kProtocolVersion, STATUS_INSUFFICIENT_RESOURCES, error}));
            return false;
        }
        if (n <= 0) {
            error = "closed before Hello";
            return false;
        }
        reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
    }
}

// Checks a process's Hello. On refusal `error` says why; the process is told too.
std::optional<Accepted> Handshake(int socket, std::chrono::milliseconds timeout,
                                  FrameReader& reader, std::string& error) {
    const std::optional<PeerCredentials> peer = PeerOf(socket);
    if (!peer || peer->uid != ::getuid()) {
        error = "refused a process of another user";
        return std::nullopt;
    }
    Frame frame;
    std::vector<UniqueFd> fds;
    if (!ReceiveFirstFrame(socket, timeout, reader, frame, fds, error)) {
        return std::nullopt;
    }
    DecodeResult decoded = Decode(frame, Receiver::Simhost);
    const Hello* hello = decoded ? std::get_if<Hello>(&decoded.decoded->message) : nullptr;
    if (hello == nullptr) {
        error = decoded ? "first message is not Hello" : decoded.error;
        return std::nullopt;
    }
    auto refuse = [&](const std::string& why) -> std::optional<Accepted> {
        error = why;
        SendAll(socket, Encode(decoded.decoded->sequence,
                               HelloAnswer{kProtocolVersion, STATUS_ACCESS_DENIED, why}));
        return std::nullopt;
    };
    if (hello->version != kProtocolVersion) {
        return refuse("protocol version " + std::to_string(hello->version) + ", simhost speaks " +
                      std::to_string(kProtocolVersion));
    }
    if (static_cast<pid_t>(hello->pid) != peer->pid) {
        return refuse("Hello names pid " + std::to_string(hello->pid) +
                      " but the socket's peer is " + std::to_string(peer->pid));
    }
    Accepted accepted;
    accepted.pid = peer->pid;
    accepted.helloSequence = decoded.decoded->sequence;
    if (hello->windowSize == 0) {
        if (!fds.empty() || hello->channelSize != 0) {
            return refuse("a descriptor or a request channel without a window");
        }
        return accepted;
    }
    if (fds.size() != 1 || hello->windowSize > iowindow::kMaxWindowSize ||
        std::uint64_t{hello->windowBase} + hello->windowSize > (std::uint64_t{1} << 32)) {
        return refuse("the I/O window must come as one memfd of a size that fits 32 bits");
    }
    std::optional<iowindow::IoWindowView> view =
        iowindow::IoWindowView::Map(fds.front().Get(), hello->windowSize, hello->windowBase);
    if (!view) {
        return refuse("the I/O window is not a sealed memfd of the size it claims");
    }
    accepted.memory = std::make_shared<IoWindowMemory>(std::move(*view));
    if (hello->channelSize != 0) {
        accepted.channel = hello->channelSize == kChannelSize && hello->channelAddress % 4 == 0
                               ? accepted.memory->Translate(hello->channelAddress, kChannelSize)
                               : nullptr;
        if (accepted.channel == nullptr) {
            return refuse("the request channel must be " + std::to_string(kChannelSize) +
                          " aligned bytes inside the window");
        }
    }
    return accepted;
}

}  // namespace

Server::Server(KernelEndpoint& kernel, ServerOptions options)
    : kernel(kernel),
      options(std::move(options)),
      stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!this->options.desktop) {
        this->options.desktop = std::make_shared<DesktopService>();
    }
}

Server::~Server() {
    RequestStop();
    stopping.store(true);
    ReapFinished(true);
}

void Server::Log(const std::string& line) {
    if (options.log) {
        options.log(line);
    }
}

bool Server::Listen(std::string* error) {
    listener = ListenUnix(options.socketPath, error);
    return static_cast<bool>(listener);
}

void Server::RequestStop() {
    stopRequested.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(stopEvent.Get(), &one, sizeof(one));
}

std::size_t Server::ConnectionCount() {
    std::lock_guard lock(mutex);
    std::size_t live = 0;
    for (const Connection& connection : connections) {
        live += connection.finished.load() ? 0 : 1;
    }
    return live;
}

void Server::Run(int stopFd) {
    while (!stopRequested.load()) {
        pollfd fds[3] = {
            {listener.Get(), POLLIN, 0}, {stopEvent.Get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, stopFd >= 0 ? 3 : 2, 1000);
        if (ready < 0) {
            continue;  // EINTR
        }
        if (fds[1].revents != 0 || (stopFd >= 0 && fds[2].revents != 0)) {
            break;
        }
        ReapFinished(false);
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        UniqueFd accepted(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!accepted) {
            if (errno == EMFILE || errno == ENFILE) {
                // The connection stays queued and poll says so again at once: let time pass.
                ::poll(nullptr, 0, 50);
            }
            continue;
        }
        if (ConnectionCount() >= options.maxConnections) {
            RefuseBusy(std::move(accepted));
            continue;
        }
        std::lock_guard lock(mutex);
        refusedSinceBelowCap = false;
        Connection& connection = connections.emplace_back();
        connection.socket = std::move(accepted);
        connection.thread = std::thread([this, &connection] { Serve(connection); });
    }
    EndSession();
    stopping.store(true);
    {
        std::lock_guard lock(mutex);
        for (Connection& connection : connections) {
            ::shutdown(connection.socket.Get(), SHUT_RDWR);
        }
    }
    ReapFinished(true);
    listener.Reset();
    ::unlink(options.socketPath.c_str());
}

void Server::RefuseBusy(UniqueFd socket) {
    // Without a thread of its own the Hello is not awaited: whatever the process sent so far is
    // dropped (with any descriptor), and the answer goes out without waiting for room, as a new
    // socket always has room for one frame.
    BYTE dropped[kMaxFrameSize];
    ::recv(socket.Get(), dropped, sizeof(dropped), MSG_DONTWAIT);
    const std::string why = "simhost serves at most " + std::to_string(options.maxConnections) +
                            " connections at once; try again when one has ended";
    SendSome(socket.Get(),
             Encode(1, HelloAnswer{kProtocolVersion, STATUS_INSUFFICIENT_RESOURCES, why}));
    ::shutdown(socket.Get(), SHUT_RDWR);
    if (!refusedSinceBelowCap) {
        refusedSinceBelowCap = true;
        Log("connection refused: " + why);
    }
}

// A stop is the computer's shutdown, and its programs hear it as Windows programs do: every
// top-level window gets WM_QUERYENDSESSION, then WM_ENDSESSION (TRUE). The shutdown is forced:
// no answer holds it up, and a window that does not answer holds it at most the time-out per
// message. The connections still serve meanwhile, so the answers can come back.
void Server::EndSession() {
    if (!options.desktop) {
        return;
    }
    for (const auto& [message, wParam] : {std::pair<UINT, std::uint64_t>{WM_QUERYENDSESSION, 0},
                                          std::pair<UINT, std::uint64_t>{WM_ENDSESSION, TRUE}}) {
        auto answered = std::make_shared<std::promise<void>>();
        std::future<void> all = answered->get_future();
        options.desktop->Broadcast(message, wParam, 0,
                                   [answered](std::uint32_t) { answered->set_value(); });
        if (all.wait_for(options.endSessionTimeout) != std::future_status::ready) {
            Log("a window did not answer the end of the session in time");
        }
    }
}

void Server::ReapFinished(bool all) {
    std::list<Connection> done;
    {
        std::lock_guard lock(mutex);
        for (auto it = connections.begin(); it != connections.end();) {
            auto next = std::next(it);
            if (all || it->finished.load()) {
                done.splice(done.end(), connections, it);
            }
            it = next;
        }
    }
    for (Connection& connection : done) {
        if (connection.thread.joinable()) {
            connection.thread.join();
        }
    }
}

void Server::Serve(Connection& connection) {
    const int socket = connection.socket.Get();
    FrameReader reader;
    std::string reason;
    std::optional<Accepted> accepted = Handshake(socket, options.helloTimeout, reader, reason);
    if (!accepted) {
        Log("connection refused: " + reason);
        ::shutdown(socket, SHUT_RDWR);
        connection.finished.store(true);
        return;
    }
    auto sink = std::make_shared<SocketSink>(socket);
    sink->Send(Encode(accepted->helloSequence, HelloAnswer{kProtocolVersion, STATUS_SUCCESS, ""}));
    if (accepted->channel != nullptr) {
        sink->UseCompletionRing(accepted->memory, accepted->channel + kCompletionRingOffset);
    }
    const pid_t pid = accepted->pid;
    Log("process " + std::to_string(pid) + " connected");
    {
        Session session(kernel, accepted->memory, sink, pid, [this] { RequestStop(); });
        session.SetDesktop(options.desktop);
        session.SetSystem(options.system);
        reason = "closed its connection";
        if (accepted->channel != nullptr) {
            ServeChannel(socket, ChannelReader(accepted->channel), reader, session, *sink, reason);
        } else {
            ServeSocket(socket, reader, session, *sink, reason);
        }
        if (stopping.load()) {
            reason = "simhost is stopping";
        }
        sink->Close();
        session.End();
    }
    Log("process " + std::to_string(pid) + " disconnected: " + reason);
    ::shutdown(socket, SHUT_RDWR);
    connection.finished.store(true);
}

namespace {

// Hands every whole frame `reader` holds to the session; false when the connection is over.
bool HandleFrames(FrameReader& reader, Session& session, std::string& reason) {
    Frame frame;
    FrameReader::Result next;
    while ((next = reader.Next(frame, &reason)) == FrameReader::Result::Frame) {
        if (!session.Handle(frame, reason)) {
            reason = "broke the protocol: " + reason;
            return false;
        }
    }
    if (next == FrameReader::Result::Broken) {
        reason = "broke the protocol: " + reason;
        return false;
    }
    return true;
}

// One poll of the socket and the sink's wake-up: flushes queued answers, and reads what the
// process sent into `reader` when `readable` is set. False when the connection is over.
bool PollSocket(int socket, SocketSink& sink, FrameReader* readable, std::string& reason) {
    pollfd fds[2] = {{socket, static_cast<short>(POLLIN | (sink.HasQueued() ? POLLOUT : 0)), 0},
                     {sink.WakeFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
        return true;  // EINTR
    }
    if (fds[1].revents != 0) {
        sink.DrainWake();
    }
    if ((fds[0].revents & POLLOUT) != 0 || fds[1].revents != 0) {
        sink.Flush();
    }
    if (!sink.Healthy()) {
        reason = "stopped reading its answers";
        return false;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return true;
    }
    BYTE buffer[kMaxFrameSize];
    std::vector<UniqueFd> passed;
    const long n = ReceiveSome(socket, buffer, &passed);
    if (n <= 0) {
        return false;
    }
    if (!passed.empty()) {
        reason = "broke the protocol: a descriptor after Hello";
        return false;
    }
    if (readable == nullptr) {
        reason = "broke the protocol: a frame on the socket besides its request channel";
        return false;
    }
    readable->Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
    return true;
}

}  // namespace

void Server::ServeSocket(int socket, FrameReader& reader, Session& session, SocketSink& sink,
                         std::string& reason) {
    while (!stopping.load() && HandleFrames(reader, session, reason) &&
           PollSocket(socket, sink, &reader, reason)) {
    }
}

// The process's frames come through its request channel; this thread takes them out and sleeps
// on the channel in between, and a second thread watches the socket, which now only carries
// answers and events to the process: it flushes them, and when the process goes (or sends
// anything) it ends the connection and wakes this thread.
void Server::ServeChannel(int socket, ChannelReader channel, FrameReader& reader, Session& session,
                          SocketSink& sink, std::string& reason) {
    std::atomic<bool> gone{false};  // the watcher saw the process go, or break the protocol
    std::atomic<bool> done{false};  // this thread is finished with the connection
    std::string watcherReason;      // why the watcher stopped, when the process broke something
    std::thread watcher([&] {
        while (!done.load() && PollSocket(socket, sink, nullptr, watcherReason)) {
        }
        gone.store(true);
        channel.Wake();
    });
    BYTE buffer[kMaxFrameSize];
    bool healthy = true;
    while (healthy && !stopping.load()) {
        // Read after looking: what a process wrote into its channel before it went is handled,
        // as the last bytes of a socket are read before its end.
        const bool ended = gone.load();
        if (ended && !watcherReason.empty()) {
            break;
        }
        const long n = channel.Read(buffer);
        if (n < 0) {
            reason = "broke the protocol: its request channel claims more than it holds";
            healthy = false;
        } else if (n > 0) {
            reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
            healthy = HandleFrames(reader, session, reason);
        } else if (ended) {
            break;
        } else {
            channel.Wait(gone);
        }
    }
    done.store(true);
    ::shutdown(socket, SHUT_RDWR);  // ends the watcher's poll
    watcher.join();
    if (healthy && !watcherReason.empty()) {
        reason = watcherReason;
    }
}

}  // namespace simhost
