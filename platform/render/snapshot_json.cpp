/*
 * Turns snapshots of controls and menus into JSON by walking their trees. SnapshotToJson makes the
 * root window the reference, and NodeToJson hands that same reference down, so every rectangle in
 * a dump shares one coordinate space. Rectangles and tab positions are read from the live windows
 * during the walk, not from the snapshot, so the windows must still exist then. Menus need no
 * window and recurse through their popups.
 */
#include "render/snapshot_json.h"

#include <cstdio>

#include "afx/controls/control_state.h"

namespace render {

RECT RectInClientOf(HWND window, HWND top) {
    RECT rect{};
    // The top window reports its client area, which starts at 0, 0; mapping its outer rectangle
    // instead would count its frame and caption.
    if (window == top) {
        GetClientRect(top, &rect);
        return rect;
    }
    GetWindowRect(window, &rect);
    // A null source means screen coordinates, and the RECT is passed as its two corner points.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

namespace {

nlohmann::json RectToJson(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// "#rrggbb", as a person reads a colour (a COLORREF holds it as 0x00bbggrr).
std::string ColorToJson(COLORREF color) {
    // Room for '#', six digits and the terminator. Masking each part to one byte keeps it at two
    // digits: 0x000000FF gives "#ff0000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
}

nlohmann::json NodeToJson(const afx::ControlSnapshot& snapshot, HWND top) {
    const RECT rect = RectInClientOf(snapshot.window, top);
    // A check box in the indeterminate state is reported as not checked, since only BST_CHECKED
    // counts.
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
        {"rect", RectToJson(rect)},
    };
    if (!snapshot.itemEnabled.empty()) {
        // A tab control's tabs, each with whether a person can choose it.
        // Where each lies, so a script can point at one as a person does.
        const std::optional<afx::TabState> state =
            afx::ReadControlState<afx::TabState>(snapshot.window);
        nlohmann::json tabs = nlohmann::json::array();
        // Stops at the shorter list, so neither index runs past its end.
        for (std::size_t i = 0; i < snapshot.items.size() && i < snapshot.itemEnabled.size(); ++i) {
            nlohmann::json tab = {
                {"text", snapshot.items[i].empty() ? "" : snapshot.items[i].front()},
                {"enabled", static_cast<bool>(snapshot.itemEnabled[i])}};
            // Without a state, or with fewer tabs in it than items, the tab is still listed but
            // has no "rect".
            if (state && i < state->tabs.size()) {
                RECT item = afx::TabItemRect(*state, static_cast<int>(i));
                // Tab rectangles count from the control's own corner: a tab at left 50 in a
                // control at left 12 lands at 62.
                OffsetRect(&item, rect.left, rect.top);
                tab["rect"] = RectToJson(item);
            }
            tabs.push_back(std::move(tab));
        }
        node["tabs"] = std::move(tabs);
    }
    if (!snapshot.columns.empty()) {
        node["columns"] = snapshot.columns;
    }
    // Zero is the first item and is written; a negative value leaves the key out.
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
    // Only what differs from the standard look, so a dump stays short.
    if (snapshot.textColor) {
        node["textColor"] = ColorToJson(*snapshot.textColor);
    }
    if (snapshot.backColor) {
        node["backColor"] = ColorToJson(*snapshot.backColor);
    }
    if (snapshot.cursor != 0) {
        node["cursor"] = snapshot.cursor;
    }
    if (!snapshot.tooltip.empty()) {
        node["tooltip"] = snapshot.tooltip;
    }
    // Written even when empty, so a reader can loop over "children" without checking for the key.
    nlohmann::json children = nlohmann::json::array();
    for (const afx::ControlSnapshot& child : snapshot.children) {
        children.push_back(NodeToJson(child, top));
    }
    node["children"] = std::move(children);
    return node;
}

}  // namespace

nlohmann::json SnapshotToJson(const afx::ControlSnapshot& snapshot) {
    return NodeToJson(snapshot, snapshot.window);
}

nlohmann::json MenuToJson(const std::vector<afx::MenuSnapshot>& menu) {
    nlohmann::json items = nlohmann::json::array();
    for (const afx::MenuSnapshot& item : menu) {
        // Tested before the id, because a separator whose id is 0 would otherwise come out as a
        // popup.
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
