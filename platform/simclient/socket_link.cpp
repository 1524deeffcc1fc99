#include "simclient/socket_link.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <variant>

#include "simhost/transport/unix_socket.h"
#include "win32/le.h"
#include "win32/ntstatus.h"

namespace simclient {

using namespace transport;

namespace {

// Read by its own thread, or by a caller that waits alone for its answer (ReadUntil): that
// caller takes the reading over while it waits, so its answer wakes it directly instead of
// waking the reader first, which would then wake the caller. At the first unasked frame it reads
// (a completion, a desktop delivery) the caller stops and hands that frame and every one after
// it to the reader thread: they never run inside someone's request, and nothing overtakes them.
class SocketLink final : public Link {
  public:
    SocketLink(UniqueFd socket, FrameReader reader)
        : socket(std::move(socket)),
          wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          reader(std::move(reader)) {}
    ~SocketLink() override { Close(); }

    void Start(LinkReceiver& target) override {
        receiver = &target;
        thread = std::thread([this] { ReadLoop(); });
    }

    bool Send(const Frame& frame) override {
        std::lock_guard lock(sendMutex);
        return !closed.load() && SendAll(socket.Get(), frame);
    }

    void Close() override {
        closed.store(true);
        ::shutdown(socket.Get(), SHUT_RDWR);
        Kick();
        // The reader itself may close the link (simhost sent garbage); it cannot wait for
        // itself, and it returns to its loop, which ends.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
            thread.join();
        }
    }

    bool ReadUntil(const std::function<bool()>& done) override {
        // The reader thread delivers with the read lock held; a request made from a delivery
        // waits as usual.
        if (std::this_thread::get_id() == thread.get_id()) {
            return false;
        }
        std::unique_lock lock(readMutex, std::try_to_lock);
        if (!lock.owns_lock() || closed.load() || broken) {
            return false;
        }
        Frame frame;
        BYTE buffer[kMaxFrameSize];
        bool kick = false;
        for (;;) {
            FrameReader::Result next;
            while ((next = reader.Next(frame, &brokenReason)) == FrameReader::Result::Frame) {
                // From the first unasked frame on, everything goes to the reader thread in
                // order: an answer must not overtake a delivery simhost sent before it.
                if (kick || le::Load<std::uint32_t>(frame.data() + 8) == 0) {
                    handedOver.push_back(frame);
                    kick = true;
                } else {
                    receiver->OnFrame(frame);
                }
            }
            if (kick || next == FrameReader::Result::Broken || done() || closed.load()) {
                broken = next == FrameReader::Result::Broken;
                kick = kick || broken;
                break;
            }
            pollfd one{socket.Get(), POLLIN, 0};
            if (::poll(&one, 1, -1) < 0 && errno != EINTR) {
                break;
            }
            const ssize_t n = ::recv(socket.Get(), buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                kick = true;  // the reader thread sees the end and reports it
                break;
            }
            if (n > 0) {
                reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
            }
        }
        lock.unlock();
        if (kick) {
            Kick();
        }
        return true;
    }

  private:
    void Kick() {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake.Get(), &one, sizeof(one));
    }

    void ReadLoop() {
        std::string reason = "simhost closed the connection";
        Frame frame;
        BYTE buffer[kMaxFrameSize];
        for (;;) {
            pollfd fds[2] = {{socket.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                reason = std::string("connection to simhost failed: ") + std::strerror(errno);
                break;
            }
            if (fds[1].revents != 0) {
                std::uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wake.Get(), &count, sizeof(count));
            }
            if (closed.load()) {
                break;
            }
            // A caller reading for its answer has the socket; wait for it to finish.
            std::lock_guard lock(readMutex);
            for (const Frame& queued : handedOver) {
                receiver->OnFrame(queued);
            }
            handedOver.clear();
            if (broken) {
                reason = brokenReason;
                break;
            }
            const ssize_t n = ::recv(socket.Get(), buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                if (n < 0) {
                    reason = std::string("connection to simhost failed: ") + std::strerror(errno);
                }
                break;
            }
            if (n > 0) {
                reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
            }
            FrameReader::Result next;
            while ((next = reader.Next(frame, &reason)) == FrameReader::Result::Frame) {
                receiver->OnFrame(frame);
            }
            if (next == FrameReader::Result::Broken) {
                broken = true;
                break;
            }
        }
        if (!closed.load()) {
            receiver->OnClosed(reason);
        }
    }

    UniqueFd socket;
    UniqueFd wake;  // makes the reader look again: queued frames, an end, a close
    LinkReceiver* receiver = nullptr;
    std::thread thread;
    std::mutex sendMutex;
    std::atomic<bool> closed{false};

    std::mutex readMutex;  // whoever reads the socket holds it; guards what follows
    FrameReader reader;
    std::vector<Frame> handedOver;  // read by a caller, for the reader thread to deliver
    bool broken = false;
    std::string brokenReason;
};

}  // namespace

SocketLinkResult ConnectSocketLink(const std::string& socketPath, iowindow::IoWindow* window,
                                   int timeoutMs) {
    SocketLinkResult result;
    int error = 0;
    UniqueFd socket = ConnectUnix(socketPath, &error);
    if (!socket) {
        result.noAnswer = error == ENOENT || error == ECONNREFUSED;
        result.error = "cannot connect to " + socketPath + ": " + std::strerror(error);
        return result;
    }
    Hello hello{kProtocolVersion, static_cast<std::uint32_t>(::getpid()), 0, 0};
    int windowFd = -1;
    if (window != nullptr) {
        hello.windowSize = window->Size();
        hello.windowBase = window->UserBase();
        windowFd = window->Fd();
    }
    if (!SendAll(socket.Get(), Encode(1, hello), windowFd)) {
        result.error = "simhost closed the connection at Hello";
        return result;
    }
    FrameReader reader;
    Frame frame;
    BYTE buffer[kMaxFrameSize];
    std::string broken;
    for (;;) {
        const auto next = reader.Next(frame, &broken);
        if (next == FrameReader::Result::Frame) {
            break;
        }
        pollfd one{socket.Get(), POLLIN, 0};
        if (next == FrameReader::Result::Broken || ::poll(&one, 1, timeoutMs) <= 0) {
            result.error = "simhost did not answer Hello";
            return result;
        }
        const long n = ReceiveSome(socket.Get(), buffer, nullptr);
        if (n <= 0) {
            result.error = "simhost closed the connection at Hello";
            return result;
        }
        reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
    }
    DecodeResult decoded = Decode(frame, Receiver::Process);
    const auto* answer = decoded ? std::get_if<HelloAnswer>(&decoded.decoded->message) : nullptr;
    if (answer == nullptr) {
        result.error = "simhost answered Hello with something else";
        return result;
    }
    if (answer->status != STATUS_SUCCESS) {
        result.error = "simhost refused the connection: " + answer->message;
        return result;
    }
    result.link = std::make_unique<SocketLink>(std::move(socket), std::move(reader));
    return result;
}

}  // namespace simclient
