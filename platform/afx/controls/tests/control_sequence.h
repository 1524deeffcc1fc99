// A parent window with one control at a time, both watched by the message-sequence recorder:
// the control's messages as sent, the parent's marked Parent (the notifications). The tests see
// the controls only through messages and public calls.
#pragma once

#include <gtest/gtest.h>

#include "afx/controls/control_input.h"
#include "afx/controls/control_messages.h"
#include "win32/tests/message_sequence.h"
#include "win32/tests/window_test_helpers.h"

namespace afx::testing {

using win32::testing::ExpectedMessage;
using win32::testing::MessageSequence;
using win32::testing::SeenMessage;
using win32::testing::SequenceIs;
using enum win32::testing::SequenceFlag;

inline WPARAM W(HWND window) {
    return reinterpret_cast<WPARAM>(window);
}
inline LPARAM L(HWND window) {
    return reinterpret_cast<LPARAM>(window);
}

// A notification by WM_COMMAND (buttons, edits, combo boxes) or WM_NOTIFY (common controls).
constexpr ExpectedMessage Command(WORD code, unsigned more = 0) {
    return {WM_COMMAND, Sent | Parent | Code | more, 0, 0, code};
}
constexpr ExpectedMessage Notify(UINT code, unsigned more = 0) {
    return {WM_NOTIFY, Sent | Parent | Code | more, 0, 0, code};
}

inline std::string TextOf(HWND window) {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The controls' messages by name in failure texts.
inline void NameControlMessages() {
    auto& names = win32::testing::MessageNames();
    names.insert({
        {EM_SETSEL, "EM_SETSEL"},
        {EM_REPLACESEL, "EM_REPLACESEL"},
        {EM_LIMITTEXT, "EM_LIMITTEXT"},
        {EM_SETREADONLY, "EM_SETREADONLY"},
        {BM_CLICK, "BM_CLICK"},
        {BM_SETCHECK, "BM_SETCHECK"},
        {CB_ADDSTRING, "CB_ADDSTRING"},
        {CB_SETCURSEL, "CB_SETCURSEL"},
        {CB_SHOWDROPDOWN, "CB_SHOWDROPDOWN"},
        {LVM_INSERTITEMA, "LVM_INSERTITEMA"},
        {LVM_SETITEMSTATE, "LVM_SETITEMSTATE"},
        {LVM_DELETEITEM, "LVM_DELETEITEM"},
        {LVM_DELETEALLITEMS, "LVM_DELETEALLITEMS"},
        {UDM_SETPOS, "UDM_SETPOS"},
        {AFXM_INPUT_CLICK, "AFXM_INPUT_CLICK"},
        {AFXM_INPUT_SELECT, "AFXM_INPUT_SELECT"},
    });
}

class ControlSequence : public ::testing::Test {
  protected:
    static constexpr int kId = 100;

    void SetUp() override {
        InitCommonControls();
        NameControlMessages();
        parent = win32::testing::CreateTestWindow(
            [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
                if (message == WM_NOTIFY) {
                    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                    if (header->code == refusedNotification) {
                        return TRUE;
                    }
                }
                return std::nullopt;
            },
            win32::testing::WindowOptions{"Parent", WS_POPUP | WS_VISIBLE});
        // The parent is shown, so its controls take input, and holds the focus, so a control
        // taking it shows only the focus moving.
        SetFocus(parent);
        sequence.Watch(parent, Parent);
    }

    void TearDown() override { DestroyWindow(parent); }

    // A visible child control; what its creation sent is dropped.
    HWND Create(const char* className, DWORD style, const char* text = "", int id = kId) {
        const HWND control = CreateWindowExA(
            0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(control, nullptr) << className;
        sequence.Watch(control);
        sequence.Take();
        return control;
    }

    MessageSequence sequence;
    HWND parent = nullptr;
    // A WM_NOTIFY code the parent answers TRUE to (refusing a change).
    UINT refusedNotification = 0;
};

}  // namespace afx::testing
