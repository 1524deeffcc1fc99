// ravlance: the CE edition. It joins the simulated computer's desktop (starting the computer
// when none runs; give it a CE scenario, see the README), registers its resources and runs the
// application: in the text view when started in a terminal, with nothing drawn under
// --headless. `simhost ui` drives it either way.
#include "program_main.h"
#include "ravlance_app.h"
#include "ravlance_resources.h"

int main(int argc, char** argv) {
    return RunViewedProgram<CRavlanCEApp>(
        argc, argv, "ravlance",
        "The CE edition of the wireless utility, on the simulated computer of $SIMHOST_DIR\n"
        "(started when none runs; a CE device needs `simhost serve --scenario\n"
        "simhost/scenario/ce.json`). In a terminal it draws its window as text; drive it\n"
        "there with the keys, or from anywhere with `simhost ui`.",
        RavlanCeResources());
}
