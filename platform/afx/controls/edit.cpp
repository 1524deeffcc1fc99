// Edits: single- and multi-line, password style, read-only, a character limit and digits only.
// The text is the window's text; EN_CHANGE follows every change of it, WM_SETTEXT included,
// as on Win32 (the suite relies on that to clear key texts through the notification).
#include <algorithm>
#include <string>
#include <utility>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_look.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"

namespace afx::detail {
namespace {

// The edit's record, or a fresh one's values for a window that keeps none.
EditState StateOf(HWND window) {
    return ReadControlState<EditState>(window).value_or(EditState{});
}

template <class Body>
void Update(HWND window, Body&& body) {
    WithControlState<EditState>(window, std::forward<Body>(body));
}

int LimitOf(HWND window) {
    return StateOf(window).limit;
}

void Changed(HWND window, bool byPerson) {
    Update(window, [&](EditState& edit) {
        edit.modified = byPerson;
        edit.selectionStart = edit.selectionEnd = 0;
    });
    InvalidateRect(window, nullptr, FALSE);
    NotifyParentCommand(window, EN_UPDATE);
    NotifyParentCommand(window, EN_CHANGE);
}

// What a person may type: digits only with ES_NUMBER, letter case forced by the style.
bool Filter(HWND window, std::string& text) {
    const DWORD style = StyleOf(window);
    std::string kept;
    for (char c : text) {
        if ((style & ES_NUMBER) != 0 && (c < '0' || c > '9')) {
            continue;
        }
        if ((style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if ((style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if ((style & ES_MULTILINE) == 0 && (c == '\r' || c == '\n')) {
            continue;
        }
        kept.push_back(c);
    }
    const bool complete = kept.size() == text.size();
    text = std::move(kept);
    return complete;
}

// The selected characters, [start, end); empty when nothing is selected.
std::pair<int, int> SelectionOf(HWND window) {
    std::pair<int, int> selection{0, 0};
    WithControlState<EditState>(window, [&](EditState& state) {
        selection = {state.selectionStart, state.selectionEnd};
    });
    return selection;
}

// The text without its selection. Without a selection the caret is at the end, where the
// model's typing goes.
std::string WithoutSelection(const std::string& text, std::pair<int, int> selection) {
    if (selection.second <= selection.first) {
        return text;
    }
    return FirstCharacters(text, selection.first) +
           text.substr(FirstCharacters(text, selection.second).size());
}

// A typed character replaces the selection (the dialog manager selects an edit's whole text
// when Tab moves into it) or goes at the caret.
void TypeCharacter(HWND window, WPARAM code) {
    const DWORD style = StyleOf(window);
    if ((style & ES_READONLY) != 0) {
        MessageBeep(MB_OK);
        return;
    }
    const std::pair<int, int> selection = SelectionOf(window);
    const bool selected = selection.second > selection.first;
    const std::string whole = ModelText(window);
    std::string text = WithoutSelection(whole, selection);
    if (code == VK_BACK) {
        if (selected) {  // Backspace removes the selection only
            SetModelText(window, text);
            Changed(window, true);
            return;
        }
        if (text.empty()) {
            return;
        }
        DropLastCharacter(text);
        SetModelText(window, text);
        Changed(window, true);
        return;
    }
    std::string typed;
    if (code == '\r') {
        if ((style & ES_MULTILINE) == 0 || (style & ES_WANTRETURN) == 0) {
            return;
        }
        typed = "\r\n";
    } else if (code < 0x20) {
        return;
    } else if (code < 0x80) {
        typed.push_back(static_cast<char>(code));
    } else {
        typed.push_back(static_cast<char>(code & 0xFF));  // A text: one UTF-8 byte per WM_CHAR
    }
    if (typed != "\r\n" && !Filter(window, typed)) {
        MessageBeep(MB_OK);
        return;
    }
    if (CharacterCount(text) + CharacterCount(typed) > LimitOf(window)) {
        NotifyParentCommand(window, EN_MAXTEXT);
        return;
    }
    if (selected) {
        const std::string head = FirstCharacters(whole, selection.first);
        SetModelText(window, head + typed + text.substr(head.size()));
    } else {
        SetModelText(window, text + typed);
    }
    Changed(window, true);
}

}  // namespace

LRESULT EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            // A read-only or disabled edit asks as a static does, as on Win32.
            AskParentColors(window, (StyleOf(window) & ES_READONLY) != 0 || !IsWindowEnabled(window)
                                        ? WM_CTLCOLORSTATIC
                                        : WM_CTLCOLOREDIT);
            break;
        case WM_NCCREATE:
        case WM_NCDESTROY: {
            EditState initial;
            initial.passwordChar = (StyleOf(window) & ES_PASSWORD) != 0 ? '*' : 0;
            KeepControlState(window, message, initial);
            break;
        }
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            Changed(window, false);
            return result;
        }
        case WM_CHAR:
            TypeCharacter(window, wParam);
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            const DWORD style = StyleOf(window);
            if ((style & ES_MULTILINE) != 0 && (style & ES_WANTRETURN) != 0) {
                code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        case EM_LIMITTEXT: {
            const int limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            Update(window, [&](EditState& edit) { edit.limit = limit; });
            return 0;
        }
        case EM_GETLIMITTEXT:
            return LimitOf(window);
        case EM_SETPASSWORDCHAR:
            Update(window, [&](EditState& edit) { edit.passwordChar = static_cast<char>(wParam); });
            return 0;
        case EM_GETPASSWORDCHAR: {
            return static_cast<unsigned char>(StateOf(window).passwordChar);
        }
        case EM_SETREADONLY: {
            DWORD style = StyleOf(window);
            style = wParam != 0 ? (style | ES_READONLY) : (style & ~ES_READONLY);
            SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
            return TRUE;
        }
        case EM_SETSEL: {
            const int length = CharacterCount(ModelText(window));
            auto clamp = [&](LONG_PTR value) {
                return value < 0 || value > length ? length : static_cast<int>(value);
            };
            const int start =
                static_cast<LONG_PTR>(wParam) == -1 ? 0 : clamp(static_cast<LONG_PTR>(wParam));
            const int end = static_cast<LONG_PTR>(wParam) == -1 ? 0 : clamp(lParam);
            Update(window, [&](EditState& edit) {
                edit.selectionStart = std::min(start, end);
                edit.selectionEnd = std::max(start, end);
            });
            return 0;
        }
        case EM_GETSEL: {
            const EditState edit = StateOf(window);
            const int start = edit.selectionStart;
            const int end = edit.selectionEnd;
            if (wParam != 0) {
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            }
            if (lParam != 0) {
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            }
            return MAKELRESULT(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_REPLACESEL: {
            const std::string text = ModelText(window);
            const EditState edit = StateOf(window);
            const std::string head = FirstCharacters(text, edit.selectionStart);
            const std::string tail = text.substr(FirstCharacters(text, edit.selectionEnd).size());
            const char* inserted = reinterpret_cast<const char*>(lParam);
            SetModelText(window, head + (inserted != nullptr ? inserted : "") + tail);
            Changed(window, false);
            return 0;
        }
        case EM_GETMODIFY:
            return StateOf(window).modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            Update(window, [&](EditState& edit) { edit.modified = wParam != 0; });
            return 0;
        case EM_GETLINECOUNT: {
            const std::string text = ModelText(window);
            LRESULT lines = 1;
            for (char c : text) {
                lines += c == '\n' ? 1 : 0;
            }
            return lines;
        }
        case WM_SETFOCUS:
            NotifyParentCommand(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyParentCommand(window, EN_KILLFOCUS);
            return 0;
        case AFXM_INPUT_TEXT: {
            if (!TakesInput(window) || (StyleOf(window) & ES_READONLY) != 0) {
                return FALSE;
            }
            SetFocus(window);
            const char* given = reinterpret_cast<const char*>(lParam);
            std::string text = given != nullptr ? given : "";
            Filter(window, text);
            text = FirstCharacters(text, LimitOf(window));
            SetModelText(window, text);
            Changed(window, true);
            return TRUE;
        }
        default:
            break;
    }
    return FocusableControlDefault(window, message, wParam, lParam);
}

}  // namespace afx::detail
