// The system services' answers to the client stand-ins: each request is the Win32 call's
// arguments, each answer its result and the error it sets. The services own the semantics.
#include <algorithm>
#include <filesystem>
#include <variant>
#include <vector>

#include "simhost/daemon/computer_endpoint.h"
#include "svcctl/service_errors.h"

namespace simhost {

using namespace transport;

namespace {

// A property is a short text; a caller's larger buffer is not worth a larger frame.
constexpr DWORD kMaxPropertyBytes = 8 * 1024;

ScStatusAnswer StatusAnswerOf(DWORD error, const SERVICE_STATUS& status) {
    return ScStatusAnswer{error,
                          status.dwServiceType,
                          status.dwCurrentState,
                          status.dwControlsAccepted,
                          status.dwWin32ExitCode,
                          status.dwServiceSpecificExitCode,
                          status.dwCheckPoint,
                          status.dwWaitHint};
}

WzcForm FormOf(const Scenario& scenario, const ZeroConfigService& service) {
    if (scenario.os.platformId == kPlatformWin32Ce) {
        return WzcForm::Ce;
    }
    return service.Layout() == IntfEntryLayout::FlagsAt32 ? WzcForm::FlagsAt32 : WzcForm::FlagsAt36;
}

// The module's path as the emulated system names it: "C:\WINDOWS\system32\wzcsapi.dll", on CE
// "\Windows\wzcsapi.dll", with the file's own letter case.
std::string WindowsPathOf(const EmulatedDrive& drive, const std::filesystem::path& host, bool ce) {
    std::string path = ce ? "" : "C:";
    for (const auto& part : host.lexically_relative(drive.Root())) {
        path += '\\';
        path += part.string();
    }
    return path;
}

}  // namespace

ComputerEndpoint::ComputerEndpoint(ComputerServices& services, std::string directory)
    : services(services), computer(services.Computer()), directory(std::move(directory)) {}

void ComputerEndpoint::Release(ULONG owner) {
    services.ReleaseOwner(owner);
    std::lock_guard lock(outputsMutex);
    outputs.erase(owner);
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const Message& request) {
    if (const auto* more = std::get_if<ControlMore>(&request)) {
        std::lock_guard lock(outputsMutex);
        auto found = outputs.find(owner);
        if (found == outputs.end()) {
            return Encode(sequence, ControlAnswer{0, 0, ""});
        }
        const std::string& text = found->second.second;
        const std::size_t first = std::min<std::size_t>(more->first, text.size());
        return Encode(sequence,
                      ControlAnswer{static_cast<std::uint8_t>(found->second.first ? 1 : 0),
                                    static_cast<std::uint32_t>(text.size()),
                                    text.substr(first, kControlPageBytes)});
    }
    const bool control = std::holds_alternative<ShowStatus>(request) ||
                         std::holds_alternative<PlugAdapter>(request) ||
                         std::holds_alternative<transport::ChangeNetwork>(request) ||
                         std::holds_alternative<SetSignal>(request) ||
                         std::holds_alternative<ShowTrace>(request) ||
                         std::holds_alternative<InjectFrames>(request) ||
                         std::holds_alternative<ShowScenario>(request);
    if (!control) {
        return AnswerService(owner, sequence, request);
    }
    std::pair<bool, std::string> output;
    {
        std::lock_guard lock(controlMutex);
        output = RunControl(request);
    }
    ControlAnswer answer{static_cast<std::uint8_t>(output.first ? 1 : 0),
                         static_cast<std::uint32_t>(output.second.size()),
                         output.second.substr(0, kControlPageBytes)};
    if (output.second.size() > kControlPageBytes) {
        std::lock_guard lock(outputsMutex);
        outputs[owner] = std::move(output);
    }
    return Encode(sequence, answer);
}

Frame ComputerEndpoint::AnswerService(ULONG owner, std::uint32_t sequence, const Message& request) {
    DeviceManager& devices = services.Devices();
    ServiceManager& manager = services.Services();
    ZeroConfigService& zeroConfig = services.ZeroConfig();
    const auto optional = [](std::uint8_t present, std::uint32_t& value) {
        return present != 0 ? &value : nullptr;
    };
    return std::visit(
        [&](const auto& message) -> Frame {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, SetupGetClassDevs>) {
                DeviceInfoSet set = 0;
                const DWORD error = devices.GetClassDevs(
                    owner, message.hasClass != 0 ? &message.classGuid : nullptr, message.flags,
                    &set);
                return Encode(sequence, ServiceAnswer{error, set, ""});
            } else if constexpr (std::is_same_v<T, SetupEnumDeviceInfo>) {
                DeviceInfoData data;
                const DWORD error =
                    devices.EnumDeviceInfo(owner, message.set, message.index, &data);
                return Encode(sequence, ServiceAnswer{error, data.devInst, data.classGuid});
            } else if constexpr (std::is_same_v<T, SetupGetProperty>) {
                const DWORD size = std::min(message.bufferSize, kMaxPropertyBytes);
                std::vector<BYTE> buffer(size);
                DWORD type = 0;
                DWORD required = 0;
                const DWORD error = devices.GetDeviceRegistryProperty(
                    owner, message.set, message.devInst, message.property, &type,
                    size > 0 ? buffer.data() : nullptr, size, &required);
                std::string data;
                if (error == ERROR_SUCCESS) {
                    data.assign(reinterpret_cast<const char*>(buffer.data()),
                                std::min(required, size));
                }
                return Encode(sequence, PropertyAnswer{error, type, required, data});
            } else if constexpr (std::is_same_v<T, SetupSetInstallParams>) {
                std::uint32_t devInst = message.devInst;
                const DWORD error = devices.SetClassInstallParams(
                    owner, message.set, optional(message.hasDevInst, devInst),
                    message.hasParams != 0 ? reinterpret_cast<const BYTE*>(message.params.data())
                                           : nullptr,
                    static_cast<DWORD>(message.params.size()));
                return Encode(sequence, ServiceAnswer{error, 0, ""});
            } else if constexpr (std::is_same_v<T, SetupCallInstaller>) {
                std::uint32_t devInst = message.devInst;
                const DWORD error = devices.CallClassInstaller(
                    owner, message.function, message.set, optional(message.hasDevInst, devInst));
                return Encode(sequence, ServiceAnswer{error, 0, ""});
            } else if constexpr (std::is_same_v<T, SetupDestroyList>) {
                return Encode(
                    sequence,
                    ServiceAnswer{devices.DestroyDeviceInfoList(owner, message.set), 0, ""});
            } else if constexpr (std::is_same_v<T, ScOpenManager>) {
                ScHandle handle = 0;
                const DWORD error = manager.OpenSCManager(owner, message.access, &handle);
                return Encode(sequence, ServiceAnswer{error, handle, ""});
            } else if constexpr (std::is_same_v<T, ScOpenService>) {
                ScHandle handle = 0;
                const DWORD error = manager.OpenService(owner, message.manager, message.name,
                                                        message.access, &handle);
                return Encode(sequence, ServiceAnswer{error, handle, ""});
            } else if constexpr (std::is_same_v<T, ScCreateService>) {
                ServiceConfig config;
                config.name = message.name;
                config.displayName = message.display;
                config.type = message.type;
                config.start = message.start;
                config.errorControl = message.errorControl;
                config.imagePath = message.imagePath;
                ScHandle handle = 0;
                const DWORD error =
                    manager.CreateService(owner, message.manager, config, message.access, &handle);
                return Encode(sequence, ServiceAnswer{error, handle, ""});
            } else if constexpr (std::is_same_v<T, ScStartService>) {
                return Encode(sequence,
                              ServiceAnswer{manager.StartService(owner, message.service), 0, ""});
            } else if constexpr (std::is_same_v<T, ScControlService>) {
                SERVICE_STATUS status{};
                const DWORD error =
                    manager.ControlService(owner, message.service, message.control, &status);
                return Encode(sequence, StatusAnswerOf(error, status));
            } else if constexpr (std::is_same_v<T, ScQueryStatus>) {
                SERVICE_STATUS status{};
                const DWORD error = manager.QueryServiceStatus(owner, message.service, &status);
                return Encode(sequence, StatusAnswerOf(error, status));
            } else if constexpr (std::is_same_v<T, ScDeleteService>) {
                return Encode(sequence,
                              ServiceAnswer{manager.DeleteService(owner, message.service), 0, ""});
            } else if constexpr (std::is_same_v<T, ScCloseHandle>) {
                return Encode(
                    sequence,
                    ServiceAnswer{manager.CloseServiceHandle(owner, message.handle), 0, ""});
            } else if constexpr (std::is_same_v<T, WzcEnumInterfaces>) {
                std::vector<std::string> guids;
                const DWORD error = zeroConfig.EnumInterfaces(&guids);
                std::string text;
                for (const std::string& guid : guids) {
                    text += guid;
                    text.push_back('\0');
                }
                const auto form = static_cast<DWORD>(FormOf(computer.GetScenario(), zeroConfig));
                return Encode(sequence, ServiceAnswer{error, form, text});
            } else if constexpr (std::is_same_v<T, WzcQueryInterface> ||
                                 std::is_same_v<T, WzcSetInterface>) {
                WzcAnswer answer;
                answer.form = static_cast<DWORD>(FormOf(computer.GetScenario(), zeroConfig));
                if constexpr (std::is_same_v<T, WzcQueryInterface>) {
                    ZeroConfigInterface entry;
                    answer.error = zeroConfig.QueryInterface(message.guid, message.inFlags, &entry,
                                                             &answer.outFlags);
                    answer.ctlFlags = entry.ctlFlags;
                    answer.capabilities = entry.capabilities;
                    answer.guid = entry.guid;
                    answer.description = entry.description;
                } else {
                    answer.error = zeroConfig.SetInterface(message.guid, message.inFlags,
                                                           message.ctlFlags, &answer.outFlags);
                }
                return Encode(sequence, answer);
            } else if constexpr (std::is_same_v<T, GetOsVersion>) {
                const ::OsVersionAnswer version = services.VersionEx();
                return Encode(
                    sequence,
                    transport::OsVersionAnswer{
                        version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion,
                        version.dwBuildNumber, services.Version(), version.szCSDVersion,
                        services.Drive().SystemDirectory(), services.Drive().ProgramDirectory(),
                        computer.GetScenario().os.timeIncrement});
            } else if constexpr (std::is_same_v<T, FindModule>) {
                const EmulatedDrive& drive = services.Drive();
                std::optional<std::filesystem::path> found = drive.FindModule(message.name);
                if (!found) {
                    return Encode(sequence, ServiceAnswer{ERROR_MOD_NOT_FOUND, 0, ""});
                }
                const bool ce = computer.GetScenario().os.platformId == kPlatformWin32Ce;
                return Encode(sequence,
                              ServiceAnswer{ERROR_SUCCESS, 0, WindowsPathOf(drive, *found, ce)});
            } else {
                // Only the requests of session_system.h reach here; the rest never do.
                return Encode(sequence, ServiceAnswer{ERROR_NOT_SUPPORTED, 0, ""});
            }
        },
        request);
}

}  // namespace simhost
