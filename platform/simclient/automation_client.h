// Automation (`simhost ui`) on the client side: a program answers requests on its windows with
// a provider its own start code registers (the class library's snapshot and a person's input;
// this folder knows nothing of them), and the control interface asks them.
//
// Requests arrive as DeliverAutomation events on the connection's reader, which must never
// block; they run one after another on the process's automation thread, and the reply goes
// back in parts that each fit a frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "simclient/connection.h"
#include "win32/types.h"

namespace simclient {

// What a request came to: a Win32 error (0: done) and the reply's text (JSON, or why not).
struct AutomationReplyText {
    DWORD error = 0;
    std::string text;
};

// Runs a request on one of the process's windows (its own handle).
using AutomationProvider =
    std::function<AutomationReplyText(HWND window, const std::string& request)>;

// A request's text and a reply's part stay below this, so each fits a frame.
inline constexpr std::size_t kAutomationPartBytes = 12 * 1024;

class AutomationServer {
  public:
    // Tells simhost that this process answers automation on `connection`, which has joined the
    // desktop. Null with `why` set when simhost refused or the link broke.
    static std::shared_ptr<AutomationServer> Start(std::shared_ptr<Connection> connection,
                                                   AutomationProvider provider, std::string* why);
    // Waits for the request that runs, if any.
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // From the connection's reader; never blocks.
    void OnEvent(const transport::Message& message);

  private:
    AutomationServer(std::weak_ptr<Connection> connection, AutomationProvider provider);
    void Worker();

    const std::weak_ptr<Connection> connection;
    const AutomationProvider provider;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<transport::DeliverAutomation> requests;
    bool stopping = false;
    std::thread worker;
};

// Hands a DeliverAutomation event of `connection` to the server started on it; false for any
// other message. The desktop's event handler calls it first.
bool RouteAutomationEvent(const Connection* connection, const transport::Message& message);

// Starts serving on the process's own connection, for the rest of the process's life; call it
// after the process joined the desktop (InstallProcessDesktop). Idempotent.
bool ServeProcessAutomation(AutomationProvider provider, std::string* why);

// The asker's side: runs `request` on `window` (the desktop's handle) in its process and
// returns the whole reply. ERROR_BROKEN_PIPE when the link broke.
AutomationReplyText Automate(Connection& connection, std::uint64_t window,
                             const std::string& request);

}  // namespace simclient
