// Messages that other processes send and post to this process's windows, as simhost delivers
// them (DeliverSent, DeliverPosted), handed to the windows' threads.
//
// The connection's reader must never block, and a thread that holds the window lock may be
// waiting for simhost's answer on it, so nothing here runs on the reader: a courier thread
// posts, and each sent message gets a sender thread of its own that sends it to the window (it
// waits there, as another thread's SendMessage would) and replies to simhost with the result.
// Sender threads are kept for reuse; a send that never ends (a window that never answers)
// holds only its own thread, never the messages behind it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "simhost/transport/protocol.h"
#include "win32/types.h"

namespace simclient {

class DesktopDelivery {
  public:
    // How a sent message ended: its call, a Win32 error (0: ran) and the procedure's result.
    using ReplyFunction =
        std::function<void(std::uint32_t call, DWORD error, std::uint64_t result)>;

    explicit DesktopDelivery(ReplyFunction reply);
    // Waits for the threads; a send still running must end first (its window answers or goes).
    ~DesktopDelivery();
    DesktopDelivery(const DesktopDelivery&) = delete;
    DesktopDelivery& operator=(const DesktopDelivery&) = delete;

    // From the connection's reader; never blocks.
    void OnEvent(const transport::Message& message);

  private:
    void Courier();
    void Sender();
    void StartSend(const transport::DeliverSent& sent);

    ReplyFunction reply;
    std::mutex mutex;
    std::condition_variable courierWake;
    std::condition_variable senderWake;
    std::deque<transport::Message> events;
    std::deque<transport::DeliverSent> sends;
    std::size_t idleSenders = 0;
    std::list<std::thread> senders;
    bool stopping = false;
    std::thread courier;
};

}  // namespace simclient
