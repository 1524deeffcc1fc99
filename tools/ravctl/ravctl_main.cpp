// ravctl: a program of the simulated computer beside Ravlan, reaching it (and starting it when
// none runs) as every program does, and its adapters through the packet library.
#include <cstdio>
#include <exception>
#include <iostream>

#include "ravctl.h"
#include "ravctl_options.h"
#include "ravlan_resources.h"
#include "simclient/simhost_process.h"
#include "win32/resource.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        // Help and bad arguments need no computer.
        const ravctl::Parsed parsed = ravctl::ParseOptions(args);
        if (!parsed.proceed) {
            std::fputs(parsed.text.c_str(), parsed.exitCode == ravctl::kExitOk ? stdout : stderr);
            return parsed.exitCode;
        }
        std::string why;
        if (simclient::ProcessConnection(&why) == nullptr) {
            std::fprintf(stderr, "ravctl: cannot reach simhost: %s\n", why.c_str());
            return ravctl::kExitFailed;
        }
        // The status rows' numbered texts are Ravlan's strings.
        win32::RegisterResourceBundle(RavlanResources());
        return ravctl::Run(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        // Failures are return values; this only keeps a fault from ending the process unsaid.
        std::fprintf(stderr, "ravctl: internal error: %s\n", error.what());
        return ravctl::kExitFailed;
    }
}
