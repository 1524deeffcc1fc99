// The text view's keyboard: terminal bytes as keys, and what a key does to the window a person
// looks at. Deciding is pure (a snapshot in, an action out), so it is tested without a terminal;
// the view then gives the action as a person's input (afx/controls/automation.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "afx/controls/automation.h"

namespace render {

enum class Key {
    Char,
    Tab,
    BackTab,
    Enter,
    Space,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Menu,  // F10
};

struct KeyPress {
    Key key = Key::Char;
    std::string text;  // Key::Char: the character (UTF-8)
};

// Splits terminal input into keys; an escape sequence cut off at the end stays in `pending`
// for the next call. Unknown sequences are dropped.
std::vector<KeyPress> DecodeKeys(std::string_view bytes, std::string& pending);

struct KeyAction {
    // Point: the pointer came over the control (at `point`, in its client area).
    enum class Kind { None, Focus, Click, Select, Check, SetText, PressKey, Point };
    Kind kind = Kind::None;
    HWND control = nullptr;
    int index = -1;  // Select: the item; Click: an up-down control's step
    bool checked = false;
    std::string text;     // SetText
    UINT virtualKey = 0;  // PressKey, through the window's own loop
    POINT point{0, 0};    // Point
};

// What `key` does in `window` (a snapshot of the window the person looks at).
KeyAction DecideKey(const afx::ControlSnapshot& window, const KeyPress& key);

// Controls a person can reach with Tab, in tab order.
std::vector<const afx::ControlSnapshot*> TabStops(const afx::ControlSnapshot& window);

}  // namespace render
