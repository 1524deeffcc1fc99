// What the uninstall helper asks of the machine beyond the services: copying its PCI driver's
// file on the emulated drive, and the 9x family's port I/O to PCI configuration space.
#include <cctype>
#include <filesystem>
#include <system_error>

#include "simhost/daemon/computer_endpoint.h"
#include "win32/system_files.h"

namespace simhost {

using namespace transport;

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

DWORD CopyOnDrive(const EmulatedDrive& drive, const Scenario& scenario,
                  const CopyDriveFile& request) {
    const std::optional<std::filesystem::path> from = drive.FindPath(request.from);
    std::error_code error;
    if (!from || !std::filesystem::is_regular_file(*from, error)) {
        return ERROR_FILE_NOT_FOUND;
    }
    const std::optional<std::filesystem::path> to = drive.HostPath(request.to);
    if (!to) {
        return ERROR_PATH_NOT_FOUND;
    }
    // The system's own directories are the administrator's, as on the NT family.
    const std::string windows =
        drive.SystemDirectory().substr(0, drive.SystemDirectory().rfind('\\'));
    if (!scenario.user.administrator && scenario.os.platformId == kPlatformWin32Nt &&
        StartsWithNoCase(request.to, windows)) {
        return ERROR_ACCESS_DENIED;
    }
    const bool exists = std::filesystem::exists(*to, error);
    if (exists && request.failIfExists != 0) {
        return ERROR_FILE_EXISTS;
    }
    if (exists && !std::filesystem::is_regular_file(*to, error)) {
        return ERROR_ACCESS_DENIED;  // a directory of that name
    }
    std::filesystem::copy_file(*from, *to, std::filesystem::copy_options::overwrite_existing,
                               error);
    return error ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace

Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const CopyDriveFile& request) {
    const DWORD error = CopyOnDrive(services.Drive(), computer.GetScenario(), request);
    return Encode(sequence, ServiceAnswer{error, 0, ""});
}

Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence, const PortIo& request) {
    // User-mode port I/O is the 9x family's; the NT family traps it, and its programs go through
    // a driver such as NTSIM instead.
    if (computer.GetScenario().os.platformId != kPlatformWin32Windows) {
        return Encode(sequence, ServiceAnswer{ERROR_NOT_SUPPORTED, 0xFFFFFFFFu, ""});
    }
    PciConfigPorts& ports = services.PciPorts();
    if (request.write != 0) {
        ports.Write(request.port, request.value);
        return Encode(sequence, ServiceAnswer{ERROR_SUCCESS, 0, ""});
    }
    return Encode(sequence, ServiceAnswer{ERROR_SUCCESS, ports.Read(request.port), ""});
}

}  // namespace simhost
