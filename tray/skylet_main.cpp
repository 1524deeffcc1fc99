// skylet: the tray program. It joins the simulated computer's desktop (starting the computer
// when none runs), registers its resources and runs the application. Its main window is hidden:
// its icon lives in the desktop's notification area, which `simhost ui tray` lists and clicks.
// With --gui its popup menus are drawn on the display; it never takes the text view, which
// belongs to Ravlan beside it in the terminal.
#include <optional>
#include <string>

#include "render/program_host.h"
#include "skylet_resources.h"
#include "tray_app.h"

int main(int argc, char** argv) {
    render::ProgramOptions options;
    std::string commandLine;
    HINSTANCE module = nullptr;
    if (const std::optional<int> code = render::StartProgram(
            argc, argv, "skylet",
            "The tray program, on the simulated computer of $SIMHOST_DIR (started when none\n"
            "runs). It shows its icon in the computer's notification area while one of the\n"
            "maker's adapters is there; `simhost ui tray` lists and clicks it.",
            SkyletResources(), options, &module, &commandLine)) {
        return *code;
    }
    render::ProgramOptions view;
    view.gui = options.gui;
    view.headless = !options.gui;
    render::ViewedApp<TrayApp> app(view);
    return AfxWinMain(module, nullptr, commandLine.data(), SW_HIDE);
}
