// demo_dialog: the demonstration program. It joins the simulated computer's desktop, shows its
// dialog (in the text view when started in a terminal, with nothing under --headless), and
// prints what the dialog held when it closed, so a script can check it.
#include <cstdio>
#include <optional>

#include "demo/demo_dialog.h"
#include "demo/demo_resources.h"

int main(int argc, char** argv) {
    render::ProgramOptions options;
    if (const std::optional<int> code = render::ReadProgramOptions(
            argc, argv, "demo_dialog",
            "Shows a dialog with every control kind on the simulated computer of $SIMHOST_DIR;\n"
            "drive it with `simhost ui` or, in a terminal, with the keys.",
            options)) {
        return *code;
    }
    std::string why;
    if (!render::JoinDesktop(&why)) {
        std::fprintf(stderr, "demo_dialog: cannot reach simhost: %s\n", why.c_str());
        return 1;
    }
    const HINSTANCE module = win32::RegisterResourceBundle(demo::DemoResources());
    AfxSetResourceHandle(module);
    demo::CDemoDialog dialog(options);
    const INT_PTR result = dialog.DoModal();
    std::printf("closed: %s\nname: %s\nchannel: %d\nkey: %s\nradio: %d\nmode: %d\nrate: %d\n",
                result == IDOK ? "OK" : "Cancel", dialog.name.str().c_str(), dialog.channel,
                dialog.key.str().c_str(), dialog.radioOn, dialog.mode, dialog.rate);
    return 0;
}
