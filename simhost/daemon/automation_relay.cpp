/*
 * Carries automation requests from one connection to the process that owns the target window, and
 * hands the answer back through a callback. Forward files a pending call under a fresh number and
 * sends the request through the sink that Serve stored for the window's tag. Reply gathers parts
 * under that number until the last one, while Leave ends the calls of a tag that has gone. An
 * answer too long for one part is kept by Finish under a result number, and the asker fetches the
 * rest with Read. One mutex guards the maps and counters; callbacks and sends run after it is
 * released.
 */
#include "simhost/daemon/automation_relay.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "win32/errors.h"
#include "win32/file_status.h"

namespace simhost {

using transport::AutomationAnswer;

std::shared_ptr<AutomationRelay> AutomationRelay::Of(
    const std::shared_ptr<DesktopService>& desktop) {
    // One relay per desktop for the desktop's life: kept here, and dropped once the desktop
    // has gone (so another desktop at the same address gets a relay of its own).
    struct Entry {
        std::weak_ptr<DesktopService> desktop;
        std::shared_ptr<AutomationRelay> relay;
    };
    static std::mutex mutex;
    // Never deleted, so no destructor runs on the map while the program exits.
    static auto* const relays = new std::map<const DesktopService*, Entry>;
    std::lock_guard lock(mutex);
    // Has to come before the lookup: a new desktop at a reused address would otherwise find the
    // old entry and get a relay whose weak pointer has expired.
    std::erase_if(*relays, [](const auto& entry) { return entry.second.desktop.expired(); });
    Entry& entry = (*relays)[desktop.get()];
    if (!entry.relay) {
        entry = Entry{desktop, std::make_shared<AutomationRelay>(desktop)};
    }
    return entry.relay;
}

AutomationRelay::AutomationRelay(std::weak_ptr<DesktopService> desktop, AutomationLimits limits)
    : desktop(std::move(desktop)), limits(limits) {}

void AutomationRelay::Serve(std::uint32_t tag, std::shared_ptr<FrameSink> sink) {
    std::lock_guard lock(mutex);
    // A second Serve for the same tag replaces the sink. Pending calls are matched by tag, not by
    // sink, so they stay open.
    servers[tag] = std::move(sink);
}

void AutomationRelay::Leave(std::uint32_t tag) {
    // Callbacks are collected here and run after the lock is released: the mutex is not recursive,
    // so one that called back into the relay would deadlock.
    std::vector<Done> ended;
    {
        std::lock_guard lock(mutex);
        servers.erase(tag);
        for (auto call = calls.begin(); call != calls.end();) {
            if (call->second.target == tag) {
                ended.push_back(std::move(call->second.done));
                call = calls.erase(call);
            } else {
                ++call;
            }
        }
    }
    for (Done& done : ended) {
        // Delivered, but its process ended before it answered (a click on OK may end it).
        done(AutomationAnswer{static_cast<DWORD>(ERROR_BROKEN_PIPE), 0, 0, {}});
    }
}

void AutomationRelay::Forward(std::uint32_t asker, std::uint64_t window, std::string request,
                              Done done) {
    const std::uint32_t tag = desktopwire::TagOf(window);
    std::shared_ptr<FrameSink> sink;
    std::uint32_t call = 0;
    DWORD refused = ERROR_SUCCESS;
    {
        std::lock_guard lock(mutex);
        const auto server = servers.find(tag);
        if (server == servers.end()) {
            refused = ERROR_INVALID_WINDOW_HANDLE;
        } else if (std::count_if(calls.begin(), calls.end(), [&](const auto& entry) {
                       return entry.second.target == tag;
                   }) >= static_cast<std::ptrdiff_t>(limits.callsPerProcess)) {
            // With the default limit of 64, the 64th waiting call is accepted and the 65th
            // refused.
            refused = ERROR_NOT_ENOUGH_QUOTA;
        } else {
            sink = server->second;
            do {
                // Skips 0 and numbers still pending, so a counter that wraps past 4294967295
                // cannot take over another asker's call.
                call = nextCall++;
            } while (call == 0 || calls.count(call) != 0);
            // Filed before the request is sent, so that even an immediate reply finds its call.
            calls.emplace(call, Call{tag, asker, {}, std::move(done)});
        }
    }
    if (refused == ERROR_INVALID_WINDOW_HANDLE) {
        // A window of a process that does not answer automation is still a window: say which
        // it is, so the person knows the program, not the name, is the trouble.
        const std::shared_ptr<DesktopService> live = desktop.lock();
        for (const desktopwire::WindowEntry& entry :
             live ? live->Windows() : std::vector<desktopwire::WindowEntry>{}) {
            if (entry.window == window) {
                refused = ERROR_NOT_SUPPORTED;
                break;
            }
        }
    }
    if (refused != ERROR_SUCCESS) {
        done(AutomationAnswer{refused, 0, 0, {}});
        return;
    }
    // The copied shared pointer keeps the sink alive here even if Leave erases the server
    // meanwhile.
    sink->Send(transport::Encode(
        0, transport::DeliverAutomation{call, desktopwire::OwnOf(window), std::move(request)}));
}

void AutomationRelay::Reply(std::uint32_t tag, std::uint32_t call, DWORD error, bool last,
                            std::string part) {
    Done done;
    AutomationAnswer answer;
    {
        std::lock_guard lock(mutex);
        const auto found = calls.find(call);
        if (found == calls.end() || found->second.target != tag) {
            return;
        }
        Call& pending = found->second;
        // The limit is inclusive: exactly 4194304 bytes pass by default, one more ends the call at
        // once. Later parts then find no call and are dropped.
        if (pending.reply.size() + part.size() > limits.replyBytes) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            last = true;
            pending.reply.clear();
        } else {
            pending.reply += part;
        }
        if (!last) {
            return;
        }
        done = std::move(pending.done);
        std::string reply = std::move(pending.reply);
        const std::uint32_t asker = pending.asker;
        // Invalidates `pending`, so the callback, text and asker are taken out first.
        calls.erase(found);
        answer = Finish(asker, error, std::move(reply));
    }
    done(answer);
}

