// DDX and DDV.
#include "afx/data_exchange.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "afx/app.h"
#include "afx/control_classes.h"

// Moves values between a dialog's controls and the variables behind them, in the direction
// m_bSaveAndValidate gives, and checks them. A DDX function finds its control through PrepareCtrl,
// which records it as the last one; when saving, the text and number versions also record how to
// put the old value back. A DDV function gets no control id, so it must come right after the DDX
// call for its value: Fail works on that recorded control and undo. After a failure
// ControlToExchange returns null, and the DDX steps that use it leave their values alone.
CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
    lastControl = ::GetDlgItem(AfxHwndOf(m_pDlgWnd), id);
    // Forgets the previous field's undo, so a failure in this field can't roll back one that was
    // already accepted.
    lastUndo = nullptr;
    return lastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    return PrepareCtrl(id);
}

namespace {

// The control an exchange step works on: none once an earlier step failed (the rest of the
// exchange does nothing) or when the dialog has no such control.
HWND ControlToExchange(CDataExchange* exchange, int id) {
    return exchange->Failed() ? nullptr : exchange->PrepareCtrl(id);
}

}  // namespace

void CDataExchange::Fail() {
    failed = true;
    // Empty when the refused text never reached the variable, as after a failed parse; then there
    // is nothing to restore.
    if (lastUndo) {
        lastUndo();
        lastUndo = nullptr;
    }
    // The focus moves only while saving. The selection from 0 to -1 covers the whole text, so
    // typing replaces the refused input.
    if (lastControl != nullptr && m_bSaveAndValidate) {
        ::SetFocus(lastControl);
        SendMessageA(lastControl, EM_SETSEL, 0, -1);
    }
}

