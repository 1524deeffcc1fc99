#include "simclient/system_calls.h"

#include "win32/errors.h"
#include "win32/file_channel.h"
#include "win32/launch.h"
#include "win32/module.h"
#include "win32/version.h"

namespace simclient {

std::shared_ptr<Connection> SystemConnection() {
    std::string why;
    return std::dynamic_pointer_cast<Connection>(win32::CurrentDeviceChannel(&why));
}

namespace {

// LoadLibrary's question to the emulated drive.
class SimhostModuleSource final : public win32::ModuleSource {
  public:
    win32::ModuleLocation Find(const std::string& name) override {
        std::optional<transport::ServiceAnswer> answer = AskSystem(transport::FindModule{name});
        if (!answer) {
            return {ERROR_DEVICE_NOT_CONNECTED, {}};
        }
        return {answer->error, answer->text};
    }
    std::string ProgramDirectory() override {
        std::optional<transport::OsVersionAnswer> answer = AskSystem(transport::GetOsVersion{});
        return answer ? answer->programDirectory : std::string();
    }
};

class SimhostVersionSource final : public win32::VersionSource {
  public:
    std::optional<win32::SystemVersion> Version(DWORD* error) override {
        std::optional<transport::OsVersionAnswer> answer = AskSystem(transport::GetOsVersion{});
        if (!answer) {
            *error = ERROR_DEVICE_NOT_CONNECTED;
            return std::nullopt;
        }
        return win32::SystemVersion{answer->platformId,   answer->major,      answer->minor,
                                    answer->build,        answer->csdVersion, answer->version,
                                    answer->timeIncrement};
    }
};

// ShellExecute's question to the simulated shell; no answer (or no simhost) leaves it to the
// desktop's opener.
class SimhostShellSource final : public win32::ShellSource {
  public:
    std::optional<INT_PTR> Open(const std::string& operation, const std::string& file) override {
        std::optional<transport::ServiceAnswer> answer =
            AskSystem(transport::ShellOpen{operation, file});
        if (!answer || answer->error != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return static_cast<INT_PTR>(answer->value);
    }
};

}  // namespace

}  // namespace simclient

// As with the device channel: linking platform/simclient makes simhost the place modules and the
// system's version come from; the library's CMake target keeps this object in every program.
extern "C" {
extern const int simclient_system_sources_installed;
const int simclient_system_sources_installed = [] {
    win32::SetModuleSource(std::make_shared<simclient::SimhostModuleSource>());
    win32::SetVersionSource(std::make_shared<simclient::SimhostVersionSource>());
    win32::SetShellSource(std::make_shared<simclient::SimhostShellSource>());
    return 1;
}();
}
