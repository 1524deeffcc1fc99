/*
 * Carries automation between simhost and the process that owns a window, from both ends. On the
 * serving end, RouteAutomationEvent passes a DeliverAutomation event from the connection's reader
 * to the server registered for that connection; the event waits in the server's queue until its
 * worker thread runs it and sends the reply in parts. On the asking end, Automate sends a request
 * and joins the parts into one text. The route table has its own mutex, and so has each server's
 * queue.
 */
#include "simclient/automation_client.h"

#include <map>
#include <variant>

#include "simclient/simhost_process.h"
#include "win32/errors.h"
#include "win32/file_status.h"

namespace simclient {

namespace {

std::mutex routeMutex;
// Keys are compared, never dereferenced, and the weak values keep no server alive: whoever holds
// the pointer from Start decides how long it serves. Entries of ended servers stay until the next
// Start clears them.
std::map<const Connection*, std::weak_ptr<AutomationServer>>& Routes() {
    static auto* const routes = new std::map<const Connection*, std::weak_ptr<AutomationServer>>;
    return *routes;
}

HWND OwnWindow(std::uint32_t window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

}  // namespace

std::shared_ptr<AutomationServer> AutomationServer::Start(std::shared_ptr<Connection> connection,
                                                          AutomationProvider provider,
                                                          std::string* why) {
    std::shared_ptr<AutomationServer> server(new AutomationServer(connection, std::move(provider)));
    {
        // Routed before simhost knows of us, so no request can come before its server.
        std::lock_guard lock(routeMutex);
        std::erase_if(Routes(), [](const auto& entry) { return entry.second.expired(); });
        Routes()[connection.get()] = server;
    }
    std::optional<transport::DesktopAnswer> answer = connection->Ask(transport::AutomationServe{});
    if (!answer || answer->error != ERROR_SUCCESS) {
        if (why != nullptr) {
            *why = answer ? "simhost refused to carry automation to this process (error " +
                                std::to_string(answer->error) + ")"
                          : "the connection to simhost broke";
        }
        std::lock_guard lock(routeMutex);
        Routes().erase(connection.get());
        return nullptr;
    }
    return server;
}

// `worker` is the last member declared, so the mutex, queue and flag exist before the thread that
// uses them starts.
AutomationServer::AutomationServer(std::weak_ptr<Connection> connection,
                                   AutomationProvider provider)
    : connection(std::move(connection)),
      provider(std::move(provider)),
      worker([this] { Worker(); }) {}

// Requests still queued are dropped without a reply. The flag is set under the mutex so the worker
// cannot check it, miss the change and then sleep through the notification.
AutomationServer::~AutomationServer() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void AutomationServer::OnEvent(const transport::Message& message) {
    const auto* request = std::get_if<transport::DeliverAutomation>(&message);
    if (request == nullptr) {
        return;
    }
    std::lock_guard lock(mutex);
    if (!stopping) {
        requests.push_back(*request);
        wake.notify_one();
    }
}

void AutomationServer::Worker() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !requests.empty(); });
        if (stopping) {
            return;
        }
        const transport::DeliverAutomation request = std::move(requests.front());
        requests.pop_front();
        // With the mutex free while the provider runs, OnEvent can go on queueing from the reader.
        lock.unlock();
        const AutomationReplyText reply = provider(OwnWindow(request.window), request.request);
        if (std::shared_ptr<Connection> live = connection.lock()) {
            std::size_t offset = 0;
            // The body runs at least once, so an empty reply still sends one part marked last.
            // With parts of 12288 bytes, a reply of 30000 goes out as 12288, 12288 and 5424, and
            // only the third has the flag 1.
            do {
                const std::string part = reply.text.substr(offset, kAutomationPartBytes);
                offset += part.size();
                const bool last = offset >= reply.text.size();
                live->Tell(transport::AutomationReply{
                    request.call, reply.error, static_cast<std::uint8_t>(last ? 1 : 0), part});
            } while (offset < reply.text.size());
        }
        lock.lock();
    }
}

bool RouteAutomationEvent(const Connection* connection, const transport::Message& message) {
    if (!std::holds_alternative<transport::DeliverAutomation>(message)) {
        return false;
    }
    std::shared_ptr<AutomationServer> server;
    {
        std::lock_guard lock(routeMutex);
        const auto found = Routes().find(connection);
        if (found != Routes().end()) {
            server = found->second.lock();
        }
    }
    if (server) {
        server->OnEvent(message);
    }
    // A request for a process that serves none is dropped; simhost never sends one.
    return true;
}

// The mutex is held through the whole start, so a second caller waits for the first one's outcome.
// Once serving, a later call's provider is not used; after a failure `serving` stays null and the
// next call tries again.
bool ServeProcessAutomation(AutomationProvider provider, std::string* why) {
    static std::mutex mutex;
    // Never stopped: the process answers until it ends.
    static std::shared_ptr<AutomationServer>* serving = nullptr;
    std::lock_guard lock(mutex);
    if (serving != nullptr) {
        return true;
    }
    std::shared_ptr<Connection> connection = ProcessConnection(why);
    if (!connection) {
        return false;
    }
    std::shared_ptr<AutomationServer> server =
        AutomationServer::Start(std::move(connection), std::move(provider), why);
    if (!server) {
        return false;
    }
    serving = new std::shared_ptr<AutomationServer>(std::move(server));
    return true;
}

AutomationReplyText Automate(Connection& connection, std::uint64_t window,
                             const std::string& request) {
    if (request.size() > kAutomationPartBytes) {
        return {static_cast<DWORD>(ERROR_INVALID_PARAMETER),
                "the request is longer than " + std::to_string(kAutomationPartBytes) + " bytes"};
    }
    std::optional<transport::AutomationAnswer> answer =
        connection.Ask(transport::Automate{window, request});
    if (!answer) {
        return {static_cast<DWORD>(ERROR_BROKEN_PIPE), "the connection to simhost broke"};
    }
    AutomationReplyText reply{answer->error, answer->part};
    // Each read asks from the number of bytes held so far: after 12288 of 30000, the next starts
    // at offset 12288. An empty part would never move that offset, so it counts as a lost reply.
    while (reply.text.size() < answer->total) {
        std::optional<transport::AutomationAnswer> more = connection.Ask(transport::AutomationRead{
            answer->result, static_cast<std::uint32_t>(reply.text.size())});
        if (!more || more->error != ERROR_SUCCESS || more->part.empty()) {
            return {static_cast<DWORD>(more ? ERROR_INVALID_DATA : ERROR_BROKEN_PIPE),
                    "the reply was lost on its way from simhost"};
        }
        reply.text += more->part;
    }
    return reply;
}

}  // namespace simclient
