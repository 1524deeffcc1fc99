// Combo boxes (drop list, drop-down with its edit, simple) and list boxes: strings with item
// data and one selection. A drop list's window text is its selected string; a drop-down's is the
// text of its edit, which choosing a string replaces.
#include <algorithm>
#include <cstring>
#include <optional>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "win32/window_text.h"

namespace afx::detail {
namespace {

// The strings of a list box or of a combo box, under the records' mutex.
template <class Body>
void WithStrings(HWND window, Body&& body) {
    // A record of neither kind leaves `body` uncalled and reports nothing, so callers set their
    // answer to the failure value beforehand and let `body` overwrite it.
    WithControlState(window, [&](ControlState& state) {
        if (auto* combo = std::get_if<ComboBoxState>(&state)) {
            // `get_if` matches the exact alternative, so asking for `ListBoxState` would not find
            // a combo's record even though it derives from that type. Both kinds are tried, and
            // the combo is passed on as its base.
            body(static_cast<ListBoxState&>(*combo));
        } else if (auto* list = std::get_if<ListBoxState>(&state)) {
            body(*list);
        }
    });
}

bool IsDropList(HWND window) {
    // The low two bits hold a number, not two flags: simple is 1, drop-down 2, drop list 3.
    // Testing a single bit would confuse a drop list with one of the other two, so the whole field
    // is compared.
    return (StyleOf(window) & 0x3) == CBS_DROPDOWNLIST;
}

// The string list messages shared by both controls. `sorted` inserts added strings in order.
struct ListMessages {
    // The tables below fill these members by position. A member added or moved here must be added
    // or moved in both tables, or a message would be taken for another one.
    UINT add, insert, remove, reset, count, getSelection, setSelection, getText, getTextLength,
        getData, setData, findExact;
    // The answer for a failed request, which is also what `ListMessage` starts from.
    LRESULT error;
};

constexpr ListMessages kComboMessages{
    CB_ADDSTRING,   CB_INSERTSTRING,    CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,
    CB_GETCURSEL,   CB_SETCURSEL,       CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETITEMDATA,
    CB_SETITEMDATA, CB_FINDSTRINGEXACT, CB_ERR};
constexpr ListMessages kListMessages{
    LB_ADDSTRING,   LB_INSERTSTRING,    LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
    LB_GETCURSEL,   LB_SETCURSEL,       LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETITEMDATA,
    LB_SETITEMDATA, LB_FINDSTRINGEXACT, LB_ERR};

// Strings are compared without regard to ASCII letter case, as the controls' searches do.
bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix fails before anything is folded. Otherwise just the leading
    // bytes are compared, so "BAR" matches "barcode".
    return text.size() >= prefix.size() &&
           win32::FoldName(text.substr(0, prefix.size())) == win32::FoldName(prefix);
}

// Searches circularly from the string after `start` and returns the index of the first match, or
// CB_ERR for a null text, an empty list or no match. `ListMessage` uses it for list boxes too,
// which works because LB_ERR has the same value, -1.
LRESULT Find(HWND window, WPARAM start, LPARAM lParam, bool exact) {
    const char* wanted = reinterpret_cast<const char*>(lParam);
    if (wanted == nullptr) {
        return CB_ERR;
    }
    LRESULT found = CB_ERR;
    WithStrings(window, [&](ListBoxState& list) {
        const int count = static_cast<int>(list.strings.size());
        if (count == 0) {
            return;
        }
        // A `start` of -1, or one past the end, begins at index 0. With 3 strings and `start` 1
        // the order is 2, 0, 1, so the starting string itself is tried last. With `start` 2,
        // `first` becomes 3 and the modulo below wraps it to 0.
        int first = static_cast<LONG_PTR>(start) < 0 || static_cast<int>(start) >= count
                        ? 0
                        : static_cast<int>(start) + 1;
        for (int n = 0; n < count; ++n) {
            const int i = (first + n) % count;
            const std::string& text = list.strings[static_cast<std::size_t>(i)].text;
            const bool match =
                exact ? win32::FoldName(text) == win32::FoldName(wanted) : StartsWith(text, wanted);
            if (match) {
                found = i;
                return;
            }
        }
    });
    return found;
}

// A combo box's text follows its selection (a drop list always, a drop-down when one is chosen).
void ShowSelection(HWND window, bool isCombo) {
    if (!isCombo) {
        return;
    }
    // The string is copied while the records are locked and handed to `SetModelText` after the
    // lock is released, so no window procedure runs inside the callback.
    std::string text;
    bool chosen = false;
    WithStrings(window, [&](ListBoxState& list) {
        if (list.selection >= 0 && list.selection < static_cast<int>(list.strings.size())) {
            text = list.strings[static_cast<std::size_t>(list.selection)].text;
            chosen = true;
        }
    });
    // With nothing selected a drop list is blanked, since it can show nothing but a selected
    // string, while a combo with an edit keeps the text it has.
    if (chosen || IsDropList(window)) {
        SetModelText(window, text);
    }
}

// Answers the string messages through the ids in `m`. These are run-time values, which is why this
// is a chain of comparisons and not a switch. An empty optional means the message is not one of
// them and the caller should go on to its default handling; a failed request is still an answer,
// `m.error`.
std::optional<LRESULT> ListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ListMessages& m, bool isCombo, bool sorted) {
    LRESULT result = m.error;
    if (message == m.add || message == m.insert) {
        const char* text = reinterpret_cast<const char*>(lParam);
        WithStrings(window, [&](ListBoxState& list) {
            ListString item;
            item.text = text != nullptr ? text : "";
            std::size_t at = list.strings.size();
            // An insert at -1 keeps `at` at the end, and an index equal to the count appends as
            // well. A larger index leaves the list untouched and returns the error. Inserting
            // ignores `sorted`; sorting applies to added strings.
            if (message == m.insert && static_cast<LONG_PTR>(wParam) >= 0) {
                if (wParam > list.strings.size()) {
                    return;
                }
                at = wParam;
            } else if (message == m.add && sorted) {
                at = 0;
                // The scan relies on the strings already being in order. Because of `<=`, a string
                // goes behind those that fold to the same name: adding "APPLE" to "apple", "pear"
                // gives index 1.
                while (at < list.strings.size() &&
                       win32::FoldName(list.strings[at].text) <= win32::FoldName(item.text)) {
                    ++at;
                }
            }
            list.strings.insert(list.strings.begin() + static_cast<std::ptrdiff_t>(at), item);
            // Keeps the same string selected when one goes in at or before it: selection 2 with an
            // insertion at 1 becomes 3. No selection is -1, which is below every index and so
            // stays put.
            if (list.selection >= static_cast<int>(at)) {
                ++list.selection;
            }
            result = static_cast<LRESULT>(at);
        });
    } else if (message == m.remove) {
        WithStrings(window, [&](ListBoxState& list) {
            if (wParam >= list.strings.size()) {
                return;
            }
            list.strings.erase(list.strings.begin() + static_cast<std::ptrdiff_t>(wParam));
            // Removing the selected string leaves no selection, and removing an earlier one moves
            // the index down: selection 3 with string 1 removed becomes 2. On success the answer
            // is the number of strings left.
            if (list.selection == static_cast<int>(wParam)) {
                list.selection = -1;
            } else if (list.selection > static_cast<int>(wParam)) {
                --list.selection;
            }
            result = static_cast<LRESULT>(list.strings.size());
        });
        ShowSelection(window, isCombo);
    } else if (message == m.reset) {
        WithStrings(window, [&](ListBoxState& list) {
            list.strings.clear();
            list.selection = -1;
        });
        if (isCombo) {
            SetModelText(window, "");
        }
        result = CB_OKAY;
    } else if (message == m.count) {
        WithStrings(window, [&](ListBoxState& list) {
            result = static_cast<LRESULT>(list.strings.size());
        });
    } else if (message == m.getSelection) {
        WithStrings(window, [&](ListBoxState& list) { result = list.selection; });
    } else if (message == m.setSelection) {
        WithStrings(window, [&](ListBoxState& list) {
            // The signed view turns (WPARAM)-1 into a negative index, the usual way to clear the
            // selection. Clearing answers `m.error` just as a bad index does. No notification is
            // sent here, unlike in `Choose`, so a program setting the selection does not trigger
            // its own handler.
            const auto index = static_cast<LONG_PTR>(wParam);
            if (index >= 0 && static_cast<std::size_t>(index) < list.strings.size()) {
                list.selection = static_cast<int>(index);
                result = index;
            } else {
                list.selection = -1;
            }
        });
        ShowSelection(window, isCombo);
        InvalidateRect(window, nullptr, FALSE);
    } else if (message == m.getText || message == m.getTextLength) {
        WithStrings(window, [&](ListBoxState& list) {
            if (wParam >= list.strings.size()) {
                return;
            }
            const std::string& text = list.strings[wParam].text;
            result = static_cast<LRESULT>(text.size());
            // The message carries no buffer size, so the caller must supply the length plus one
            // byte for the terminator. The length, from the answer to `m.getTextLength`, leaves
            // the terminator out.
            if (message == m.getText && lParam != 0) {
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            }
        });
    } else if (message == m.getData) {
        WithStrings(window, [&](ListBoxState& list) {
            if (wParam < list.strings.size()) {
                // Stored data of -1 reads the same as the error answer.
                result = list.strings[wParam].data;
            }
        });
    } else if (message == m.setData) {
        WithStrings(window, [&](ListBoxState& list) {
            if (wParam < list.strings.size()) {
                list.strings[wParam].data = lParam;
                result = 0;
            }
        });
    } else if (message == m.findExact) {
        result = Find(window, wParam, lParam, true);
    } else {
        return std::nullopt;
    }
    return result;
}

