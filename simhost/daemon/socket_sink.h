// The sending half of a client's socket. Answers go out at once when the socket has room; what
// does not fit waits here until the connection's thread can write it, so a completion on an
// adapter's thread never blocks on a slow reader. A client that lets too much pile up is not
// reading its answers and is disconnected.
#pragma once

#include <deque>
#include <mutex>

#include "simhost/daemon/session.h"
#include "simhost/transport/unix_socket.h"

namespace simhost {

class SocketSink final : public FrameSink {
  public:
    static constexpr std::size_t kMaxQueuedBytes = 4 << 20;

    // `socket` stays the connection's; the sink only writes to it.
    explicit SocketSink(int socket);
    void Send(transport::Frame frame) override;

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
};

}  // namespace simhost
