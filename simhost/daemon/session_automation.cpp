#include "simhost/daemon/session_automation.h"

#include <variant>

#include "simhost/daemon/automation_relay.h"
#include "win32/errors.h"

namespace simhost {

using namespace transport;

bool HandleAutomationRequest(const AutomationContext& context, std::uint32_t sequence,
                             const Message& message, std::string& violation) {
    FrameSink& sink = *context.sink;
    if (!context.desktop) {
        if (std::holds_alternative<AutomationServe>(message)) {
            sink.Send(Encode(sequence, DesktopAnswer{ERROR_NOT_SUPPORTED, 0}));
        } else if (!std::holds_alternative<AutomationReply>(message)) {
            sink.Send(Encode(sequence, AutomationAnswer{ERROR_NOT_SUPPORTED, 0, 0, {}}));
        }
        return true;
    }
    const std::shared_ptr<AutomationRelay> relay = AutomationRelay::Of(context.desktop);
    if (const auto* serve = std::get_if<AutomationServe>(&message)) {
        (void)serve;
        if (context.tag == 0) {
            violation = "AutomationServe before DesktopAttach";
            return false;
        }
        relay->Serve(context.tag, context.sink);
        sink.Send(Encode(sequence, DesktopAnswer{ERROR_SUCCESS, 0}));
        return true;
    }
    if (const auto* automate = std::get_if<Automate>(&message)) {
        // Answered when the window's process has replied; this session serves its process's
        // other requests meanwhile.
        relay->Forward(context.asker, automate->window, automate->request,
                       [sink = context.sink, sequence](const AutomationAnswer& answer) {
                           sink->Send(Encode(sequence, answer));
                       });
        return true;
    }
    if (const auto* read = std::get_if<AutomationRead>(&message)) {
        sink.Send(Encode(sequence, relay->Read(context.asker, read->result, read->offset)));
        return true;
    }
    if (const auto* reply = std::get_if<AutomationReply>(&message)) {
        if (context.tag == 0) {
            violation = "AutomationReply before DesktopAttach";
            return false;
        }
        relay->Reply(context.tag, reply->call, reply->error, reply->last != 0, reply->part);
        return true;
    }
    violation = "not an automation request";
    return false;
}

void EndAutomation(const std::shared_ptr<DesktopService>& desktop, std::uint32_t tag) {
    if (desktop && tag != 0) {
        AutomationRelay::Of(desktop)->Leave(tag);
    }
}

}  // namespace simhost
