// The shared library's load: what the installer's LoadLibrary of Ravlanu sets off. The process
// joins the simulated computer's desktop first, so the window messages come from its atom table
// and the programs' windows can be found.
#include <cstdio>
#include <string>

#include "ravlanu.h"
#include "simclient/sim_desktop.h"

namespace {

__attribute__((constructor)) void LoadRavlanu() {
    std::string why;
    if (!simclient::InstallProcessDesktop(&why)) {
        // Without the desktop the messages are still registered here; the programs then simply
        // cannot be reached, as with windows that are not there.
        std::fprintf(stderr, "libravlanu: %s\n", why.c_str());
    }
    RavlanuLoad();
}

}  // namespace
