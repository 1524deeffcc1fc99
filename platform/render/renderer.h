// A renderer mirrors a program's window models on a screen and turns a person's clicks and keys
// into the same input the automation gives (afx/controls/automation.h), so a program behaves
// the same whether a person, a test or a script drives it. Nothing of the program's behaviour
// lives here: with no renderer (`--headless`) the program runs all the same.
#pragma once

#include <memory>

#include "win32/types.h"

namespace render {

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Starts showing `mainWindow` (and the modal windows it opens); false when it cannot run.
    virtual bool Start(HWND mainWindow) = 0;
    // Stops and gives the screen back. Idempotent; the destructor calls it.
    virtual void Stop() = 0;
};

// TextOnTty: the text view on the controlling terminal (/dev/tty), for a program whose standard
// output goes elsewhere (`ravlan | tee log`) while a person types at its terminal.
enum class RendererKind { None, Text, TextOnTty, Graphical };

struct RendererEnvironment {
    bool headless = false;        // --headless
    bool forceGraphical = false;  // --gui
    bool forceText = false;       // --text
    bool inTerminal = false;      // standard input and output are a terminal
    bool inputTerminal = false;   // standard input is a terminal
    bool hasDisplay = false;      // DISPLAY is set (FLTK 1.3 draws through X, XWayland included)
};

struct ProgramOptions;
RendererEnvironment CurrentEnvironment(const ProgramOptions& options);
// --headless: none. --gui: the graphical renderer; --text: the text view (on /dev/tty when only
// standard input is a terminal). Otherwise a display: the graphical renderer; a terminal: the
// text view; standard input alone a terminal: the text view on /dev/tty; else (a pipe, a
// service) none.
RendererKind ChooseRenderer(const RendererEnvironment& environment);
// Null for RendererKind::None, and for TextOnTty when /dev/tty cannot be opened (said on
// stderr, so the empty screen is explained).
std::unique_ptr<Renderer> MakeRenderer(RendererKind kind);

}  // namespace render
