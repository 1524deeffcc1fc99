// The daemon's side of automation (`simhost ui`): a request on a window goes to the process that
// owns it, whose own code runs it and replies in parts; the asker gets the reply, a frame's worth
// at a time. One relay per desktop, shared by every session on it.
//
// Nothing here waits: a request ends when its process has replied, or when that process goes
// away (ERROR_BROKEN_PIPE: delivered, never answered), so nobody waits on a process that has
// gone.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "simhost/daemon/session.h"
#include "simhost/desktop/desktop_service.h"
#include "simhost/transport/protocol.h"

namespace simhost {

// Bounds of what one process may make the daemon hold for it.
struct AutomationLimits {
    std::size_t replyBytes = 4 * 1024 * 1024;  // one reply, all parts together
    std::size_t keptResults = 16;              // long replies waiting to be read on
    std::size_t callsPerProcess = 64;          // requests waiting on one process
};

class AutomationRelay {
  public:
    // The relay of `desktop`, made on first use and kept while the desktop lives.
    static std::shared_ptr<AutomationRelay> Of(const std::shared_ptr<DesktopService>& desktop);

    explicit AutomationRelay(std::weak_ptr<DesktopService> desktop, AutomationLimits limits = {});
    AutomationRelay(const AutomationRelay&) = delete;
    AutomationRelay& operator=(const AutomationRelay&) = delete;

    // Process `tag` answers automation on its windows through `sink`.
    void Serve(std::uint32_t tag, std::shared_ptr<FrameSink> sink);
    // The process has gone: requests waiting on it end with ERROR_BROKEN_PIPE.
    void Leave(std::uint32_t tag);

    using Done = std::function<void(const transport::AutomationAnswer&)>;
    // Carries `request` of connection `asker` to the process of `window`; `done` runs exactly
    // once, maybe at once. A long reply is kept for `asker` alone.
    void Forward(std::uint32_t asker, std::uint64_t window, std::string request, Done done);
    // A part of the reply to `call` from process `tag`; parts of calls it was not asked are
    // dropped.
    void Reply(std::uint32_t tag, std::uint32_t call, DWORD error, bool last, std::string part);
    // The part of kept result `result` from `offset` on; another connection's result is one
    // that does not exist (ERROR_INVALID_PARAMETER), so its number tells the reader nothing.
    transport::AutomationAnswer Read(std::uint32_t asker, std::uint32_t result,
                                     std::uint32_t offset);

    // The most a part may hold, so that an answer always fits a frame.
    static constexpr std::size_t kPartBytes = 12 * 1024;

  private:
    struct Call {
        std::uint32_t target = 0;
        std::uint32_t asker = 0;
        std::string reply;
        Done done;
    };
    struct Result {
        std::uint32_t asker = 0;
        std::string text;
    };
    transport::AutomationAnswer Finish(std::uint32_t asker, DWORD error, std::string reply);

    const std::weak_ptr<DesktopService> desktop;  // the relay must not keep it alive
    const AutomationLimits limits;
    std::mutex mutex;
    std::map<std::uint32_t, std::shared_ptr<FrameSink>> servers;  // by tag
    std::map<std::uint32_t, Call> calls;
    std::uint32_t nextCall = 1;
    std::map<std::uint32_t, Result> results;  // long replies being read
    std::deque<std::uint32_t> resultOrder;
    std::uint32_t nextResult = 1;
};

}  // namespace simhost
