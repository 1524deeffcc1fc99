// The requests of the message table that the computer answers rather than the kernel side or the
// desktop (its Service and Control rows): the system services behind the client stand-ins
// (SetupAPI, the service manager, the zero-configuration client library, the OS version and the
// module search) and the control interface's commands. The session hands them to a
// SystemEndpoint.
#pragma once

#include "simhost/transport/codec.h"
#include "win32/errors.h"

namespace simhost {

// Expands its argument for the table's rows the system endpoint answers (Service and Control).
#define SIMHOST_SYSTEM_ROW_Process(...)
#define SIMHOST_SYSTEM_ROW_Session(...)
#define SIMHOST_SYSTEM_ROW_Kernel(...)
#define SIMHOST_SYSTEM_ROW_Desktop(...)
#define SIMHOST_SYSTEM_ROW_Automation(...)
#define SIMHOST_SYSTEM_ROW_Service(...) __VA_ARGS__
#define SIMHOST_SYSTEM_ROW_Control(...) __VA_ARGS__

// What answers the system and control requests; the daemon's is the whole computer
// (ComputerEndpoint), tests may put anything behind it. Called from every connection's thread
// at once.
class SystemEndpoint {
  public:
    virtual ~SystemEndpoint() = default;
    // The answer frame to one request of connection `owner` (sets, handles and the last control
    // output belong to it): one overload per Service and Control row of the message table.
#define SYSTEM_ENDPOINT_ANSWER(name, number, direction, answer, handler, slot, fields) \
    SIMHOST_SYSTEM_ROW_##handler(                                                      \
        virtual transport::Frame Answer(ULONG owner, std::uint32_t sequence,           \
                                        const transport::name& request) = 0;)
    SIMHOST_MESSAGES(SYSTEM_ENDPOINT_ANSWER, TRANSPORT_NO_FIELD)
#undef SYSTEM_ENDPOINT_ANSWER
    // The connection is gone: what it owned goes with it.
    virtual void Release(ULONG owner) = 0;
};

// The answer a request gets when no computer stands behind the session: its error field (where
// it has one) says the call is not supported here.
template <class Request>
transport::Frame NotSupportedAnswer(std::uint32_t sequence) {
    typename transport::AnswerOf<Request>::Type answer{};
    if constexpr (requires { answer.error; }) {
        answer.error = ERROR_NOT_SUPPORTED;
    }
    if constexpr (requires { answer.text; }) {
        answer.text = "no simulated computer serves this connection";
    }
    return transport::Encode(sequence, answer);
}

}  // namespace simhost
