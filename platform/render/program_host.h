// What a program's start code does to live on the simulated computer's desktop: take the
// options every program understands (`--headless`), join the desktop (its top-level windows are
// then everyone's to find), answer the automation (`simhost ui`) on its windows, and show its
// main window with the renderer its environment calls for.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "render/renderer.h"
#include "win32/resource.h"

namespace render {

struct ProgramOptions {
    bool headless = false;
    bool gui = false;   // --gui: a window on the display, even from a terminal
    bool text = false;  // --text: the text view, even on a desktop
};

// Reads the Linux options every program understands (--headless, --gui, --text, --help) with CLI11
// under the programs' shared convention (platform/cmdline). With `windowsCommandLine`, the words
// that are not "--" options are the program's own Windows command line, joined by spaces for the
// suite to parse as it does; without it a word is refused. Nothing when the program should go on,
// else its exit code (help shown, or what is wrong said on stderr).
std::optional<int> ReadProgramOptions(int argc, const char* const* argv, const char* name,
                                      const char* description, ProgramOptions& options,
                                      std::string* windowsCommandLine = nullptr);

// Joins the simulated computer's desktop and answers automation there. Call it before the
// program makes its first window. False with `why` set when simhost cannot be reached.
bool JoinDesktop(std::string* why);

// The start every program shares: its options read (an exit code when they end the program), the
// desktop joined (exit code 1, the reason on stderr, when simhost cannot be reached) and
// `resources` registered as the program's module, which `*module` then names and the class
// library loads its resources from. Nothing when the program should go on.
std::optional<int> StartProgram(int argc, const char* const* argv, const char* name,
                                const char* description,
                                std::shared_ptr<const win32::ResourceBundle> resources,
                                ProgramOptions& options, HINSTANCE* module,
                                std::string* windowsCommandLine = nullptr);

// Shows `mainWindow` with the renderer `options` and the environment call for, for the object's
// life; with none (--headless, no terminal) the program simply runs. A display that cannot be
// opened is said on stderr, and the program shows itself in its terminal instead, if it has one.
class MainWindowView {
  public:
    MainWindowView(HWND mainWindow, const ProgramOptions& options);
    ~MainWindowView();
    MainWindowView(const MainWindowView&) = delete;
    MainWindowView& operator=(const MainWindowView&) = delete;

    RendererKind Kind() const { return kind; }

  private:
    RendererKind kind = RendererKind::None;
    std::unique_ptr<Renderer> renderer;
};

// The application `App` with its main window shown as `options` call for, from the end of its
// InitInstance until the application ends.
template <class App>
class ViewedApp : public App {
  public:
    explicit ViewedApp(const ProgramOptions& options) : options(options) {}
    BOOL InitInstance() override {
        if (!App::InitInstance()) {
            return FALSE;
        }
        view = std::make_unique<MainWindowView>(this->m_pMainWnd->m_hWnd, options);
        return TRUE;
    }
    int ExitInstance() override {
        view.reset();
        return App::ExitInstance();
    }

  private:
    ProgramOptions options;
    std::unique_ptr<MainWindowView> view;
};

}  // namespace render
