/*
 * Moves messages for this process's windows off the connection's reader and into the windows from
 * other threads. OnEvent filters and queues; the courier takes events in arrival order, posts the
 * posted ones itself and passes the sent ones to sender threads, which report each outcome through
 * `reply`. One mutex guards both queues, the idle count, the sender list and the stop flag, and it
 * is released around the calls into windows.
 */
#include "simclient/desktop_delivery.h"

#include <variant>

#include "simhost/desktop/desktop_wire.h"
#include "win32/errors.h"
#include "win32/messages.h"

namespace simclient {

namespace {

HWND OwnWindow(std::uint32_t window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

}  // namespace

// The courier starts inside this initialiser list, so `courier` is declared last in the class: the
// mutex, the queues and `reply` exist before it uses them.
DesktopDelivery::DesktopDelivery(ReplyFunction reply)
    : reply(std::move(reply)), courier([this] { Courier(); }) {}

DesktopDelivery::~DesktopDelivery() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    courierWake.notify_all();
    senderWake.notify_all();
    // The courier is joined first because it alone adds to `senders`. Events still queued are
    // dropped; sends already handed over are run and answered.
    courier.join();
    for (std::thread& sender : senders) {
        sender.join();
    }
}

void DesktopDelivery::OnEvent(const transport::Message& message) {
    // simhost refuses messages that carry memory already; a window never relies on that.
    if (const auto* sent = std::get_if<transport::DeliverSent>(&message)) {
        if (!desktopwire::CrossesProcesses(sent->message)) {
            reply(sent->call, ERROR_INVALID_PARAMETER, 0);
            return;
        }
    } else if (const auto* posted = std::get_if<transport::DeliverPosted>(&message)) {
        if (!desktopwire::CrossesProcesses(posted->message)) {
            return;
        }
    } else {
        return;
    }
    std::lock_guard lock(mutex);
    if (!stopping) {
        events.push_back(message);
        courierWake.notify_one();
    }
}

void DesktopDelivery::Courier() {
    std::unique_lock lock(mutex);
    for (;;) {
        courierWake.wait(lock, [&] { return stopping || !events.empty(); });
        if (stopping) {
            return;
        }
        transport::Message event = std::move(events.front());
        events.pop_front();
        if (const auto* sent = std::get_if<transport::DeliverSent>(&event)) {
            StartSend(*sent);
            continue;
        }
        const auto& posted = std::get<transport::DeliverPosted>(event);
        lock.unlock();
        // A window that has gone meanwhile loses the message, as a post to it would.
        PostMessageA(OwnWindow(posted.window), posted.message, static_cast<WPARAM>(posted.wParam),
                     static_cast<LPARAM>(posted.lParam));
        lock.lock();
    }
}

// Mutex held.
void DesktopDelivery::StartSend(const transport::DeliverSent& sent) {
    sends.push_back(sent);
    // A woken sender counts as idle until it holds the mutex again, hence the comparison with the
    // whole queue: with one idle sender and two queued sends, 1 >= 2 fails and another thread
    // starts.
    if (idleSenders >= sends.size()) {
        senderWake.notify_one();
    } else {
        senders.emplace_back([this] { Sender(); });
    }
}

void DesktopDelivery::Sender() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (sends.empty()) {
            ++idleSenders;
            senderWake.wait(lock, [&] { return stopping || !sends.empty(); });
            --idleSenders;
            if (sends.empty()) {
                return;  // stopping
            }
        }
        const transport::DeliverSent sent = sends.front();
        sends.pop_front();
        lock.unlock();
        DWORD_PTR result = 0;
        const LRESULT ran = SendMessageTimeoutA(
            OwnWindow(sent.window), sent.message, static_cast<WPARAM>(sent.wParam),
            static_cast<LPARAM>(sent.lParam), SMTO_NORMAL, INFINITE, &result);
        // The procedure's own result travels separately, so one that returns 0 still counts as
        // run.
        reply(sent.call, ran ? ERROR_SUCCESS : static_cast<DWORD>(GetLastError()),
              static_cast<std::uint64_t>(result));
        lock.lock();
    }
}

}  // namespace simclient
