// Reading the window tree that `simhost ui dump --json` prints.
#pragma once

#include <nlohmann/json.hpp>

namespace suite_testing {

// The first window or control of that id in the tree, depth first; null when there is none.
inline const nlohmann::json* FindControl(const nlohmann::json& node, int id) {
    if (node.value("id", 0) == id) {
        return &node;
    }
    if (node.contains("children")) {
        for (const nlohmann::json& child : node.at("children")) {
            if (const nlohmann::json* found = FindControl(child, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace suite_testing