// Mutex held.
AutomationAnswer AutomationRelay::Finish(std::uint32_t asker, DWORD error, std::string reply) {
    AutomationAnswer answer{error, 0, static_cast<std::uint32_t>(reply.size()), {}};
    if (reply.size() <= kPartBytes) {
        answer.part = std::move(reply);
        return answer;
    }
    answer.part = reply.substr(0, kPartBytes);
    do {
        answer.result = nextResult++;
    } while (answer.result == 0 || results.count(answer.result) != 0);
    results.emplace(answer.result, Result{asker, std::move(reply)});
    resultOrder.push_back(answer.result);
    // The limit spans all askers: by default a 17th long result pushes out the oldest, read or
    // not, and Read then refuses its number.
    while (resultOrder.size() > limits.keptResults) {
        results.erase(resultOrder.front());
        resultOrder.pop_front();
    }
    return answer;
}

AutomationAnswer AutomationRelay::Read(std::uint32_t asker, std::uint32_t result,
                                       std::uint32_t offset) {
    std::lock_guard lock(mutex);
    const auto found = results.find(result);
    if (found == results.end() || found->second.asker != asker ||
        offset > found->second.text.size()) {
        return AutomationAnswer{ERROR_INVALID_PARAMETER, result, 0, {}};
    }
    const std::string& text = found->second.text;
    AutomationAnswer answer{ERROR_SUCCESS, result, static_cast<std::uint32_t>(text.size()),
                            text.substr(offset, kPartBytes)};
    // For a 30000-byte result, Finish hands out 12288 bytes, Read at 12288 gives the next 12288,
    // and Read at 24576 gives the last 5424 and lands here. The number must leave both containers,
    // or a stale entry in `resultOrder` would count against the limit.
    if (offset + answer.part.size() >= text.size()) {
        // Read to the end: nobody needs it again.
        results.erase(found);
        resultOrder.erase(std::remove(resultOrder.begin(), resultOrder.end(), result),
                          resultOrder.end());
    }
    return answer;
}

}  // namespace simhost
