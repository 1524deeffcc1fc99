#include "render/gui_display.h"

#include <FL/Fl.H>
#include <FL/x.H>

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
