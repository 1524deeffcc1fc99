/*
 * Takes one command line from parsing to the exit code of the command it names. Each stage can end
 * the run early with its own code: parsing, the Windows CE test, then the choice of an adapter.
 * The profiles command runs before adapters are listed and list before one is chosen, so neither
 * fails for want of a matching adapter.
 */
#include "ravctl.h"

#include "commands.h"
#include "win32/version.h"

namespace ravctl {
namespace {

// RavlanCE has its own request layer (NDISUIO, no packet library): nothing here would answer.
bool IsCeComputer() {
    OSVERSIONINFOA version{};
    // GetVersionExA requires the size to be set before the call. If it fails, the computer counts
    // as not being CE.
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) != FALSE && version.dwPlatformId == VER_PLATFORM_WIN32_CE;
}

}  // namespace

int Fail(Streams io, int exitCode, const std::string& message) {
    io.err << "ravctl: " << message << "\n";
    return exitCode;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Streams io{out, err};
    const Parsed parsed = ParseOptions(args);
    if (!parsed.proceed) {
        (parsed.exitCode == kExitOk ? out : err) << parsed.text;
        return parsed.exitCode;
    }
    const Options& options = parsed.options;
    if (IsCeComputer()) {
        return Fail(io, kExitNotThisSystem,
                    "this is a Windows CE computer: ravctl serves the desktop systems' adapters "
                    "(on CE, use RavlanCE)");
    }
    if (options.command == Command::Profiles) {
        return ProfilesCommand(options, io);
    }
    // The choice below points into this vector, which therefore has to live until the command
    // returns.
    const std::vector<ListedAdapter> adapters = ListAdapters();
    if (options.command == Command::List) {
        return ListCommand(options, adapters, io);
    }
    const AdapterChoice choice = ChooseAdapter(adapters, options.adapter);
    if (choice.adapter == nullptr) {
        return Fail(io, kExitNoAdapter, choice.error);
    }
    switch (options.command) {
        case Command::Status:
            return StatusCommand(options, *choice.adapter, io);
        case Command::Scan:
            return ScanCommand(options, *choice.adapter, io);
        case Command::Watch:
            return WatchCommand(options, *choice.adapter, io);
        case Command::ApplyProfile:
            return ApplyProfileCommand(options, *choice.adapter, io);
        // List and Profiles have already returned above, so a command without a case of its own
        // ends here.
        default:
            return kExitFailed;
    }
}

}  // namespace ravctl
