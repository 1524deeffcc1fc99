// ravlan: the desktop utility. It joins the simulated computer's desktop (starting the computer
// when none runs), registers its resources and runs the application: in the text view when
// started in a terminal, with nothing drawn under --headless. `simhost ui` drives it either way.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "control_set_app.h"
#include "ravlan_resources.h"
#include "render/program_host.h"

namespace {

// The application with the renderer the program's environment calls for, shown once the main
// window exists and gone with the application.
class CRavlanProgram : public CControlSetApp {
  public:
    explicit CRavlanProgram(const render::ProgramOptions& options) : options(options) {}
    BOOL InitInstance() override {
        if (!CControlSetApp::InitInstance()) {
            return FALSE;
        }
        view = std::make_unique<render::MainWindowView>(m_pMainWnd->m_hWnd, options);
        return TRUE;
    }
    int ExitInstance() override {
        view.reset();
        return CControlSetApp::ExitInstance();
    }

  private:
    render::ProgramOptions options;
    std::unique_ptr<render::MainWindowView> view;
};

}  // namespace

int main(int argc, char** argv) {
    const render::ProgramOptions options = render::TakeProgramOptions(argc, argv);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        if (help || std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(
                help ? stdout : stderr,
                "%susage: ravlan [--headless]\n\n"
                "The wireless utility, on the simulated computer of $SIMHOST_DIR (started\n"
                "when none runs). In a terminal it draws its window as text; drive it\n"
                "there with the keys, or from anywhere with `simhost ui`.\n",
                help ? "" : "ravlan: unknown option\n");
            return help ? 0 : 2;
        }
        commandLine += (commandLine.empty() ? "" : " ") + std::string(argv[i]);
    }
    std::string why;
    if (!render::JoinDesktop(&why)) {
        std::fprintf(stderr, "ravlan: cannot reach simhost: %s\n", why.c_str());
        return 1;
    }
    const HINSTANCE module = win32::RegisterResourceBundle(RavlanResources());
    AfxSetResourceHandle(module);
    CRavlanProgram app(options);
    return AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
