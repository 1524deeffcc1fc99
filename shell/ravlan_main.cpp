// ravlan: the desktop utility. It joins the simulated computer's desktop (starting the computer
// when none runs), registers its resources and runs the application: in the text view when
// started in a terminal, with nothing drawn under --headless. `simhost ui` drives it either way.
#include <cstdio>
#include <memory>
#include <optional>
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
    render::ProgramOptions options;
    std::string commandLine;
    if (const std::optional<int> code = render::ReadProgramOptions(
            argc, argv, "ravlan",
            "The wireless utility, on the simulated computer of $SIMHOST_DIR (started when none\n"
            "runs). In a terminal it draws its window as text; drive it there with the keys, or\n"
            "from anywhere with `simhost ui`. Words other than the options below are its own\n"
            "Windows command line.",
            options, &commandLine)) {
        return *code;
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
