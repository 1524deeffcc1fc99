// The graphical renderer's drawing: each control of a scene drawn with FLTK's primitives in the
// classic look, and where a person's click on it lands (the input it means). Our own drawing,
// not FLTK's widgets: a widget would keep state of its own beside the model.
#pragma once

#include <string>
#include <vector>

#include "render/gui_scene.h"
#include "render/text_input.h"

namespace render {

inline constexpr int kMenuBarHeight = 20;

// What a click inside `rect` (window coordinates) does: an input for the control, or a list the
// renderer opens itself (a combo box's, a menu bar popup's) before the input is known.
struct HitRegion {
    enum class Kind { Input, DropList, MenuPopup };
    Kind kind = Kind::Input;
    int x = 0, y = 0, w = 0, h = 0;
    KeyAction action;  // Input
    int control = -1;  // DropList: the combo box's index in the scene
    int popup = -1;    // MenuPopup: the popup's index in the menu bar
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Draws `scene` in the current FLTK window (its client area `top` pixels down, below the menu
// bar) and returns where clicks land, the topmost last.
std::vector<HitRegion> PaintScene(const Scene& scene, int top);

// A text FLTK shows as given in a label: its '@' starts a symbol there, so it is doubled.
std::string EscapeForLabel(const std::string& text);

// The classic colours, set once for the toolkit.
void UseClassicLook();

}  // namespace render
