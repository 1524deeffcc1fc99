// A control tree as `simhost ui dump --json` shows it (docs/automation.md).
#pragma once

#include <nlohmann/json.hpp>

#include "afx/controls/automation.h"

namespace render {

// {"id", "class", "text", "enabled", "visible", "checked", "focused", "items", "selection",
// "children"}, with "columns", "focusItem", "position" and "range" where the control has them.
nlohmann::json SnapshotToJson(const afx::ControlSnapshot& snapshot);

}  // namespace render
