// The requests of the message table that the computer answers rather than the kernel side or the
// desktop: the system services behind the client stand-ins (SetupAPI, the service manager, the
// zero-configuration client library, the OS version and the module search) and the control
// interface's commands. The session hands them to a SystemEndpoint.
#pragma once

#include <type_traits>

#include "simhost/transport/codec.h"
#include "win32/errors.h"

namespace simhost {

// What answers the system and control requests; the daemon's is the whole computer
// (ComputerEndpoint), tests may put anything behind it. Called from every connection's thread
// at once.
class SystemEndpoint {
  public:
    virtual ~SystemEndpoint() = default;
    // The answer frame to one request of connection `owner` (sets, handles and the last control
    // output belong to it).
    virtual transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                                    const transport::Message& request) = 0;
    // The connection is gone: what it owned goes with it.
    virtual void Release(ULONG owner) = 0;
};

template <class... T>
struct TypeList {};

using SystemRequests =
    TypeList<transport::ControlMore, transport::ShowStatus, transport::PlugAdapter,
             transport::ChangeNetwork, transport::SetSignal, transport::ShowTrace,
             transport::InjectFrames, transport::ShowScenario, transport::SetupGetClassDevs,
             transport::SetupEnumDeviceInfo, transport::SetupGetProperty,
             transport::SetupSetInstallParams, transport::SetupCallInstaller,
             transport::SetupDestroyList, transport::ScOpenManager, transport::ScOpenService,
             transport::ScCreateService, transport::ScStartService, transport::ScControlService,
             transport::ScQueryStatus, transport::ScDeleteService, transport::ScCloseHandle,
             transport::WzcEnumInterfaces, transport::WzcQueryInterface, transport::WzcSetInterface,
             transport::GetOsVersion, transport::FindModule>;

template <class T, class List>
inline constexpr bool kInList = false;
template <class T, class... Listed>
inline constexpr bool kInList<T, TypeList<Listed...>> = (std::is_same_v<T, Listed> || ...);

template <class T>
inline constexpr bool kIsSystemRequest = kInList<T, SystemRequests>;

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
