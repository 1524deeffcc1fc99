// Where each request of a process goes: the dispatch generated from the message table
// (simhost/transport/messages.h). A row's handler column names the part of simhost that serves
// it: the session serves the Session, Kernel, Desktop and Automation rows with one
// Session::On overload each, the system endpoint answers the Service and Control rows. A request
// row without its handler stops the build here, with a message that names the request.
#include <concepts>
#include <variant>

#include "simhost/daemon/session.h"
#include "simhost/transport/request_channel.h"

namespace simhost {

using namespace transport;

struct SessionRoutes {
    template <class T>
    static constexpr bool kAnsweredBySystem =
        T::kHandler == Handler::Service || T::kHandler == Handler::Control;

    template <class T>
    static constexpr bool kServedBySession = requires(Session& session, const T& request,
                                                      Session::Incoming& incoming) {
        { session.On(request, incoming) } -> std::same_as<bool>;
    };

    // SystemEndpoint declares its Answer overloads from the table, so they are always there;
    // the computer behind it must define each (computer_endpoint.h checks that).
    template <class T>
    static constexpr bool kHandled = kAnsweredBySystem<T> || kServedBySession<T>;
};

#define SESSION_ROUTE_CHECK(name, number, direction, answer, handler, slot, fields)        \
    static_assert(name::kDirection != Direction::Request || SessionRoutes::kHandled<name>, \
                  "the request " #name " has no handler: its row says the " #handler       \
                  " part serves it, so declare Session::On(const transport::" #name        \
                  "&, Incoming&) in session.h and define it in that part's file");
SIMHOST_MESSAGES(SESSION_ROUTE_CHECK, TRANSPORT_NO_FIELD)
#undef SESSION_ROUTE_CHECK

template <class T>
bool Session::Route(const T& request, Incoming& incoming) {
    if constexpr (T::kDirection != Direction::Request) {
        incoming.violation = "not a request";
        return false;
    } else if constexpr (!SessionRoutes::kHandled<T>) {
        return false;  // never built: the check above stops the build first
    } else if constexpr (SessionRoutes::kAnsweredBySystem<T>) {
        incoming.reply(system ? system->Answer(owner, incoming.sequence, request)
                              : NotSupportedAnswer<T>(incoming.sequence));
        return true;
    } else {
        if constexpr (T::kHandler == Handler::Desktop || T::kHandler == Handler::Automation) {
            if (!desktop) {
                // A computer without a desktop: every such request is answered as not
                // supported here, and what has no answer is dropped.
                if constexpr (kIsAnswered<T>) {
                    incoming.reply(NotSupportedAnswer<T>(incoming.sequence));
                }
                return true;
            }
        }
        if constexpr (T::kHandler == Handler::Desktop) {
            if (Ended()) {
                incoming.violation = "request after the session ended";
                return false;
            }
        }
        return On(request, incoming);
    }
}

bool Session::Handle(std::span<const BYTE> frame, std::string& violation) {
    DecodeResult decoded = Decode(frame, Receiver::Simhost);
    if (!decoded) {
        violation = decoded.error;
        return false;
    }
    if (Ended()) {
        violation = "request after the session ended";
        return false;
    }
    FrameSink& sink = *SharedSink();
    BYTE* slot = nullptr;
    if (const std::uint32_t address = decoded.decoded->answerSlot; address != 0) {
        slot = address % 4 == 0 && memory != nullptr ? memory->Translate(address, kAnswerSlotSize)
                                                     : nullptr;
        if (slot == nullptr) {
            violation = "answer slot " + std::to_string(address) +
                        " is not an aligned slot inside the process's window";
            return false;
        }
    }
    // The answer goes into the process's slot when it gave one, else over the connection.
    const Reply reply = [&sink, slot](Frame frame) {
        if (slot == nullptr || !AnswerInSlot(slot, frame)) {
            sink.Send(std::move(frame));
        }
    };
    Incoming incoming{decoded.decoded->sequence, reply, violation};
    return std::visit(
        [&](const auto& request) -> bool {
            using T = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                violation = "not a request";
                return false;
            } else {
                if (slot != nullptr && !T::kAnswersInSlot) {
                    violation = "an answer slot on a request that is not answered into one";
                    return false;
                }
                return Route(request, incoming);
            }
        },
        decoded.decoded->message);
}

}  // namespace simhost
