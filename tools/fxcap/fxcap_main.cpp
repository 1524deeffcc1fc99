// fxcap: captures frames from an adapter of the simulated computer through Ferrox and Ferrox5.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "capture.h"
#include "filter.h"
#include "options.h"
#include "simclient/simhost_process.h"

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "fxcap: %s\nRun `fxcap --help` for more.\n", message.c_str());
    return fxcap::kExitUsage;
}

// The computer is reached (and started when none runs) before anything is asked of it, so a
// computer that cannot be had is said once, as such, rather than as an empty adapter list.
bool ReachComputer() {
    std::string why;
    if (simclient::ProcessConnection(&why) == nullptr) {
        std::fprintf(stderr, "fxcap: cannot reach simhost: %s\n", why.c_str());
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    const fxcap::ParsedOptions parsed = fxcap::ParseOptions(argc, argv);
    if (!parsed) {
        std::fputs(parsed.error.c_str(), stderr);
        return fxcap::kExitUsage;
    }
    const fxcap::Options& options = parsed.options;
    if (options.help) {
        std::fputs(parsed.help.c_str(), stdout);
        return fxcap::kExitOk;
    }
    if (options.list) {
        return ReachComputer() ? fxcap::ListAdaptersCommand() : fxcap::kExitFailed;
    }

    // Without an expression the program accepts every frame, cut to the snap length.
    std::vector<fxcap::Instruction> program;
    std::string error;
    if (!options.programFile.empty()) {
        std::ifstream file(options.programFile);
        if (!file) {
            return Usage("cannot read the program file " + options.programFile);
        }
        std::stringstream text;
        text << file.rdbuf();
        if (!fxcap::ParseRawProgram(text.str(), &program, &error)) {
            return Usage(options.programFile + ": " + error);
        }
    } else if (!fxcap::CompileExpression(options.expression, options.snapLength, &program,
                                         &error)) {
        return Usage("invalid expression \"" + options.expression + "\": " + error);
    }
    if (options.dumpProgram) {
        std::fputs(fxcap::ProgramListing(program).c_str(), stdout);
        return fxcap::kExitOk;
    }
    return ReachComputer() ? fxcap::CaptureCommand(options, program) : fxcap::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Failures are return values; this only keeps a fault from ending the process unsaid.
        std::fprintf(stderr, "fxcap: internal error: %s\n", error.what());
        return fxcap::kExitFailed;
    }
}
