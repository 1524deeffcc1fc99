/*
 * Answers a JSON request about a window: parses it, picks the operation from "op", and returns an
 * error code with either a JSON reply or the reason for the failure. AnswerAutomation is the entry
 * and turns JSON exceptions into a reply; Run dispatches. Requests for the window as a whole, its
 * menu and its message boxes are served first. The rest name a control by id, which, except for
 * focus, must be within a person's reach before RunInput carries out the action.
 */
#include "render/automation_provider.h"

#include <nlohmann/json.hpp>

#include "afx/controls/automation.h"
#include "afx/controls/control_base.h"
#include "afx/controls/message_box.h"
#include "afx/menu_input.h"
#include "render/input_runner.h"
#include "render/snapshot_json.h"
#include "win32/errors.h"

namespace render {

namespace {

using nlohmann::json;
using simclient::AutomationReplyText;

// Compact, on one line. Bytes that are not valid UTF-8 become U+FFFD; the default handler would
// throw, and AnswerAutomation would blame the request.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

AutomationReplyText Fail(LONG error, const std::string& why) {
    return {static_cast<DWORD>(error), why};
}

// Only Refused is an error; Waiting is a success that the reply marks, so that the caller can tell
// it from finished input.
AutomationReplyText Outcome(InputOutcome outcome, const char* refused) {
    if (outcome == InputOutcome::Refused) {
        return Fail(ERROR_ACCESS_DENIED, refused);
    }
    return {ERROR_SUCCESS, Dump({{"done", true}, {"waiting", outcome == InputOutcome::Waiting}})};
}

// A person reaches a control only through enabled windows: a window that has a modal window
// open (a message box, a dialog) is disabled, and so is everything in it.
bool WindowsAboveEnabled(HWND control) {
    // Climbs while control is a child window. For a button in a child dialog of a frame it checks
    // the dialog, then the frame, and stops there, since the frame is no WS_CHILD; GetParent would
    // otherwise go on to a popup's owner.
    for (HWND above = GetParent(control); above != nullptr && (afx::StyleOf(control) & WS_CHILD);
         control = above, above = GetParent(above)) {
        if (IsWindowEnabled(above) == FALSE) {
            return false;
        }
    }
    return true;
}

// The last text is the fallback: with the control visible, enabled and within reach, a refusal can
// come only from the input itself. Run asks for this text before it tries the input.
std::string WhyRefused(HWND control) {
    if (IsWindowVisible(control) == FALSE) {
        return "the control is hidden";
    }
    if (!afx::TakesInput(control)) {
        return "the control is disabled";
    }
    if (!WindowsAboveEnabled(control)) {
        return "the window is disabled (it waits for a modal window of its own)";
    }
    return "the control refused the input (read-only, or no such item)";
}

// The message box `window` is, or the newest one it owns.
HWND MessageBoxOf(HWND window) {
    afx::MessageBoxView view;
    if (afx::ReadMessageBox(window, &view)) {
        return window;
    }
    for (HWND box : afx::OpenMessageBoxes()) {
        // Follows the whole chain of owners, so a box opened by a dialog that window owns is found
        // as well.
        for (HWND owner = GetWindow(box, GW_OWNER); owner != nullptr;
             owner = GetWindow(owner, GW_OWNER)) {
            if (owner == window) {
                return box;
            }
        }
    }
    return nullptr;
}

AutomationReplyText MessageBoxRequest(HWND window, const json& request) {
    const HWND box = MessageBoxOf(window);
    afx::MessageBoxView view;
    if (box == nullptr || !afx::ReadMessageBox(box, &view)) {
        return Fail(ERROR_NOT_FOUND, "no message box is open there");
    }
    json buttons = json::array();
    for (const int id : view.buttons) {
        buttons.push_back({{"id", id}, {"text", afx::DescribeWindow(GetDlgItem(box, id)).text}});
    }
    // Built before the answer is given, because the box and its buttons may be gone afterwards.
    json reply = {{"caption", view.caption}, {"text", view.text}, {"buttons", buttons}};
    if (request.contains("answer")) {
        // A value that is not a number throws here, and AnswerAutomation reports a malformed
        // request.
        const int id = request["answer"].get<int>();
        if (std::find(view.buttons.begin(), view.buttons.end(), id) == view.buttons.end()) {
            return Fail(ERROR_CONTROL_ID_NOT_FOUND,
                        "the message box has no button " + std::to_string(id));
        }
        // The box's owner goes on with its handler, which may open the next box.
        const InputOutcome outcome =
            RunInput(box, [box, id] { return afx::AnswerMessageBox(box, id); });
        reply["answered"] = id;
        reply["waiting"] = outcome == InputOutcome::Waiting;
    }
    return {ERROR_SUCCESS, Dump(reply)};
}

// The command's item anywhere in the menu, or null.
const afx::MenuSnapshot* FindCommand(const std::vector<afx::MenuSnapshot>& menu, UINT command) {
    for (const afx::MenuSnapshot& item : menu) {
        if (item.id == command && !item.separator) {
            return &item;
        }
        if (const afx::MenuSnapshot* found = FindCommand(item.items, command)) {
            return found;
        }
    }
    return nullptr;
}

// The window's menu after opening its popups, as a person would see it; with "command", that
// command chosen, as a person's click on its item.
AutomationReplyText MenuRequest(HWND window, const json& request) {
    // Comes before DescribeMenu, so that the greyed state tested below is the one the window sets
    // as its popups open.
    if (!afx::RefreshMenu(window)) {
        return Fail(ERROR_NOT_FOUND, "the window has no menu");
    }
    const std::vector<afx::MenuSnapshot> menu = afx::DescribeMenu(window);
    if (!request.contains("command")) {
        return {ERROR_SUCCESS, Dump({{"menu", MenuToJson(menu)}})};
    }
    const UINT command = request["command"].get<UINT>();
    // Command 0 counts as not found, without a search.
    const afx::MenuSnapshot* item = command != 0 ? FindCommand(menu, command) : nullptr;
    if (item == nullptr) {
        return Fail(ERROR_NOT_FOUND, "the menu has no command " + std::to_string(command));
    }
    if (!item->enabled) {
        return Fail(ERROR_ACCESS_DENIED, "the command is greyed");
    }
    if (IsWindowEnabled(window) == FALSE) {
        return Fail(ERROR_ACCESS_DENIED,
                    "the window is disabled (it waits for a modal window of its own)");
    }
    if (!afx::ChooseMenuCommand(window, command)) {
        return Fail(ERROR_ACCESS_DENIED, "the command is greyed");
    }
    WaitForPostedInput(window, 1);
    return {ERROR_SUCCESS, Dump({{"done", true}})};
}

AutomationReplyText Run(HWND window, const json& request) {
    const std::string op = request.value("op", "");
    if (op == "dump") {
        // Unlike MenuRequest, a dump does not refresh the menu first; it only reads the state.
        json tree = SnapshotToJson(afx::DescribeWindow(window));
        const std::vector<afx::MenuSnapshot> menu = afx::DescribeMenu(window);
        if (!menu.empty()) {
            tree["menu"] = MenuToJson(menu);
        }
        return {ERROR_SUCCESS, Dump(tree)};
    }
    if (op == "menu") {
        return MenuRequest(window, request);
    }
    if (op == "msgbox") {
        return MessageBoxRequest(window, request);
    }
    if (op == "key" || op == "type") {
        int posted = 0;
        if (op == "key") {
            for (const json& key : request.at("keys")) {
                if (!afx::PressKey(window, key.get<UINT>())) {
                    return Fail(ERROR_INVALID_WINDOW_HANDLE, "the window is gone");
                }
                posted += 3;  // down, up, and the character TranslateMessage may make
            }
        } else {
            const std::string text = request.at("text").get<std::string>();
            if (!afx::TypeText(window, text)) {
                return Fail(ERROR_INVALID_WINDOW_HANDLE, "the window is gone");
            }
            posted = static_cast<int>(text.size());
        }
        // Two keys make posted 6; the count is an upper bound, since not all keys produce a
        // character.
        WaitForPostedInput(window, posted);
        return {ERROR_SUCCESS, Dump({{"done", true}})};
    }
    const int id = request.at("id").get<int>();
    const HWND control = afx::FindControl(window, id);
    if (control == nullptr) {
        return Fail(ERROR_CONTROL_ID_NOT_FOUND, "no control with id " + std::to_string(id));
    }
    // Taken before the input runs, as the input may hide, disable or destroy the control.
    const std::string refused = WhyRefused(control);
    // Focus skips this check and leaves the decision to FocusControl.
    if (op != "focus" && (!afx::TakesInput(control) || !WindowsAboveEnabled(control))) {
        return Fail(ERROR_ACCESS_DENIED, refused);  // as a person's click on it would be lost
    }
    if (op == "click") {
        const int item = request.value("item", -1);
        // The lambdas copy what they use, so they hold no reference to this call's locals.
        return Outcome(
            RunInput(window, [control, item] { return afx::ClickControl(control, item); }),
            refused.c_str());
    }
    if (op == "set-text") {
        const std::string text = request.at("text").get<std::string>();
        return Outcome(
            RunInput(window, [control, text] { return afx::SetControlText(control, text); }),
            refused.c_str());
    }
    if (op == "select") {
        const int index = request.at("index").get<int>();
        return Outcome(
            RunInput(window, [control, index] { return afx::SelectItem(control, index); }),
            refused.c_str());
    }
    if (op == "check") {
        const bool checked = request.at("checked").get<bool>();
        return Outcome(
            RunInput(window, [control, checked] { return afx::CheckControl(control, checked); }),
            refused.c_str());
    }
    if (op == "focus") {
        return Outcome(RunInput(window, [control] { return afx::FocusControl(control); }),
                       refused.c_str());
    }
    return Fail(ERROR_INVALID_FUNCTION, "unknown request \"" + op + "\"");
}

}  // namespace

AutomationReplyText AnswerAutomation(HWND window, const std::string& request) {
    if (IsWindow(window) == FALSE) {
        return Fail(ERROR_INVALID_WINDOW_HANDLE, "the window is gone");
    }
    // Covers parsing as well as Run, where a missing field or one of the wrong type throws too.
    // Exceptions of other kinds pass through.
    try {
        return Run(window, json::parse(request));
    } catch (const json::exception& error) {
        return Fail(ERROR_INVALID_PARAMETER, std::string("a malformed request: ") + error.what());
    }
}

}  // namespace render
