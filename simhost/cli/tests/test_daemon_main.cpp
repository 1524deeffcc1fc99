// simhost as the end-to-end tests run it: the real command line, with the test driver loaded
// into the computer's kernel.
#include <cstdio>

#include "sim_test_driver.h"
#include "simhost/cli/cli.h"

int main(int argc, char** argv) {
    simhost::ComputerHooks hooks;
    hooks.build = [](Kernel& kernel, const Scenario&) {
        if (!NT_SUCCESS(simtest::LoadSimTestDriver(kernel))) {
            std::fprintf(stderr, "simhost: the test driver did not load\n");
        }
    };
    return simhost::SimhostMain(argc, argv, hooks);
}
