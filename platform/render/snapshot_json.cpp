#include "render/snapshot_json.h"

namespace render {

nlohmann::json SnapshotToJson(const afx::ControlSnapshot& snapshot) {
    nlohmann::json node = {
        {"id", snapshot.id},
        {"class", snapshot.className},
        {"text", snapshot.text},
        {"enabled", snapshot.enabled},
        {"visible", snapshot.visible},
        {"checked", snapshot.checked == BST_CHECKED},
        {"focused", snapshot.focused},
        {"items", snapshot.items},
        {"selection", snapshot.selection},
    };
    if (!snapshot.itemEnabled.empty()) {
        // A tab control's tabs, each with whether a person can choose it.
        nlohmann::json tabs = nlohmann::json::array();
        for (std::size_t i = 0; i < snapshot.items.size() && i < snapshot.itemEnabled.size(); ++i) {
            tabs.push_back({{"text", snapshot.items[i].empty() ? "" : snapshot.items[i].front()},
                            {"enabled", static_cast<bool>(snapshot.itemEnabled[i])}});
        }
        node["tabs"] = std::move(tabs);
    }
    if (!snapshot.columns.empty()) {
        node["columns"] = snapshot.columns;
    }
    if (snapshot.focusItem >= 0) {
        node["focusItem"] = snapshot.focusItem;
    }
    if (snapshot.position) {
        node["position"] = *snapshot.position;
    }
    if (snapshot.range) {
        node["range"] = {snapshot.range->first, snapshot.range->second};
    }
    if (!snapshot.samples.empty()) {
        node["samples"] = snapshot.samples;
    }
    nlohmann::json children = nlohmann::json::array();
    for (const afx::ControlSnapshot& child : snapshot.children) {
        children.push_back(SnapshotToJson(child));
    }
    node["children"] = std::move(children);
    return node;
}

nlohmann::json MenuToJson(const std::vector<afx::MenuSnapshot>& menu) {
    nlohmann::json items = nlohmann::json::array();
    for (const afx::MenuSnapshot& item : menu) {
        if (item.separator) {
            items.push_back({{"separator", true}});
        } else if (item.id == 0) {
            items.push_back({{"text", item.text},
                             {"enabled", item.enabled},
                             {"items", MenuToJson(item.items)}});
        } else {
            items.push_back({{"id", item.id},
                             {"text", item.text},
                             {"enabled", item.enabled},
                             {"checked", item.checked}});
        }
    }
    return items;
}

}  // namespace render
