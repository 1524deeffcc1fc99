/*
 * Turns the bytes a terminal sends into key presses, and a key press into the one action it means
 * for a window. DecodeKeys works on bytes alone and keeps an unfinished sequence in the caller's
 * string, so successive reads must pass the same string in order. DecideKey works on a snapshot:
 * it gathers the tab stops, finds the focused control and picks an action by key and window class.
 * It carries nothing out; the caller gets a window handle and what to do with it. The helpers hand
 * around pointers into the snapshot, which must stay unchanged while they are used, and window
 * styles are looked up by handle.
 */
#include "render/text_input.h"

#include <strings.h>
#include <algorithm>

#include "afx/controls/control_base.h"

namespace render {

namespace {

// Window class names do not depend on case, so "BUTTON" and "Button" must match alike.
bool IsClass(const afx::ControlSnapshot& control, const char* name) {
    return ::strcasecmp(control.className.c_str(), name) == 0;
}

bool IsRadio(const afx::ControlSnapshot& control) {
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole. The class is checked as well because other classes give the same bits
    // other meanings.
    const DWORD kind = afx::StyleOf(control.window) & BS_TYPEMASK;
    return IsClass(control, WC_BUTTONA) && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

bool Usable(const afx::ControlSnapshot& control) {
    return control.visible && control.enabled;
}

// The group `index` of `siblings` is in, as the dialog template says: from the control with
// WS_GROUP at or before it to the one before the next WS_GROUP.
std::pair<std::size_t, std::size_t> GroupOf(const std::vector<afx::ControlSnapshot>& siblings,
                                            std::size_t index) {
    // Gives a half-open range. With WS_GROUP on siblings 2 and 4, index 3 walks back to 2 and
    // forward to 4, giving {2, 4}. Without any WS_GROUP the range is all the siblings.
    std::size_t first = index;
    while (first > 0 && (afx::StyleOf(siblings[first].window) & WS_GROUP) == 0) {
        --first;
    }
    // Starts one past the index, so that a WS_GROUP on the control itself opens its group and does
    // not end it. The range therefore holds at least that control.
    std::size_t last = index + 1;
    while (last < siblings.size() && (afx::StyleOf(siblings[last].window) & WS_GROUP) == 0) {
        ++last;
    }
    return {first, last};
}

// Tab stops, as the template says. A radio group is one stop, as the platform's dialog manager
// makes it: Tab enters it at its chosen button (the focused one when the focus is inside it)
// and leaves it for the next stop; the arrows move within it.
void CollectStops(const afx::ControlSnapshot& node, std::vector<const afx::ControlSnapshot*>& out) {
    // Adds stops in the order of the children, a control before what it contains; this order is
    // the path Tab takes.
    const std::vector<afx::ControlSnapshot>& children = node.children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const afx::ControlSnapshot& child = children[i];
        // Skips what the control contains along with it: nothing inside a hidden or disabled
        // parent becomes a stop.
        if (!Usable(child)) {
            continue;
        }
        if (IsRadio(child)) {
            // Only the end matters, since the radio buttons before this one have been passed
            // already.
            const std::size_t last = GroupOf(children, i).second;
            // The group's stop: its focused, else chosen, else first usable radio button.
            const afx::ControlSnapshot* focused = nullptr;
            const afx::ControlSnapshot* chosen = nullptr;
            const afx::ControlSnapshot* first = nullptr;
            bool stops = false;
            for (std::size_t j = i; j < last && IsRadio(children[j]); ++j) {
                const afx::ControlSnapshot& each = children[j];
                // Looked at before the usability check, so the style counts even on a button of
                // the run that cannot be used. One button with WS_TABSTOP is enough for the whole
                // group.
                stops = stops || (afx::StyleOf(each.window) & WS_TABSTOP) != 0;
                if (!Usable(each)) {
                    continue;
                }
                // Never stays null: the button at i passed the usability check above, so there is
                // something to stop at even when none is focused or checked.
                first = first != nullptr ? first : &each;
                focused = each.focused ? &each : focused;
                chosen = chosen == nullptr && each.checked == BST_CHECKED ? &each : chosen;
            }
            // With A focused and B checked the stop is A, so that DecideKey finds the focus among
            // the stops and moves on from it. With the focus elsewhere the stop is B.
            const afx::ControlSnapshot* stop = focused != nullptr  ? focused
                                               : chosen != nullptr ? chosen
                                                                   : first;
            if (stops) {
                out.push_back(stop);
            }
            // The rest of its radio buttons are not stops of their own.
            while (i + 1 < last && IsRadio(children[i + 1])) {
                ++i;
            }
            continue;
        }
        if ((afx::StyleOf(child.window) & WS_TABSTOP) != 0) {
            out.push_back(&child);
        }
        // Done whether or not the control is a stop itself, so a plain container still offers the
        // controls inside it.
        CollectStops(child, out);
    }
}

// The parent whose children hold `control`, or null.
const afx::ControlSnapshot* ParentOf(const afx::ControlSnapshot& node,
                                     const afx::ControlSnapshot* control) {
    for (const afx::ControlSnapshot& child : node.children) {
        // Compares addresses, not contents, so the control must be an element of this very tree; a
        // copy of it would not be found.
        if (&child == control) {
            return &node;
        }
        if (const afx::ControlSnapshot* found = ParentOf(child, control)) {
            return found;
        }
    }
    return nullptr;
}

// The next usable radio button of `radio`'s group in the direction of `step`, wrapping.
const afx::ControlSnapshot* NextInGroup(const afx::ControlSnapshot& window,
                                        const afx::ControlSnapshot* radio, int step) {
    const afx::ControlSnapshot* parent = ParentOf(window, radio);
    if (parent == nullptr) {
        return nullptr;
    }
    const std::vector<afx::ControlSnapshot>& siblings = parent->children;
    // The difference of the pointers is the index because the siblings lie in one vector and the
    // radio button is one of them.
    const auto index = static_cast<std::size_t>(radio - siblings.data());
    const auto [first, last] = GroupOf(siblings, index);
    const std::size_t size = last - first;
    // Runs from 1 to size - 1, so the starting button is never its own answer, and a group of one
    // gives null.
    for (std::size_t n = 1; n < size; ++n) {
        // Adding size - n steps back without going below zero in unsigned arithmetic. In a group
        // from 2 to 4, going back from 2 gives (0 + 3 - 1) % 3 = 2, sibling 4; going forward from
        // 4 gives (2 + 1) % 3 = 0, sibling 2.
        const std::size_t at = first + (index - first + (step > 0 ? n : size - n)) % size;
        if (IsRadio(siblings[at]) && Usable(siblings[at])) {
            return &siblings[at];
        }
    }
    return nullptr;
}

// Searches below the given node and not the node itself, so a window that holds the focus without
// any child having it counts as no focus.
const afx::ControlSnapshot* FindFocused(const afx::ControlSnapshot& node) {
    for (const afx::ControlSnapshot& child : node.children) {
        if (child.focused) {
            return &child;
        }
        if (const afx::ControlSnapshot* inner = FindFocused(child)) {
            return inner;
        }
    }
    return nullptr;
}

// Fills in only what all actions share; callers add the key, text or index their kind needs.
KeyAction Action(KeyAction::Kind kind, HWND control) {
    KeyAction action;
    action.kind = kind;
    action.control = control;
    return action;
}

KeyAction Choose(const afx::ControlSnapshot& control, int step) {
    const int count = static_cast<int>(control.items.size());
    // An empty list has nothing to choose, and the clamp below needs an upper bound that is not
    // under 0.
    if (count == 0) {
        return {};
    }
    // The item with the focus comes before the selection, of which only the first entry is used;
    // -1 means there is neither.
    const int current = control.focusItem >= 0       ? control.focusItem
                        : !control.selection.empty() ? control.selection.front()
                                                     : -1;
    KeyAction action = Action(KeyAction::Kind::Select, control.window);
    // With two items, a step down from 1 gives 2 and is held at 1. With no current item the first
    // is chosen, whichever way the arrow points.
    action.index = std::clamp(current < 0 ? 0 : current + step, 0, count - 1);
    return action;
}

}  // namespace

std::vector<KeyPress> DecodeKeys(std::string_view bytes, std::string& pending) {
    // The kept bytes go in front, so a cut sequence is read again from its escape byte and needs
    // no other state between calls.
    std::string input = pending + std::string(bytes);
    pending.clear();
    std::vector<KeyPress> keys;
    std::size_t i = 0;
    while (i < input.size()) {
        const unsigned char c = static_cast<unsigned char>(input[i]);
        if (c == 0x1B) {
            if (i + 1 >= input.size()) {
                // A lone Escape, or the start of a sequence whose rest has not come yet; a key
                // of its own once nothing follows (the view passes an empty read then).
                if (bytes.empty()) {
                    keys.push_back({Key::Escape, {}});
                } else {
                    pending = input.substr(i);
                }
                return keys;
            }
            // Neither kind of sequence starts this way, so Escape was a key of its own. Only its
            // byte is consumed: "ESC x" gives Escape, and the next round reads the "x".
            if (input[i + 1] != '[' && input[i + 1] != 'O') {
                keys.push_back({Key::Escape, {}});
                ++i;
                continue;
            }
            if (i + 2 >= input.size()) {
                pending = input.substr(i);
                return keys;
            }
            const char final = input[i + 2];
            // Indexed by the final letter, so the order must stay that of A to D: 'C' is index 2,
            // Right.
            const Key sequence[] = {Key::Up, Key::Down, Key::Right, Key::Left};
            if (final >= 'A' && final <= 'D') {
                keys.push_back({sequence[final - 'A'], {}});
            } else if (final == 'Z') {
                keys.push_back({Key::BackTab, {}});
            }
            // Longer sequences (function keys, "ESC [ 3 ~") are skipped to their final byte;
            // F10 ("ESC [ 2 1 ~") opens the menu. A sequence whose end has not come yet waits.
            std::size_t end = i + 2;
            // A final byte lies between 0x40 and 0x7E. In "ESC [ 2 1 ~" the digits are below that
            // range and the tilde is its last value, so the end is found at the fifth byte.
            while (end < input.size() && (input[end] < 0x40 || input[end] > 0x7E)) {
                ++end;
            }
            if (end >= input.size()) {
                pending = input.substr(i);
                return keys;
            }
            if (input.compare(i, end - i + 1, "\x1b[21~") == 0) {
                keys.push_back({Key::Menu, {}});
            }
            i = end + 1;
            continue;
        }
        if (c == '\t') {
            keys.push_back({Key::Tab, {}});
        } else if (c == '\r' || c == '\n') {
            keys.push_back({Key::Enter, {}});
        } else if (c == ' ') {
            keys.push_back({Key::Space, {}});
        } else if (c == 0x7F || c == 0x08) {
            // Terminals differ in which of the two bytes their Backspace key sends.
            keys.push_back({Key::Backspace, {}});
        } else if (c >= 0x20) {
            std::size_t length = 1;
            // UTF-8 continuation bytes have the top bits 10, so 0xA9 & 0xC0 is 0x80 and joins the
            // 0xC3 before it as one press of two bytes.
            while (i + length < input.size() &&
                   (static_cast<unsigned char>(input[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
            keys.push_back({Key::Char, input.substr(i, length)});
            i += length;
            continue;
        }
        // Also reached by control bytes that no branch knows, such as 0x01; they are dropped
        // without a key.
        ++i;
    }
    return keys;
}

// The pointers lead into the given snapshot and are good only as long as it is. The result can be
// empty.
std::vector<const afx::ControlSnapshot*> TabStops(const afx::ControlSnapshot& window) {
    std::vector<const afx::ControlSnapshot*> stops;
    CollectStops(window, stops);
    return stops;
}

KeyAction DecideKey(const afx::ControlSnapshot& window, const KeyPress& key) {
    const std::vector<const afx::ControlSnapshot*> stops = TabStops(window);
    const afx::ControlSnapshot* focused = FindFocused(window);
    if (key.key == Key::Tab || key.key == Key::BackTab) {
        if (stops.empty()) {
            return {};
        }
        // The focus may be on no stop, or nowhere. Tab then starts at the first stop and Shift-Tab
        // at the last.
        const auto at = std::find(stops.begin(), stops.end(), focused);
        const int count = static_cast<int>(stops.size());
        int next = at == stops.end() ? 0 : static_cast<int>(at - stops.begin());
        if (at != stops.end()) {
            // Adding count - 1 steps back without a negative remainder: with 5 stops, from 0 it
            // gives 4.
            next = (next + (key.key == Key::Tab ? 1 : count - 1)) % count;
        } else if (key.key == Key::BackTab) {
            next = count - 1;
        }
        return Action(KeyAction::Kind::Focus, stops[static_cast<std::size_t>(next)]->window);
    }
    if (key.key == Key::Escape) {
        KeyAction action = Action(KeyAction::Kind::PressKey, window.window);
        action.virtualKey = VK_ESCAPE;
        return action;
    }
    // Tab and Escape are done by now; of the other keys only Enter means something without a
    // focused control.
    if (focused == nullptr) {
        if (key.key == Key::Enter) {
            KeyAction action = Action(KeyAction::Kind::PressKey, window.window);
            action.virtualKey = VK_RETURN;
            return action;
        }
        return {};
    }
    // The low two bits hold the combo box kind as a number: 2 can be typed into, 3 is a pure
    // choice. A test for the bit alone would take both. A combo box that can be typed into is also
    // a list below, so letters edit it and arrows choose.
    const bool edit =
        IsClass(*focused, WC_EDITA) ||
        (IsClass(*focused, WC_COMBOBOXA) && (afx::StyleOf(focused->window) & 0x3) == CBS_DROPDOWN);
    const bool button = IsClass(*focused, WC_BUTTONA);
    const bool list = IsClass(*focused, WC_LISTBOXA) || IsClass(*focused, WC_LISTVIEWA) ||
                      IsClass(*focused, WC_COMBOBOXA);
    switch (key.key) {
        case Key::Enter:
            // Check boxes and radio buttons are of this class too, so Enter clicks the focused one
            // instead of going to the default button.
            if (button) {
                return Action(KeyAction::Kind::Click, focused->window);
            } else {
                // The dialog's default button, through its own loop.
                KeyAction action = Action(KeyAction::Kind::PressKey, window.window);
                action.virtualKey = VK_RETURN;
                return action;
            }
        case Key::Space:
            if (button) {
                return Action(KeyAction::Kind::Click, focused->window);
            }
            if (edit) {
                KeyAction action = Action(KeyAction::Kind::SetText, focused->window);
                // The action carries the whole new text, not just the typed part. A space needs
                // its own case because the decoder reports it as Space, not as Char.
                action.text = focused->text + " ";
                return action;
            }
            return {};
        case Key::Char:
            if (edit) {
                KeyAction action = Action(KeyAction::Kind::SetText, focused->window);
                action.text = focused->text + key.text;
                return action;
            }
            return {};
        case Key::Backspace:
            // With nothing to delete there is no action, so the control is not sent a text it
            // already has.
            if (edit && !focused->text.empty()) {
                KeyAction action = Action(KeyAction::Kind::SetText, focused->window);
                action.text = focused->text;
                afx::DropLastCharacter(action.text);
                return action;
            }
            return {};
        case Key::Up:
        case Key::Down:
        case Key::Left:
        case Key::Right: {
            const int step = key.key == Key::Up || key.key == Key::Left ? -1 : 1;
            if (IsClass(*focused, WC_TABCONTROLA) || list) {
                return Choose(*focused, step);
            }
            if (IsClass(*focused, UPDOWN_CLASSA)) {
                KeyAction action = Action(KeyAction::Kind::Click, focused->window);
                // Cannot reuse the step above: in a list Up goes to a lower index, while here Up
                // gives 1. Right gives 1 in both.
                action.index = key.key == Key::Up || key.key == Key::Right ? 1 : -1;
                return action;
            }
            if (button && IsRadio(*focused)) {
                // Arrows move within the radio group and wrap; the next button is chosen.
                if (const afx::ControlSnapshot* target = NextInGroup(window, focused, step)) {
                    return Action(KeyAction::Kind::Click, target->window);
                }
            }
            return {};
        }
        default:
            // Takes the keys without a meaning for a control, Menu among them, and gives the same
            // empty action as the unmatched cases above.
            return {};
    }
}

}  // namespace render
