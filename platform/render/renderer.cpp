/*
 * Picks how a program's main window is shown, in separate steps: CurrentEnvironment gathers the
 * options, the terminal state and DISPLAY into a struct, ChooseRenderer decides from that struct
 * alone, and MakeRenderer builds the object for the chosen kind. Because the decision reads
 * nothing but its argument, a test can feed it made-up environments.
 */
#include "render/renderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/gui_view.h"
#include "render/program_host.h"
#include "render/text_view.h"

namespace render {

RendererEnvironment CurrentEnvironment(const ProgramOptions& options) {
    RendererEnvironment environment;
    environment.headless = options.headless;
    environment.forceGraphical = options.gui;
    environment.forceText = options.text;
    environment.inputTerminal = ::isatty(0) == 1;
    // Needs both ends, so it implies inputTerminal; with output piped, only inputTerminal stays
    // true.
    environment.inTerminal = environment.inputTerminal && ::isatty(1) == 1;
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as no display.
    environment.hasDisplay = display != nullptr && *display != '\0';
    return environment;
}

// The order of the tests is the precedence: headless beats both forcing options, and those beat
// what the environment offers.
RendererKind ChooseRenderer(const RendererEnvironment& environment) {
    if (environment.headless) {
        return RendererKind::None;
    }
    if (environment.forceGraphical) {
        return RendererKind::Graphical;
    }
    if (environment.forceText) {
        return environment.inTerminal || !environment.inputTerminal ? RendererKind::Text
                                                                    : RendererKind::TextOnTty;
    }
    if (environment.hasDisplay) {
        return RendererKind::Graphical;
    }
    if (environment.inTerminal) {
        return RendererKind::Text;
    }
    // Output piped away while a person sits at the terminal: draw where they look.
    return environment.inputTerminal ? RendererKind::TextOnTty : RendererKind::None;
}

std::unique_ptr<Renderer> MakeRenderer(RendererKind kind) {
    if (kind == RendererKind::Graphical) {
        return std::make_unique<GuiView>();
    }
    if (kind == RendererKind::Text) {
        return std::make_unique<TextView>();
    }
    if (kind == RendererKind::TextOnTty) {
        // Write-only, since keys still come from descriptor 0; O_NOCTTY keeps the open from
        // changing the process's controlling terminal.
        const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (tty < 0) {
            std::fprintf(
                stderr,
                "%s: standard output is not a terminal and /dev/tty cannot be opened (%s): "
                "the window is not shown\n",
                program_invocation_short_name, std::strerror(errno));
            return nullptr;
        }
        return std::make_unique<TextView>(0, tty, true);
    }
    return nullptr;
}

}  // namespace render
