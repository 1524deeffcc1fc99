/*
 * Renders the JSON replies of the ui commands as lines for a terminal. The control tree and the
 * menu are walked recursively, each level two spaces deeper, and the walkers append to one string
 * that the public functions return. Control, menu and button texts pass through Quoted, so a line
 * break inside one cannot split its line. Absent members mostly fall back to a default, and states
 * such as disabled or greyed are printed only when they differ from the usual one.
 */
#include "simhost/cli/ui_output.h"

namespace simhost {

namespace {

using nlohmann::json;

// Borrows JSON's string form: the text gains quotes, and quotes, backslashes and control
// characters inside it are escaped.
std::string Quoted(const std::string& text) {
    return JsonText(json(text), -1);
}

// Writes the control's own line, then its rows, then its children, so a parent always comes before
// what it contains.
void DumpNode(const json& node, int depth, std::string& out) {
    out += std::string(static_cast<std::size_t>(depth * 2), ' ');
    out += std::to_string(node.value("id", 0)) + " " + node.value("class", "") + " " +
           Quoted(node.value("text", ""));
    // An absent `enabled` or `visible` counts as true, so these words appear only on an explicit
    // false.
    if (!node.value("enabled", true)) {
        out += " disabled";
    }
    if (!node.value("visible", true)) {
        out += " hidden";
    }
    if (node.value("checked", false)) {
        out += " checked";
    }
    if (node.value("focused", false)) {
        out += " focused";
    }
    if (node.contains("position")) {
        out += " position=" + node["position"].dump();
    }
    if (node.contains("selection") && !node["selection"].empty()) {
        out += " selection=" + node["selection"].dump();
    }
    out += "\n";
    if (node.contains("items")) {
        for (const json& row : node["items"]) {
            // Rows sit four spaces in from their control, two deeper than its children: under a
            // control at depth 1, rows start at column 4 + 2 = 6 and child controls at 4.
            out += std::string(static_cast<std::size_t>(depth * 2 + 4), ' ') + "- ";
            std::string cells;
            for (const json& cell : row) {
                cells += (cells.empty() ? "" : " | ") + cell.get<std::string>();
            }
            out += cells + "\n";
        }
    }
    if (node.contains("children")) {
        for (const json& child : node["children"]) {
            DumpNode(child, depth + 1, out);
        }
    }
}

// Takes the items of one popup and calls itself for an item that has `items` of its own.
void MenuItems(const json& items, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth * 2), ' ');
    for (const json& item : items) {
        if (item.value("separator", false)) {
            out += indent + "---\n";
            // A separator has no id, text or state to show.
            continue;
        }
        std::string line = indent;
        // An item without an id, such as one that opens a popup, is shown by its text alone.
        if (item.contains("id")) {
            line += std::to_string(item["id"].get<unsigned>()) + " ";
        }
        line += Quoted(item.value("text", ""));
        if (!item.value("enabled", true)) {
            line += " greyed";
        }
        if (item.value("checked", false)) {
            line += " checked";
        }
        out += line + "\n";
        if (item.contains("items")) {
            MenuItems(item["items"], depth + 1, out);
        }
    }
}

}  // namespace

std::string JsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

std::string DumpAsText(const nlohmann::json& tree) {
    std::string out;
    // Shows the top-level names only, on one line; MenuAsText prints the full menu.
    if (tree.contains("menu")) {
        out += "menu:";
        for (const json& popup : tree["menu"]) {
            out += " " + Quoted(popup.value("text", ""));
        }
        out += "\n";
    }
    DumpNode(tree, 0, out);
    return out;
}

std::string MenuAsText(const nlohmann::json& menu) {
    std::string out;
    MenuItems(menu, 0, out);
    return out;
}

std::string MessageBoxAsText(const nlohmann::json& box) {
    std::string out = "caption: " + box.value("caption", "") + "\n" +
                      "text: " + box.value("text", "") + "\nbuttons:";
    // Each button appears as id=text, for example 1="OK" 2="Cancel"; either side can be given to
    // --answer.
    for (const json& button : box.value("buttons", json::array())) {
        out += " " + std::to_string(button.value("id", 0)) + "=" + Quoted(button.value("text", ""));
    }
    out += "\n";
    // Present in the reply to an answer, not needed for a mere read, so the line is added only
    // when it is there.
    if (box.contains("answered")) {
        out += "answered: " + std::to_string(box["answered"].get<int>()) + "\n";
    }
    return out;
}

}  // namespace simhost
