// How `simhost ui` shows its answers to a person (the --json forms are the answers as they
// come, docs/automation.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace simhost {

// A control tree, one control a line, children indented; the window's menu bar first.
std::string DumpAsText(const nlohmann::json& tree);
// A menu, one item a line (command id, text, greyed, checked), a popup's items indented.
std::string MenuAsText(const nlohmann::json& menu);
// A message box: caption, text and buttons.
std::string MessageBoxAsText(const nlohmann::json& box);

// JSON in the one way every command prints it (invalid UTF-8 replaced, never thrown).
std::string JsonText(const nlohmann::json& value, int indent = 2);

}  // namespace simhost
