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

    // The control interface's commands (control_answers.cpp).
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ControlMore& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ShowStatus& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::PlugAdapter& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ChangeNetwork& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetSignal& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ShowTrace& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::InjectFrames& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ShowScenario& request) override;
    // The system services behind the client stand-ins (system_answers.cpp).
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetupGetClassDevs& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetupEnumDeviceInfo& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetupGetProperty& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetupSetInstallParams& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetupCallInstaller& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::SetupDestroyList& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScOpenManager& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScOpenService& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScCreateService& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScStartService& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScControlService& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScQueryStatus& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScDeleteService& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ScCloseHandle& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::WzcEnumInterfaces& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::WzcQueryInterface& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::WzcSetInterface& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::GetOsVersion& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::FindModule& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::ShellOpen& request) override;
    // The uninstall helper's file copy and port I/O (uninstall_answers.cpp).
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::CopyDriveFile& request) override;
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::PortIo& request) override;
    // The CE system's IP helper (ip_answers.cpp).
    transport::Frame Answer(ULONG owner, std::uint32_t sequence,
                            const transport::GetAdaptersInfo& request) override;

    void Release(ULONG owner) override;

  private:
    // A control command's whole output (ok and the text) as its answer: the first page, and the
    // rest kept for ControlMore. One control command changes the computer at a time.
    template <class Command>
    transport::Frame ControlOutput(ULONG owner, std::uint32_t sequence, Command&& command);
    std::string StatusText(bool json);
    std::pair<bool, std::string> ChangeNetwork(const transport::ChangeNetwork& change);
    std::pair<bool, std::string> Trace(const transport::ShowTrace& request);

    ComputerServices& services;
    SimComputer& computer;
    const std::string directory;
    std::mutex controlMutex;
    // The last control output of each connection, for ControlMore.
    std::mutex outputsMutex;
    std::map<ULONG, std::pair<bool, std::string>> outputs;
};

// A Service or Control row of the message table that the computer does not answer would leave it
// abstract; this says which request it is. The own declaration counts, not the base's pure one.
template <class Request>
inline constexpr bool kComputerAnswers = requires(ComputerEndpoint& endpoint,
                                                  const Request& request) {
    endpoint.ComputerEndpoint::Answer(ULONG{}, std::uint32_t{}, request);
};
#define COMPUTER_ENDPOINT_CHECK(name, number, direction, answer, handler, slot, fields)            \
    SIMHOST_SYSTEM_ROW_##handler(                                                                  \
        static_assert(                                                                             \
            kComputerAnswers<transport::name>,                                                     \
            "the request " #name " has no handler: declare ComputerEndpoint::Answer(ULONG, "       \
            "std::uint32_t, const transport::" #name "&) in computer_endpoint.h and define it in " \
            "system_answers.cpp or control_answers.cpp");)
SIMHOST_MESSAGES(COMPUTER_ENDPOINT_CHECK, TRANSPORT_NO_FIELD)
#undef COMPUTER_ENDPOINT_CHECK

}  // namespace simhost