// A person's choice of a string: the selection moves and the notifications follow.
LRESULT Choose(HWND window, WPARAM index, bool isCombo) {
    if (!TakesInput(window)) {
        return FALSE;
    }
    bool valid = false;
    WithStrings(window, [&](ListBoxState& list) {
        valid = index < list.strings.size();
        if (valid) {
            list.selection = static_cast<int>(index);
        }
    });
    if (!valid) {
        return FALSE;
    }
    WithControlState<ComboBoxState>(window, [](ComboBoxState& combo) { combo.dropped = false; });
    SetFocus(window);
    ShowSelection(window, isCombo);
    InvalidateRect(window, nullptr, FALSE);
    if (isCombo) {
        NotifyParentCommand(window, CBN_SELENDOK);
        NotifyParentCommand(window, CBN_SELCHANGE);
    } else if ((StyleOf(window) & LBS_NOTIFY) != 0) {
        NotifyParentCommand(window, LBN_SELCHANGE);
    }
    return TRUE;
}

LRESULT Step(HWND window, int delta, bool isCombo) {
    int next = -1;
    WithStrings(window, [&](ListBoxState& list) {
        const int count = static_cast<int>(list.strings.size());
        if (count > 0) {
            // With nothing selected, either direction picks the first string. Otherwise the step
            // stops at the ends without wrapping: with 3 strings, selection 2 and `delta` 1 give
            // 3, clamped to 2. An empty list leaves `next` at -1 and nothing is chosen.
            next = std::clamp(list.selection < 0 ? 0 : list.selection + delta, 0, count - 1);
        }
    });
    return next < 0 ? 0 : Choose(window, static_cast<WPARAM>(next), isCombo);
}

}  // namespace

LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<ComboBoxState>(window, message);
    switch (message) {
        case WM_SETTEXT:
            // This refuses text set from outside. `SetModelText` calls DefWindowProcA directly and
            // so passes by this case, which is how `ShowSelection` can still change a drop list's
            // text.
            if (IsDropList(window)) {
                return CB_ERR;  // a drop list shows only its strings
            }
            break;
        case CB_FINDSTRING:
            return Find(window, wParam, lParam, false);
        case CB_SELECTSTRING: {
            const LRESULT found = Find(window, wParam, lParam, false);
            if (found != CB_ERR) {
                // Sent as a message, not done in place, so a subclassed procedure sees the change
                // of selection too. When nothing matches, the selection stays as it was.
                SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
            }
            return found;
        }
        case CB_LIMITTEXT:
            WithControlState<ComboBoxState>(window, [&](ComboBoxState& combo) {
                // Zero asks for no particular limit and is stored as a very large one, so
                // `FirstCharacters` needs no special case for it.
                combo.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            });
            return TRUE;
        case CB_SHOWDROPDOWN:
            WithControlState<ComboBoxState>(
                window, [&](ComboBoxState& combo) { combo.dropped = wParam != 0; });
            NotifyParentCommand(window, wParam != 0 ? CBN_DROPDOWN : CBN_CLOSEUP);
            return TRUE;
        case CB_GETDROPPEDSTATE: {
            const auto combo = ReadControlState<ComboBoxState>(window);
            return combo && combo->dropped ? TRUE : FALSE;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (wParam == VK_DOWN || wParam == VK_UP) {
                Step(window, wParam == VK_DOWN ? 1 : -1, true);
                return 0;
            }
            break;
        case WM_CHAR:
            if (!IsDropList(window) && TakesInput(window)) {
                std::string text = ModelText(window);
                if (wParam == VK_BACK) {
                    // Backspace removes a whole UTF-8 character, which may be several bytes,
                    // whereas typing appends one byte per message.
                    DropLastCharacter(text);
                } else if (wParam >= 0x20) {
                    text.push_back(static_cast<char>(wParam & 0xFF));
                } else {
                    return 0;
                }
                SetModelText(window, text);
                NotifyParentCommand(window, CBN_EDITUPDATE);
                NotifyParentCommand(window, CBN_EDITCHANGE);
            }
            return 0;
        case WM_SETFOCUS:
            NotifyParentCommand(window, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyParentCommand(window, CBN_KILLFOCUS);
            return 0;
        case AFXM_INPUT_SELECT:
            return Choose(window, wParam, true);
        case AFXM_INPUT_TEXT: {
            if (IsDropList(window) || !TakesInput(window)) {
                return FALSE;
            }
            SetFocus(window);
            int limit = 0x7FFFFFFE;
            WithControlState<ComboBoxState>(window, [&](ComboBoxState& combo) {
                limit = combo.limit;
                // Typed text is no longer a choice from the list, so the selection is cleared. The
                // limit is copied out in the same callback because the text is set and the parent
                // notified after the lock is released.
                combo.selection = -1;
            });
            const char* given = reinterpret_cast<const char*>(lParam);
            SetModelText(window, FirstCharacters(given != nullptr ? given : "", limit));
            NotifyParentCommand(window, CBN_EDITUPDATE);
            NotifyParentCommand(window, CBN_EDITCHANGE);
            return TRUE;
        }
        default:
            // The sort style is read afresh for every message and affects where the next added
            // string goes; strings already present are not reordered.
            if (auto result = ListMessage(window, message, wParam, lParam, kComboMessages, true,
                                          (StyleOf(window) & CBS_SORT) != 0)) {
                return *result;
            }
            break;
    }
    return FocusableControlDefault(window, message, wParam, lParam);
}

LRESULT ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<ListBoxState>(window, message);
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (wParam == VK_DOWN || wParam == VK_UP) {
                Step(window, wParam == VK_DOWN ? 1 : -1, false);
                return 0;
            }
            break;
        case AFXM_INPUT_SELECT:
        // Clicking and selecting are the same act for a list box: both take the string's index in
        // `wParam` and go through `Choose`, which refuses an index outside the list.
        case AFXM_INPUT_CLICK:
            return Choose(window, wParam, false);
        default:
            if (auto result = ListMessage(window, message, wParam, lParam, kListMessages, false,
                                          (StyleOf(window) & LBS_SORT) != 0)) {
                return *result;
            }
            break;
    }
    return FocusableControlDefault(window, message, wParam, lParam);
}

}  // namespace afx::detail
