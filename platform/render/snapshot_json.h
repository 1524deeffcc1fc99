// A control tree as `simhost ui dump --json` shows it (docs/automation.md).
#pragma once

#include <nlohmann/json.hpp>

#include "afx/controls/automation.h"
#include "afx/menu_input.h"

namespace render {

// {"id", "class", "text", "enabled", "visible", "checked", "focused", "items", "selection",
// "children"}, with "columns", "focusItem", "position" and "range" where the control has them.
nlohmann::json SnapshotToJson(const afx::ControlSnapshot& snapshot);
// A menu's items: a command {"id", "text", "enabled", "checked"}, a separator
// {"separator": true}, a popup {"text", "enabled", "items"}.
nlohmann::json MenuToJson(const std::vector<afx::MenuSnapshot>& menu);

}  // namespace render
