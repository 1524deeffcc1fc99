// Which requests of the message table are automation's, and how a session serves them: its
// process asking about another's window (`simhost ui`), or answering what is asked of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "simhost/daemon/session.h"
#include "simhost/desktop/desktop_service.h"
#include "simhost/transport/protocol.h"

namespace simhost {

template <class T>
inline constexpr bool kIsAutomationRequest =
    std::is_same_v<T, transport::AutomationServe> || std::is_same_v<T, transport::Automate> ||
    std::is_same_v<T, transport::AutomationRead> || std::is_same_v<T, transport::AutomationReply>;

// What of the session an automation request needs: the desktop (null: none, so automation is
// not supported), the process's desktop tag (0 until it joined), where its frames go, and the
// connection's own number (never reused), to which its long replies belong.
struct AutomationContext {
    std::shared_ptr<DesktopService> desktop;
    std::uint32_t tag = 0;
    std::shared_ptr<FrameSink> sink;
    std::uint32_t asker = 0;
};

// False: a violation, described in `violation`.
bool HandleAutomationRequest(const AutomationContext& context, std::uint32_t sequence,
                             const transport::Message& message, std::string& violation);

// The session of process `tag` ended: whoever waits on its answer is answered.
void EndAutomation(const std::shared_ptr<DesktopService>& desktop, std::uint32_t tag);

}  // namespace simhost
