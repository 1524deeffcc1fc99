#include "render/gui_display.h"

#include <FL/Fl.H>
#include <FL/x.H>

// FLTK draws its text through Xft, whose fontconfig keeps its caches for the process's life on
// purpose; LeakSanitizer (the sanitizer build) is told so, and still sees every leak of ours.
// The renderer defines it, as every program that draws a window links the renderer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace render {

bool OpenGuiDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    fl_open_display(display);
    return true;
}

void CloseGuiDisplay() {
    fl_close_display();
}

}  // namespace render
