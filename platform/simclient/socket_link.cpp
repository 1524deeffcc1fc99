#include "simclient/socket_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <variant>

#include "simhost/transport/unix_socket.h"
#include "win32/ntstatus.h"

namespace simclient {

using namespace transport;

namespace {

class SocketLink final : public Link {
  public:
    SocketLink(UniqueFd socket, FrameReader reader)
        : socket(std::move(socket)), reader(std::move(reader)) {}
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
        // The reader itself may close the link (simhost sent garbage); it cannot wait for
        // itself, and it returns to its loop, which ends.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
            thread.join();
        }
    }

  private:
    void ReadLoop() {
        std::string reason = "simhost closed the connection";
        Frame frame;
        BYTE buffer[kMaxFrameSize];
        for (;;) {
            FrameReader::Result next;
            while ((next = reader.Next(frame, &reason)) == FrameReader::Result::Frame) {
                receiver->OnFrame(frame);
            }
            if (next == FrameReader::Result::Broken || closed.load()) {
                break;
            }
            const long n = ReceiveSome(socket.Get(), buffer, nullptr);
            if (n <= 0) {
                if (n < 0) {
                    reason = std::string("connection to simhost failed: ") + std::strerror(errno);
                }
                break;
            }
            reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
        }
        if (!closed.load()) {
            receiver->OnClosed(reason);
        }
    }

    UniqueFd socket;
    FrameReader reader;
    LinkReceiver* receiver = nullptr;
    std::thread thread;
    std::mutex sendMutex;
    std::atomic<bool> closed{false};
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
