// The sending half of a client's socket. Answers go out at once when the socket has room; what
// does not fit waits here until the connection's thread can write it, so a completion on an
// adapter's thread never blocks on a slow reader. A client that lets too much pile up is not
// reading its answers and is disconnected.
//
// With a completion ring (a process that announced a request channel), completions go into the
// ring in its window instead, and the socket carries a wake-up only when the process's reader
// said it sleeps: a reader that is busy takes the following completions out without a frame
// each. One that does not fit goes over the socket as before.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "simhost/daemon/session.h"
#include "simhost/transport/request_channel.h"
#include "simhost/transport/unix_socket.h"

namespace simhost {

class SocketSink final : public FrameSink {
  public:
    static constexpr std::size_t kMaxQueuedBytes = 4 << 20;

    // `socket` stays the connection's; the sink only writes to it.
    explicit SocketSink(int socket);
    void Send(transport::Frame frame) override;
    void SendCompletion(transport::Frame frame) override;

    // Completions go into `ring` (kChannelRingBytes in the process's window, kept mapped by
    // `memory`) from now on. Set before the session handles its first frame.
    void UseCompletionRing(std::shared_ptr<UserMemory> memory, BYTE* ring);

    // For the connection's thread: the descriptor that becomes readable when frames wait, and
    // the calls that empty the queue.
    int WakeFd() const { return wake.Get(); }
    void DrainWake();
    bool HasQueued();
    // False when the socket failed or the queue overflowed: the connection is over.
    bool Flush();
    bool Healthy();
    // Drops whatever comes after the connection closed.
    void Close();

  private:
    bool FlushLocked();

    int socket;
    transport::UniqueFd wake;
    std::mutex mutex;
    std::deque<BYTE> queued;
    bool failed = false;
    bool closed = false;

    std::mutex ringMutex;  // one writer at a time; never held together with `mutex`
    std::shared_ptr<UserMemory> ringMemory;
    transport::ChannelWriter ring;
    bool ringClosed = false;  // guarded by ringMutex
};

}  // namespace simhost
