// The system services' answers to the client stand-ins: each request is the Win32 call's
// arguments, each answer its result and the error it sets. The services own the semantics.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "simhost/daemon/computer_endpoint.h"
#include "svcctl/service_errors.h"

namespace simhost {

using namespace transport;

namespace {

// A property is a short text; a caller's larger buffer is not worth a larger frame.
constexpr DWORD kMaxPropertyBytes = 8 * 1024;

// The initialisers are positional, so their order has to match the declaration of ScStatusAnswer.
// Both callers hand in a status they zeroed first, so a service call that fails without writing it
// sends zeros beside the error.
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

// The platform decides first: on CE the service's layout is not consulted. Elsewhere a layout
// other than FlagsAt32 is reported as FlagsAt36.
WzcForm FormOf(const Scenario& scenario, const ZeroConfigService& service) {
    if (scenario.os.platformId == kPlatformWin32Ce) {
        return WzcForm::Ce;
    }
    return service.Layout() == IntfEntryLayout::FlagsAt32 ? WzcForm::FlagsAt32 : WzcForm::FlagsAt36;
}

// The module's path as the emulated system names it: "C:\WINDOWS\system32\wzcsapi.dll", on CE
// "\Windows\wzcsapi.dll", with the file's own letter case.
std::string WindowsPathOf(const EmulatedDrive& drive, const std::filesystem::path& host, bool ce) {
    // CE has no drive letters, so its paths start at the first backslash.
    std::string path = ce ? "" : "C:";
    // lexically_relative works on the text alone: it does not touch the disk, resolve links or
    // change letter case. `host` has to lie below the drive's root, or ".." parts would end up in
    // the answer. With root "/r" and host "/r/WINDOWS/system32/x.dll" the parts are "WINDOWS",
    // "system32" and "x.dll", giving "C:\WINDOWS\system32\x.dll".
    for (const auto& part : host.lexically_relative(drive.Root())) {
        path += '\\';
        path += part.string();
    }
    return path;
}

// Turns a presence flag and a value into the pointer-or-null form the services take. The result
// points at the caller's own field, which is why `value` is taken by reference: a copy would be
// gone on return. Use it only while the request lives.
const std::uint32_t* Optional(std::uint8_t present, const std::uint32_t& value) {
    return present != 0 ? &value : nullptr;
}

}  // namespace

// Inside the initialiser list `services` names the parameter, so `computer` does not depend on the
// member of the same name being set first.
ComputerEndpoint::ComputerEndpoint(ComputerServices& services, std::string directory)
    : services(services), computer(services.Computer()), directory(std::move(directory)) {}

// Ends what `owner` holds, in the services and in this endpoint's own outputs. The services go
// first, before the lock is taken, so ReleaseOwner never runs with outputsMutex held.
void ComputerEndpoint::Release(ULONG owner) {
    services.ReleaseOwner(owner);
    std::lock_guard lock(outputsMutex);
    outputs.erase(owner);
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const SetupGetClassDevs& request) {
    // Starts at 0, so a failure that leaves it alone sends 0 in the answer's value slot. The error
    // itself travels inside the answer, and a frame goes back either way.
    DeviceInfoSet set = 0;
    // Without hasClass the service gets a null GUID rather than whatever the request's classGuid
    // field contains.
    const DWORD error = services.Devices().GetClassDevs(
        owner, request.hasClass != 0 ? &request.classGuid : nullptr, request.flags, &set);
    return Encode(sequence, ServiceAnswer{error, set, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const SetupEnumDeviceInfo& request) {
    DeviceInfoData data;
    const DWORD error = services.Devices().EnumDeviceInfo(owner, request.set, request.index, &data);
    // ServiceAnswer is shared by many requests: here its value slot holds the device instance and
    // its text the class GUID.
    return Encode(sequence, ServiceAnswer{error, data.devInst, data.classGuid});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const SetupGetProperty& request) {
    // Bounds the allocation by the limit, not by what the process asked for: a request for 20000
    // bytes gets an 8192-byte buffer, and the service is told 8192.
    const DWORD size = std::min(request.bufferSize, kMaxPropertyBytes);
    std::vector<BYTE> buffer(size);
    DWORD type = 0;
    DWORD required = 0;
    // With size 0 the service gets an explicit null, since data() of an empty vector need not be
    // null. `required` is sent back as the service set it, also on failure, so a caller can learn
    // the size it needs.
    const DWORD error = services.Devices().GetDeviceRegistryProperty(
        owner, request.set, request.devInst, request.property, &type,
        size > 0 ? buffer.data() : nullptr, size, &required);
    std::string data;
    if (error == ERROR_SUCCESS) {
        // `required` may be larger than the buffer, so the smaller of the two bounds the copy.
        // After an error the text stays empty and only the type and size go back.
        data.assign(reinterpret_cast<const char*>(buffer.data()), std::min(required, size));
    }
    return Encode(sequence, PropertyAnswer{error, type, required, data});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const SetupSetInstallParams& request) {
    // Whether the service sees null parameters depends on hasParams, not on their length, and
    // hasDevInst likewise separates a call for one device from a call for the whole set.
    const DWORD error = services.Devices().SetClassInstallParams(
        owner, request.set, Optional(request.hasDevInst, request.devInst),
        request.hasParams != 0 ? reinterpret_cast<const BYTE*>(request.params.data()) : nullptr,
        static_cast<DWORD>(request.params.size()));
    return Encode(sequence, ServiceAnswer{error, 0, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const SetupCallInstaller& request) {
    // An absent device instance arrives as null, which is different from passing an instance
    // numbered 0.
    const DWORD error = services.Devices().CallClassInstaller(
        owner, request.function, request.set, Optional(request.hasDevInst, request.devInst));
    return Encode(sequence, ServiceAnswer{error, 0, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const SetupDestroyList& request) {
    return Encode(
        sequence,
        ServiceAnswer{services.Devices().DestroyDeviceInfoList(owner, request.set), 0, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ScOpenManager& request) {
    // The handle is opened under `owner`, the same number that later calls pass along with it and
    // that Release gives to the services.
    ScHandle handle = 0;
    const DWORD error = services.Services().OpenSCManager(owner, request.access, &handle);
    return Encode(sequence, ServiceAnswer{error, handle, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ScOpenService& request) {
    ScHandle handle = 0;
    // request.manager is a handle from an earlier ScOpenManager answer; the service is left to
    // check it against `owner`, and its verdict is sent back as the error.
    const DWORD error = services.Services().OpenService(owner, request.manager, request.name,
                                                        request.access, &handle);
    return Encode(sequence, ServiceAnswer{error, handle, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const ScCreateService& request) {
    // Only the fields the request carries are filled in; the rest of the config keeps its
    // defaults.
    ServiceConfig config;
    config.name = request.name;
    config.displayName = request.display;
    config.type = request.type;
    config.start = request.start;
    config.errorControl = request.errorControl;
    config.imagePath = request.imagePath;
    ScHandle handle = 0;
    const DWORD error =
        services.Services().CreateService(owner, request.manager, config, request.access, &handle);
    return Encode(sequence, ServiceAnswer{error, handle, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ScStartService& request) {
    return Encode(sequence,
                  ServiceAnswer{services.Services().StartService(owner, request.service), 0, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const ScControlService& request) {
    // Zeroed because the whole status is sent whether or not the control succeeds; without it an
    // untouched status would put indeterminate values on the wire.
    SERVICE_STATUS status{};
    const DWORD error =
        services.Services().ControlService(owner, request.service, request.control, &status);
    return Encode(sequence, StatusAnswerOf(error, status));
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ScQueryStatus& request) {
    SERVICE_STATUS status{};
    const DWORD error = services.Services().QueryServiceStatus(owner, request.service, &status);
    return Encode(sequence, StatusAnswerOf(error, status));
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const ScDeleteService& request) {
    return Encode(sequence,
                  ServiceAnswer{services.Services().DeleteService(owner, request.service), 0, ""});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ScCloseHandle& request) {
    return Encode(
        sequence,
        ServiceAnswer{services.Services().CloseServiceHandle(owner, request.handle), 0, ""});
}

// The owner is left unnamed, as in the other zero-configuration answers: these calls are not tied
// to who asks.
Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const WzcEnumInterfaces&) {
    ZeroConfigService& zeroConfig = services.ZeroConfig();
    std::vector<std::string> guids;
    const DWORD error = zeroConfig.EnumInterfaces(&guids);
    std::string text;
    for (const std::string& guid : guids) {
        text += guid;
        // Each GUID is ended by a zero byte, the last one too, so "{A}" and "{B}" become
        // "{A}\0{B}\0" and no interfaces give an empty text. push_back is needed because appending
        // the literal "\0" would add nothing.
        text.push_back('\0');
    }
    // The form goes into the value slot even when the call failed or the list is empty, so the
    // receiver learns the structure layout in every case.
    const auto form = static_cast<DWORD>(FormOf(computer.GetScenario(), zeroConfig));
    return Encode(sequence, ServiceAnswer{error, form, text});
}

Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const WzcQueryInterface& request) {
    ZeroConfigService& zeroConfig = services.ZeroConfig();
    WzcAnswer answer;
    answer.form = static_cast<DWORD>(FormOf(computer.GetScenario(), zeroConfig));
    ZeroConfigInterface entry;
    // The service writes outFlags straight into the answer, while the interface's fields are
    // copied from `entry` below. They are copied after an error as well, so the receiver has to
    // look at the error first.
    answer.error =
        zeroConfig.QueryInterface(request.guid, request.inFlags, &entry, &answer.outFlags);
    answer.ctlFlags = entry.ctlFlags;
    answer.capabilities = entry.capabilities;
    answer.guid = entry.guid;
    answer.description = entry.description;
    return Encode(sequence, answer);
}

Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const WzcSetInterface& request) {
    ZeroConfigService& zeroConfig = services.ZeroConfig();
    // Only the form, error and outFlags are set here; the descriptive fields keep their defaults,
    // since setting an interface does not read it back.
    WzcAnswer answer;
    answer.form = static_cast<DWORD>(FormOf(computer.GetScenario(), zeroConfig));
    answer.error =
        zeroConfig.SetInterface(request.guid, request.inFlags, request.ctlFlags, &answer.outFlags);
    return Encode(sequence, answer);
}

Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const GetOsVersion&) {
    // Two types share this name: the global one is what the services return, the one in transport
    // goes on the wire. The qualifiers keep them apart.
    const ::OsVersionAnswer version = services.VersionEx();
    return Encode(sequence,
                  transport::OsVersionAnswer{
                      version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion,
                      version.dwBuildNumber, services.Version(), version.szCSDVersion,
                      services.Drive().SystemDirectory(), services.Drive().ProgramDirectory(),
                      computer.GetScenario().os.timeIncrement});
}

Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const FindModule& request) {
    const EmulatedDrive& drive = services.Drive();
    std::optional<std::filesystem::path> found = drive.FindModule(request.name);
    if (!found) {
        return Encode(sequence, ServiceAnswer{ERROR_MOD_NOT_FOUND, 0, ""});
    }
    const bool ce = computer.GetScenario().os.platformId == kPlatformWin32Ce;
    // The process is given the emulated path, not the host's, so where the drive lies on the host
    // does not show in the answer.
    return Encode(sequence, ServiceAnswer{ERROR_SUCCESS, 0, WindowsPathOf(drive, *found, ce)});
}

// The simulated shell opens nothing; what it answers is the scenario's to say.
Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const ShellOpen&) {
    // Unset and zero differ here: without a configured result the answer is ERROR_NOT_FOUND, while
    // a configured 0 is a successful answer whose value is 0.
    const std::optional<LONG> result = computer.GetScenario().shell.openResult;
    if (!result) {
        return Encode(sequence, ServiceAnswer{ERROR_NOT_FOUND, 0, ""});
    }
    // The cast keeps the bits of a negative result: -1 travels as 0xFFFFFFFF.
    return Encode(sequence, ServiceAnswer{ERROR_SUCCESS, static_cast<std::uint32_t>(*result), ""});
}

}  // namespace simhost
