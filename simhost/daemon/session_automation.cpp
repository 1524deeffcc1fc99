// The session's automation requests (the table's Automation rows): its process asking about
// another's window (`simhost ui`), or answering what is asked of its own. The dispatch
// (session_routes.cpp) answers them itself when the computer has no desktop.
#include "simhost/daemon/session_automation.h"

#include "simhost/daemon/automation_relay.h"
#include "win32/errors.h"

namespace simhost {

using namespace transport;

bool Session::On(const AutomationServe& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    if (tag == 0) {
        return false;
    }
    AutomationRelay::Of(desktop)->Serve(tag, SharedSink());
    incoming.reply(Encode(incoming.sequence, DesktopAnswer{ERROR_SUCCESS, 0}));
    return true;
}

bool Session::On(const Automate& request, Incoming& incoming) {
    // Answered when the window's process has replied; this session serves its process's other
    // requests meanwhile.
    AutomationRelay::Of(desktop)->Forward(
        owner, request.window, request.request,
        [sink = SharedSink(), sequence = incoming.sequence](const AutomationAnswer& answer) {
            sink->Send(Encode(sequence, answer));
        });
    return true;
}

bool Session::On(const AutomationRead& request, Incoming& incoming) {
    incoming.reply(Encode(incoming.sequence,
                          AutomationRelay::Of(desktop)->Read(owner, request.result, request.offset)));
    return true;
}

bool Session::On(const AutomationReply& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    if (tag == 0) {
        return false;
    }
    AutomationRelay::Of(desktop)->Reply(tag, request.call, request.error, request.last != 0,
                                        request.part);
    return true;
}

void EndAutomation(const std::shared_ptr<DesktopService>& desktop, std::uint32_t tag) {
    if (desktop && tag != 0) {
        AutomationRelay::Of(desktop)->Leave(tag);
    }
}

}  // namespace simhost
