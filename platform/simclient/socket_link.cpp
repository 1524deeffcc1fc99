#include "simclient/socket_link.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "simhost/transport/request_channel.h"
#include "simhost/transport/unix_socket.h"
#include "win32/le.h"
#include "win32/ntstatus.h"

namespace simclient {

using namespace transport;

namespace {

// Frames to simhost go through the request channel in the process's window when there is one
// (every frame after Hello; the socket then only brings answers and events back), else through
// the socket. What simhost sends is read by the link's own thread: the socket, and the
// completion ring after the request ring, which it empties before it sleeps in poll and which
// simhost wakes it for with a frame on the socket.
class SocketLink final : public Link {
  public:
    SocketLink(UniqueFd socket, FrameReader reader, iowindow::IoBuffer channelBuffer)
        : state(std::make_shared<ReaderState>(std::move(socket), std::move(reader),
                                              std::move(channelBuffer))),
          channel(state->channelBuffer ? state->channelBuffer.Data() : nullptr) {}
    ~SocketLink() override { Close(); }

    void Start(LinkReceiver& target) override {
        state->receiver = &target;
        thread = std::thread([state = state] { ReadLoop(*state); });
    }

    bool Send(const Frame& frame) override {
        bool wake = false;
        {
            std::lock_guard lock(sendMutex);
            if (state->closed.load()) {
                return false;
            }
            if (!channel) {
                return SendAll(state->socket.Get(), frame);
            }
            if (!channel.Write(frame, state->closed, wake)) {
                return false;
            }
        }
        if (wake) {
            channel.WakeReader();
        }
        return true;
    }

    // One write into the channel, so simhost finds them all at its next look and is woken at
    // most once (over the socket alone they are one send).
    bool SendFrames(std::span<const Frame> frames) override {
        Frame all;
        for (const Frame& frame : frames) {
            all.insert(all.end(), frame.begin(), frame.end());
        }
        if (all.size() > kChannelRingSize) {
            return Link::SendFrames(frames);
        }
        return Send(all);
    }

    void Close() override {
        state->closed.store(true);
        ::shutdown(state->socket.Get(), SHUT_RDWR);
        if (channel) {
            channel.WakeWriter();
        }
        state->Kick();
        if (!thread.joinable()) {
            return;
        }
        if (thread.get_id() == std::this_thread::get_id()) {
            // The reader closes the link itself: simhost sent garbage, or the receiver let go of
            // its last reference while taking a frame. The reader cannot wait for itself; it
            // leaves its loop without touching the receiver again, and its state outlives us.
            state->receiverGone = true;
            thread.detach();
        } else {
            thread.join();
        }
    }

  private:
    // What the reader thread uses; shared with it, so the link may go first.
    struct ReaderState {
        ReaderState(UniqueFd socket, FrameReader reader, iowindow::IoBuffer channelBuffer)
            : socket(std::move(socket)),
              wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
              reader(std::move(reader)),
              channelBuffer(std::move(channelBuffer)),
              completions(this->channelBuffer ? this->channelBuffer.Data() + kCompletionRingOffset
                                              : nullptr) {}
        ~ReaderState() {
            // simhost may write completions into the ring until it notices the connection's
            // end: the channel's block is never handed out again.
            channelBuffer.Abandon();
        }
        void Kick() {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(wake.Get(), &one, sizeof(one));
        }
        UniqueFd socket;
        UniqueFd wake;  // makes the reader look again: a close
        FrameReader reader;
        LinkReceiver* receiver = nullptr;
        std::atomic<bool> closed{false};
        bool receiverGone = false;  // the reader thread's own
        // The channel in the window (the request ring, then the completion ring); kept here, as
        // the reader may outlive the link.
        iowindow::IoBuffer channelBuffer;
        ChannelReader completions;
        FrameReader completionFrames;
    };

    enum class Taken { Frames, Gone, Broken };

    // Hands every whole frame of `frames` to the receiver.
    static Taken Deliver(ReaderState& state, FrameReader& frames, std::string& reason) {
        Frame frame;
        FrameReader::Result next;
        while ((next = frames.Next(frame, &reason)) == FrameReader::Result::Frame) {
            state.receiver->OnFrame(frame);
            if (state.receiverGone) {
                return Taken::Gone;
            }
        }
        return next == FrameReader::Result::Broken ? Taken::Broken : Taken::Frames;
    }

    // Takes out and delivers what the completion ring holds.
    static Taken EmptyCompletionRing(ReaderState& state, std::string& reason) {
        BYTE buffer[kMaxFrameSize];
        for (;;) {
            const long n = state.completions.Read(buffer);
            if (n < 0) {
                reason = "simhost's completion ring claims more than it holds";
                return Taken::Broken;
            }
            if (n == 0) {
                return Taken::Frames;
            }
            state.completionFrames.Append(
                std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
            if (const Taken taken = Deliver(state, state.completionFrames, reason);
                taken != Taken::Frames) {
                return taken;
            }
        }
    }

    static void ReadLoop(ReaderState& state) {
        std::string reason = "simhost closed the connection";
        BYTE buffer[kMaxFrameSize];
        for (;;) {
            bool sleep = true;
            if (state.completions) {
                const Taken taken = EmptyCompletionRing(state, reason);
                if (taken == Taken::Gone) {
                    return;
                }
                if (taken == Taken::Broken) {
                    break;
                }
                sleep = state.completions.PrepareSleep();
            }
            pollfd fds[2] = {{state.socket.Get(), POLLIN, 0}, {state.wake.Get(), POLLIN, 0}};
            const int polled = ::poll(fds, 2, sleep ? -1 : 0);
            if (state.completions) {
                state.completions.EndSleep();
            }
            if (polled < 0 && errno != EINTR) {
                reason = std::string("connection to simhost failed: ") + std::strerror(errno);
                break;
            }
            if (state.closed.load()) {
                break;
            }
            if (polled == 0) {
                continue;  // completions came while we looked; nothing on the socket
            }
            const ssize_t n = ::recv(state.socket.Get(), buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                if (n < 0) {
                    reason = std::string("connection to simhost failed: ") + std::strerror(errno);
                }
                break;
            }
            if (n > 0) {
                state.reader.Append(std::span<const BYTE>(buffer, static_cast<std::size_t>(n)));
            }
            const Taken taken = Deliver(state, state.reader, reason);
            if (taken == Taken::Gone) {
                return;
            }
            if (taken == Taken::Broken) {
                break;
            }
        }
        if (!state.closed.load()) {
            state.receiver->OnClosed(reason);
        }
    }

    std::shared_ptr<ReaderState> state;
    std::thread thread;
    std::mutex sendMutex;  // one sender at a time, on the socket or in the channel
    ChannelWriter channel;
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
    Hello hello{kProtocolVersion, static_cast<std::uint32_t>(::getpid()), 0, 0, 0, 0};
    int windowFd = -1;
    iowindow::IoBuffer channel;
    if (window != nullptr) {
        hello.windowSize = window->Size();
        hello.windowBase = window->UserBase();
        windowFd = window->Fd();
        // Without room for the channel the connection still works, over the socket alone.
        channel = window->Allocate(kChannelSize);
        if (channel) {
            hello.channelAddress = channel.UserAddress();
            hello.channelSize = kChannelSize;
        }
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
    result.link =
        std::make_unique<SocketLink>(std::move(socket), std::move(reader), std::move(channel));
    return result;
}

}  // namespace simclient
