// ravlan: the desktop utility. It joins the simulated computer's desktop (starting the computer
// when none runs), registers its resources and runs the application: in the text view when
// started in a terminal, with nothing drawn under --headless. `simhost ui` drives it either way.
#include "control_set_app.h"
#include "program_main.h"
#include "ravlan_resources.h"

int main(int argc, char** argv) {
    return RunViewedProgram<CControlSetApp>(
        argc, argv, "ravlan",
        "The wireless utility, on the simulated computer of $SIMHOST_DIR (started when none\n"
        "runs). In a terminal it draws its window as text; drive it there with the keys, or\n"
        "from anywhere with `simhost ui`. Words other than the options below are its own\n"
        "Windows command line.",
        RavlanResources());
}
