// The whole simulated computer behind the processes' system-service and control requests: the
// services answer the client stand-ins (system_answers.cpp), the computer and its services the
// control interface (control_answers.cpp).
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "computer/computer_services.h"
#include "simhost/daemon/session_system.h"

namespace simhost {

// ChangeNetwork's `change`.
enum class NetworkChange : std::uint32_t { Add = 1, Remove = 2, Set = 3 };

// A control command's output travels in pages of this many bytes (a frame holds 16 KiB).
inline constexpr std::size_t kControlPageBytes = 12 * 1024;

class ComputerEndpoint final : public SystemEndpoint {
  public:
    // `directory`: the computer's state directory, for the status report.
    ComputerEndpoint(ComputerServices& services, std::string directory);

    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::Message& request) override;
    void Release(ULONG owner) override;

  private:
    transport::Frame AnswerService(ULONG owner, std::uint32_t sequence,
                                   const transport::Message& request);
    // The whole output of a control command: ok and the text.
    std::pair<bool, std::string> RunControl(const transport::Message& request);
    std::string StatusText(bool json);
    std::pair<bool, std::string> ChangeNetwork(const transport::ChangeNetwork& change);
    std::pair<bool, std::string> Trace(const transport::ShowTrace& request);

    ComputerServices& services;
    SimComputer& computer;
    const std::string directory;
    // One control command changes the computer at a time.
    std::mutex controlMutex;
    // The last control output of each connection, for ControlMore.
    std::mutex outputsMutex;
    std::map<ULONG, std::pair<bool, std::string>> outputs;
};

}  // namespace simhost
