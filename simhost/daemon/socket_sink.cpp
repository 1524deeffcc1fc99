/*
 * Writes each frame straight to the socket while nothing is queued, and otherwise appends it to a
 * byte queue that Flush empties in chunks. Whenever Send queues bytes it also writes the eventfd,
 * so a thread polling WakeFd learns of them, resets the counter with DrainWake and calls Flush.
 * Completions try the ring first and fall back to Send after ringMutex is released. A failed send
 * or an oversized queue sets failed for good, and Flush and Healthy then return false.
 */
#include "simhost/daemon/socket_sink.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace simhost {

SocketSink::SocketSink(int socket)
    : socket(socket), wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void SocketSink::Send(transport::Frame frame) {
    std::lock_guard lock(mutex);
    if (closed || failed) {
        return;
    }
    std::span<const BYTE> rest(frame);
    // A direct write is allowed only with an empty queue: if 60 bytes of a 100-byte frame went
    // out, the other 40 must precede this frame or the stream is garbled.
    if (queued.empty()) {
        const long sent = transport::SendSome(socket, rest);
        if (sent < 0) {
            failed = true;
            return;
        }
        rest = rest.subspan(static_cast<std::size_t>(sent));
        if (rest.empty()) {
            return;
        }
    }
    queued.insert(queued.end(), rest.begin(), rest.end());
    if (queued.size() > kMaxQueuedBytes) {
        failed = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake.Get(), &one, sizeof(one));
}

void SocketSink::UseCompletionRing(std::shared_ptr<UserMemory> memory, BYTE* at) {
    std::lock_guard lock(ringMutex);
    ringMemory = std::move(memory);
    ring = transport::ChannelWriter(at);
}

void SocketSink::SendCompletion(transport::Frame frame) {
    bool wakeReader = false;
    {
        std::lock_guard lock(ringMutex);
        if (ringClosed) {
            return;
        }
        // On false the frame is unchanged and takes the socket below.
        if (ring && ring.TryWrite(frame, wakeReader)) {
            if (!wakeReader) {
                return;
            }
            // The wake-up: a completion of io 0, which names no request of the process.
            frame = transport::Encode(0, transport::IoCompleted{0, 0, 0});
        }
    }
    Send(std::move(frame));
}

void SocketSink::DrainWake() {
    std::uint64_t count;
    [[maybe_unused]] ssize_t read = ::read(wake.Get(), &count, sizeof(count));
}

bool SocketSink::HasQueued() {
    std::lock_guard lock(mutex);
    return !queued.empty();
}

bool SocketSink::Flush() {
    std::lock_guard lock(mutex);
    return FlushLocked();
}

bool SocketSink::FlushLocked() {
    while (!queued.empty() && !failed) {
        BYTE chunk[16384];
        const std::size_t n = std::min(queued.size(), sizeof(chunk));
        std::copy_n(queued.begin(), n, chunk);
        const long sent = transport::SendSome(socket, std::span<const BYTE>(chunk, n));
        if (sent < 0) {
            failed = true;
        } else if (sent == 0) {
            // Zero means the socket took nothing now; the bytes stay queued for the next Flush.
            break;
        } else {
            queued.erase(queued.begin(), queued.begin() + sent);
        }
    }
    return !failed;
}

bool SocketSink::Healthy() {
    std::lock_guard lock(mutex);
    return !failed;
}

void SocketSink::Close() {
    {
        std::lock_guard lock(ringMutex);
        ringClosed = true;
    }
    std::lock_guard lock(mutex);
    closed = true;
    queued.clear();
}

}  // namespace simhost
