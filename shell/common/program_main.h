// The main both editions' programs share; the programs link platform_render.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "afxwin.h"
#include "render/program_host.h"

// An edition's main: the start every program shares (render::StartProgram), then `App` run
// with its main window shown as the options call for.
template <class App>
int RunViewedProgram(int argc, char** argv, const char* name, const char* description,
                     std::shared_ptr<const win32::ResourceBundle> resources) {
    render::ProgramOptions options;
    std::string commandLine;
    HINSTANCE module = nullptr;
    if (const std::optional<int> code = render::StartProgram(
            argc, argv, name, description, std::move(resources), options, &module, &commandLine)) {
        return *code;
    }
    render::ViewedApp<App> app(options);
    return AfxWinMain(module, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
