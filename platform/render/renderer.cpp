#include "render/renderer.h"

#include <unistd.h>

#include <cstdlib>

#include "render/text_view.h"

namespace render {

RendererEnvironment CurrentEnvironment(bool headless) {
    RendererEnvironment environment;
    environment.headless = headless;
    environment.inTerminal = ::isatty(0) == 1 && ::isatty(1) == 1;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    environment.hasDisplay =
        (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
    return environment;
}

RendererKind ChooseRenderer(const RendererEnvironment& environment) {
    if (environment.headless) {
        return RendererKind::None;
    }
    // No graphical renderer is built yet; a program started from a terminal on a desktop still
    // shows itself there.
    return environment.inTerminal ? RendererKind::Text : RendererKind::None;
}

std::unique_ptr<Renderer> MakeRenderer(RendererKind kind) {
    if (kind == RendererKind::Text) {
        return std::make_unique<TextView>();
    }
    return nullptr;
}

}  // namespace render
