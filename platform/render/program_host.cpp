#include "render/program_host.h"

#include <cstring>

#include "render/automation_provider.h"
#include "simclient/automation_client.h"
#include "simclient/sim_desktop.h"

namespace render {

ProgramOptions TakeProgramOptions(int& argc, char** argv) {
    ProgramOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (argv != nullptr) {
        argv[argc] = nullptr;
    }
    return options;
}

bool JoinDesktop(std::string* why) {
    return simclient::InstallProcessDesktop(why) &&
           simclient::ServeProcessAutomation(AnswerAutomation, why);
}

MainWindowView::MainWindowView(HWND mainWindow, const ProgramOptions& options)
    : kind(ChooseRenderer(CurrentEnvironment(options.headless))), renderer(MakeRenderer(kind)) {
    if (renderer && !renderer->Start(mainWindow)) {
        renderer.reset();
        kind = RendererKind::None;
    }
}

MainWindowView::~MainWindowView() {
    if (renderer) {
        renderer->Stop();
    }
}

}  // namespace render
