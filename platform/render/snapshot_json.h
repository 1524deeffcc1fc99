// A control tree as `simhost ui dump --json` shows it (docs/automation.md).
#pragma once

#include <nlohmann/json.hpp>

#include "afx/controls/automation.h"
#include "afx/menu_input.h"

namespace render {

// Where `window` lies in the client area of `top` (its top-level window, or the window itself:
// then its own client rectangle), as a renderer draws it and a script points at it.
RECT RectInClientOf(HWND window, HWND top);

// {"id", "class", "text", "enabled", "visible", "checked", "focused", "items", "selection",
// "rect", "children"}, with "columns", "focusItem", "position" and "range" where the control
// has them; "rect" is [left, top, right, bottom] in the top node's client area.
nlohmann::json SnapshotToJson(const afx::ControlSnapshot& snapshot);
// A menu's items: a command {"id", "text", "enabled", "checked"}, a separator
// {"separator": true}, a popup {"text", "enabled", "items"}.
nlohmann::json MenuToJson(const std::vector<afx::MenuSnapshot>& menu);

}  // namespace render
