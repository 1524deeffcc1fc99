// The X display FLTK draws on, opened apart from the rest of the renderer: Xlib's headers define
// names (KeyPress, None, ...) that our own types also use.
#pragma once

namespace render {

// Opens $DISPLAY for FLTK on the calling thread; false when it cannot be opened (FLTK itself
// would end the process then).
bool OpenGuiDisplay();
// Closes it again, on the same thread.
void CloseGuiDisplay();

}  // namespace render
