// simhost: the simulated computer and its control interface.
#include "simhost/cli/cli.h"

int main(int argc, char** argv) {
    return simhost::SimhostMain(argc, argv);
}
