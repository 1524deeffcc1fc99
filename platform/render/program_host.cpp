/*
 * Takes a program from its arguments to a drawn main window. StartProgram reads the options, joins
 * the simulated desktop and registers the resources; an exit code from it means the program should
 * end now, and nullopt means it goes on. MainWindowView then uses the same options to choose and
 * start a renderer, and stops it when destroyed.
 */
#include "render/program_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/app.h"
#include "cmdline/cmdline.h"

#include "render/automation_provider.h"
#include "simclient/automation_client.h"
#include "simclient/sim_desktop.h"
#include "sni/status_notifier.h"

namespace render {

std::optional<int> ReadProgramOptions(int argc, const char* const* argv, const char* name,
                                      const char* description, ProgramOptions& options,
                                      std::string* windowsCommandLine) {
    CLI::App app(description, name);
    cmdline::Configure(
        app, cmdline::ExitCodes(
                 {{0, "done"}, {1, "simhost cannot be reached or started"}, {2, "bad arguments"}}));
    CLI::Option* headless =
        app.add_flag("--headless", options.headless, "draw nothing, not even in a terminal");
    CLI::Option* gui = app.add_flag("--gui", options.gui, "draw a window on the display ($DISPLAY)")
                           ->excludes(headless);
    app.add_flag("--text", options.text, "draw as text in the terminal, even on a desktop")
        ->excludes(headless)
        ->excludes(gui);
    std::vector<std::string> linuxArgs;
    std::vector<std::string> windowsWords;
    // Starts after the program's name. Given `--gui /x file`, the parser gets `--gui` and the
    // Windows command line becomes "/x file". With a null windowsCommandLine, every argument goes
    // to the parser.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The suite's own switches are "/x" or "-x"; ours are all "--x" (and -h).
        const bool linux = arg.starts_with("--") || arg == "-h";
        (windowsCommandLine != nullptr && !linux ? windowsWords : linuxArgs).push_back(arg);
    }
    if (const std::optional<int> code = cmdline::Parse(app, linuxArgs)) {
        return code;
    }
    // Reached only when parsing lets the program go on, so after an exit code the caller's string
    // is unchanged.
    if (windowsCommandLine != nullptr) {
        windowsCommandLine->clear();
        for (const std::string& word : windowsWords) {
            *windowsCommandLine += (windowsCommandLine->empty() ? "" : " ") + word;
        }
    }
    return std::nullopt;
}

std::optional<int> StartProgram(int argc, const char* const* argv, const char* name,
                                const char* description,
                                std::shared_ptr<const win32::ResourceBundle> resources,
                                ProgramOptions& options, HINSTANCE* module,
                                std::string* windowsCommandLine) {
    // Options come first, so bad arguments end the program before it contacts simhost.
    if (const std::optional<int> code =
            ReadProgramOptions(argc, argv, name, description, options, windowsCommandLine)) {
        return code;
    }
    std::string why;
    if (!JoinDesktop(&why)) {
        std::fprintf(stderr, "%s: cannot reach simhost: %s\n", name, why.c_str());
        return 1;
    }
    *module = win32::RegisterResourceBundle(std::move(resources));
    // MFC loads dialogs, strings and menus from this module from here on, so it must be set before
    // the program creates windows from its resources.
    AfxSetResourceHandle(*module);
    return std::nullopt;
}

bool JoinDesktop(std::string* why) {
    // The order counts: automation is served only once the desktop is installed, and a failure of
    // either leaves the icon mirroring undone.
    if (!simclient::InstallProcessDesktop(why) ||
        !simclient::ServeProcessAutomation(AnswerAutomation, why)) {
        return false;
    }
    // A program's notification-area icon shows in a real panel too, where one is there.
    sni::MirrorNotifyIconsOnSessionBus(program_invocation_short_name);
    return true;
}

// Tries at most two renderers. A failed start does not stop the program: it runs on undrawn, with
// `kind` set to None.
MainWindowView::MainWindowView(HWND mainWindow, const ProgramOptions& options) {
    RendererEnvironment environment = CurrentEnvironment(options);
    kind = ChooseRenderer(environment);
    renderer = MakeRenderer(kind);
    if (renderer && renderer->Start(mainWindow)) {
        return;
    }
    // Dropped, so the destructor calls Stop only on a renderer that started.
    renderer.reset();
    if (kind == RendererKind::Graphical) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the display \"%s\": the window is not drawn there\n",
                     program_invocation_short_name, display != nullptr ? display : "");
        // Both are cleared, so the second choice sees neither a display nor the demand for one.
        environment.hasDisplay = false;
        environment.forceGraphical = false;
        kind = ChooseRenderer(environment);
        renderer = MakeRenderer(kind);
        if (renderer && renderer->Start(mainWindow)) {
            return;
        }
        renderer.reset();
    }
    kind = RendererKind::None;
}

MainWindowView::~MainWindowView() {
    if (renderer) {
        renderer->Stop();
    }
}

}  // namespace render
