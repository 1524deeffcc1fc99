// fxcap: captures frames from an adapter of the simulated computer through Ferrox and Ferrox5.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "capture.h"
#include "filter.h"
#include "options.h"

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "fxcap: %s\nTry fxcap --help.\n", message.c_str());
    return fxcap::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const fxcap::ParsedOptions parsed = fxcap::ParseOptions(argc, argv);
    if (!parsed) {
        return Usage(parsed.error);
    }
    const fxcap::Options& options = parsed.options;
    if (options.help) {
        std::fputs(fxcap::kUsage, stdout);
        return fxcap::kExitOk;
    }
    if (options.list) {
        return fxcap::ListAdaptersCommand();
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
    return fxcap::CaptureCommand(options, program);
}
