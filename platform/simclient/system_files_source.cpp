// The system directory, file copy and port I/O (win32/system_files.h) asked of simhost over the
// system connection.
#include "simclient/system_calls.h"
#include "win32/errors.h"
#include "win32/system_files.h"

namespace simclient {

namespace {

class SimhostSystemFileSource final : public win32::SystemFileSource {
  public:
    std::string SystemDirectory() override {
        std::optional<transport::OsVersionAnswer> answer = AskSystem(transport::GetOsVersion{});
        return answer ? answer->systemDirectory : std::string();
    }
    DWORD CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
        std::optional<transport::ServiceAnswer> answer = AskSystem(
            transport::CopyDriveFile{from, to, static_cast<std::uint8_t>(failIfExists ? 1 : 0)});
        return answer ? answer->error : static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED);
    }
    ULONG ReadPort(ULONG port, DWORD* error) override {
        std::optional<transport::ServiceAnswer> answer = AskSystem(transport::PortIo{port, 0, 0});
        *error = answer ? answer->error : static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED);
        return answer ? answer->value : 0xFFFFFFFFu;
    }
    DWORD WritePort(ULONG port, ULONG value) override {
        std::optional<transport::ServiceAnswer> answer =
            AskSystem(transport::PortIo{port, 1, value});
        return answer ? answer->error : static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED);
    }
};

}  // namespace

}  // namespace simclient

// Kept in every program by the library's link option, as the other system sources are.
extern "C" {
extern const int simclient_system_files_installed;
const int simclient_system_files_installed = [] {
    win32::SetSystemFileSource(std::make_shared<simclient::SimhostSystemFileSource>());
    return 1;
}();
}