namespace {

std::string TextOf(HWND control) {
    const int length = GetWindowTextLengthA(control);
    // One byte more than the length, since GetWindowTextA also writes a terminating zero; the
    // resize below takes it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A whole number with blanks around it; nothing else is accepted.
bool ParseNumber(const std::string& text, bool isSigned, long long* value) {
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t') {
        ++start;
    }
    // strtoll would accept the minus sign, so it is refused beforehand; that turns down "-0" as
    // well.
    if (!isSigned && *start == '-') {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    const long long parsed = std::strtoll(start, &end, 10);
    // end equals start when there were no digits, as with an empty field.
    if (end == start || errno != 0) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    // Whatever follows the number and its blanks refuses the whole text: "12 " passes, "12x" and
    // "1 2" don't.
    if (*end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

// Shared by the number versions of DDX_Text. The limits are checked on the long long before the
// value is narrowed to T: 300 for a BYTE is refused instead of being stored as 44.
template <class T>
void ExchangeNumber(CDataExchange* exchange, int id, T& value, bool isSigned, long long low,
                    long long high) {
    const HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    if (!exchange->m_bSaveAndValidate) {
        // to_string widens BYTE and short to int, so a BYTE of 65 appears as "65" and not as a
        // letter.
        SetWindowTextA(control, std::to_string(value).c_str());
        return;
    }
    long long parsed = 0;
    if (!ParseNumber(TextOf(control), isSigned, &parsed) || parsed < low || parsed > high) {
        // The message box comes before Fail, so that the focus is set on the control after the box
        // has closed.
        AfxMessageBox(isSigned ? kParseIntMessage : kParseUIntMessage, MB_ICONEXCLAMATION);
        exchange->Fail();
        return;
    }
    const T previous = value;
    value = static_cast<T>(parsed);
    // Keeps a reference to the variable and a copy of its old value. The variable must therefore
    // live as long as the undo may run, up to the next PrepareCtrl or the end of the exchange.
    exchange->RememberUndo([&value, previous] { value = previous; });
}

void RangeFailed(CDataExchange* exchange, const CString& message) {
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    exchange->Fail();
}

}  // namespace

// A text can't fail to parse, but the old value is still remembered, because a DDV_MaxChars that
// follows may refuse the new one.
void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    const HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        const CString previous = value;
        value = CString(TextOf(control));
        exchange->RememberUndo([&value, previous] { value = previous; });
    } else {
        SetWindowTextA(control, value);
    }
}

void DDX_Text(CDataExchange* exchange, int id, int& value) {
    ExchangeNumber(exchange, id, value, true, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* exchange, int id, UINT& value) {
    ExchangeNumber(exchange, id, value, false, 0, UINT32_MAX);
}
// Uses the 32-bit limits even on a platform where long is wider.
void DDX_Text(CDataExchange* exchange, int id, long& value) {
    ExchangeNumber(exchange, id, value, true, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* exchange, int id, BYTE& value) {
    ExchangeNumber(exchange, id, value, false, 0, 255);
}
void DDX_Text(CDataExchange* exchange, int id, short& value) {
    ExchangeNumber(exchange, id, value, true, INT16_MIN, INT16_MAX);
}

// The value is the button's check state as a number: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* exchange, int id, int& value) {
    const HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// id must name the first button of the group. The value is the zero-based position of the checked
// button, or -1 when none is checked; loading -1 clears them.
void DDX_Radio(CDataExchange* exchange, int id, int& value) {
    HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    // The group runs from the first button (WS_GROUP) to the next control that starts a group.
    if (exchange->m_bSaveAndValidate) {
        value = -1;
    }
    int index = 0;
    // The test comes after the step to the next control, because the first button has WS_GROUP
    // itself and would end the loop at once.
    do {
        if ((SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0) {
            if (exchange->m_bSaveAndValidate) {
                if (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    value = index;
                }
            } else {
                SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            // Only radio buttons are counted. With a label between the first and second button,
            // checking the second still gives 1.
            ++index;
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control != nullptr && (GetWindowLongA(control, GWL_STYLE) & WS_GROUP) == 0);
}

// An index of -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* exchange, int id, int& index) {
    const HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        index = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
    } else {
        SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// Loading first tries to select a list item that begins with the value, searching the whole list
// from its start. When there is none, the value is set as the window text instead.
void DDX_CBString(CDataExchange* exchange, int id, CString& value) {
    const HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        value = CString(TextOf(control));
    } else if (SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(static_cast<const char*>(value))) == CB_ERR) {
        SetWindowTextA(control, value);
    }
}

void DDX_LBIndex(CDataExchange* exchange, int id, int& index) {
    const HWND control = ControlToExchange(exchange, id);
    if (control == nullptr) {
        return;
    }
    if (exchange->m_bSaveAndValidate) {
        index = static_cast<int>(SendMessageA(control, LB_GETCURSEL, 0, 0));
    } else {
        SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// Attaches the window once: with a handle already present nothing happens, so repeated exchanges
// are harmless in either direction. It calls PrepareCtrl directly and so doesn't stop after an
// earlier failure.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    if (control.m_hWnd == nullptr) {
        const HWND window = exchange->PrepareCtrl(id);
        if (window != nullptr) {
            control.SubclassWindow(window);
        }
    }
}

// Both limits are allowed values. The check runs only while saving, and a refusal makes Fail put
// the variable back to what it was before the DDX call.
void DDV_MinMaxLong(CDataExchange* exchange, long value, long minimum, long maximum) {
    if (exchange->Failed() || !exchange->m_bSaveAndValidate) {
        return;
    }
    if (value < minimum || value > maximum) {
        CString message;
        message.Format(kIntRangeMessage, minimum, maximum);
        RangeFailed(exchange, message);
    }
}

void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum) {
    DDV_MinMaxLong(exchange, value, minimum, maximum);
}

void DDV_MinMaxDWord(CDataExchange* exchange, DWORD value, DWORD minimum, DWORD maximum) {
    if (exchange->Failed() || !exchange->m_bSaveAndValidate) {
        return;
    }
    if (value < minimum || value > maximum) {
        CString message;
        // The casts make the arguments match the %lu in the message, whatever type DWORD is.
        message.Format(kUIntRangeMessage, static_cast<unsigned long>(minimum),
                       static_cast<unsigned long>(maximum));
        RangeFailed(exchange, message);
    }
}

void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum) {
    DDV_MinMaxDWord(exchange, value, minimum, maximum);
}

// Widening a BYTE to DWORD keeps its value, so the shared check gives the same answer.
void DDV_MinMaxByte(CDataExchange* exchange, BYTE value, BYTE minimum, BYTE maximum) {
    DDV_MinMaxDWord(exchange, value, minimum, maximum);
}

// Unlike the range checks it also acts while loading, where it sets the limit on the last control;
// so there too it must follow the DDX_Text of that edit. When saving, a length equal to count is
// accepted.
void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count) {
    if (exchange->Failed()) {
        return;
    }
    if (!exchange->m_bSaveAndValidate) {
        // The edit then refuses longer input itself.
        SendMessageA(exchange->LastControl(), EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
        return;
    }
    if (value.GetLength() > count) {
        CString message;
        message.Format(kMaxCharsMessage, count);
        RangeFailed(exchange, message);
    }
}
