// ravlance: the CE edition. It joins the simulated computer's desktop (starting the computer
// when none runs; give it a CE scenario, see the README), registers its resources and runs the
// application: in the text view when started in a terminal, with nothing drawn under
// --headless. `simhost ui` drives it either way.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "ravlance_app.h"
#include "ravlance_resources.h"
#include "render/program_host.h"

namespace {

// The application with the renderer the program's environment calls for, shown once the main
// window exists and gone with the application.
class CRavlanCEProgram : public CRavlanCEApp {
  public:
    explicit CRavlanCEProgram(const render::ProgramOptions& options) : options(options) {}
    BOOL InitInstance() override {
        if (!CRavlanCEApp::InitInstance()) {
            return FALSE;
        }
        view = std::make_unique<render::MainWindowView>(m_pMainWnd->m_hWnd, options);
        return TRUE;
    }
    int ExitInstance() override {
        view.reset();
        return CRavlanCEApp::ExitInstance();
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
            argc, argv, "ravlance",
            "The CE edition of the wireless utility, on the simulated computer of $SIMHOST_DIR\n"
            "(started when none runs; a CE device needs `simhost serve --scenario\n"
            "simhost/scenario/ce.json`). In a terminal it draws its window as text; drive it\n"
            "there with the keys, or from anywhere with `simhost ui`.",
            options, &commandLine)) {
        return *code;
    }
    std::string why;
    if (!render::JoinDesktop(&why)) {
        std::fprintf(stderr, "ravlance: cannot reach simhost: %s\n", why.c_str());
        return 1;
    }
    const HINSTANCE module = win32::RegisterResourceBundle(RavlanCeResources());
    AfxSetResourceHandle(module);
    CRavlanCEProgram app(options);
    return AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
