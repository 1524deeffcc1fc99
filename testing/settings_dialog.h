// A small dialog with one control of each kind the text view draws, made from a table as the
// programs make theirs. The text view's tests and the automation fuzzer both drive it.
#pragma once

#include "afx/controls/control_messages.h"
#include "win32/resource.h"
#include "win32/window_styles.h"

namespace suite_testing {

namespace settings {
enum : int {
    kEdit = 11,
    kCheck = 12,
    kRadioA = 13,
    kRadioB = 14,
    kCombo = 15,
    kHidden = 16,  // an edit without WS_VISIBLE: never drawn
    kOff = 17,     // a disabled button
    kButton = 18,
    kList = 19,
    kListBox = 20,
};
}  // namespace settings

// "Settings": an edit, a check box, two radio buttons, a drop list, a hidden edit, a disabled
// and an enabled button, a report list and a list box, in that tab order.
inline win32::DialogResource SettingsDialog() {
    using namespace settings;
    constexpr DWORD kStop = WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kFirstRadio = kStop | WS_GROUP | BS_AUTORADIOBUTTON;
    return win32::DialogResource{
        .caption = "Settings",
        .style = WS_POPUP | WS_CAPTION | WS_VISIBLE,
        .cx = 200,
        .cy = 120,
        .items = {
            {kEdit, "EDIT", "abc", kStop, 0, 5, 5, 60, 12, {}},
            {kCheck, "BUTTON", "&Log", kStop | BS_AUTOCHECKBOX, 0, 5, 20, 60, 10, {}},
            {kRadioA, "BUTTON", "Fast", kFirstRadio, 0, 5, 32, 60, 10, {}},
            {kRadioB, "BUTTON", "Slow", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 44, 60, 10, {}},
            {kCombo, "COMBOBOX", "", kStop | CBS_DROPDOWNLIST, 0, 5, 56, 60, 40, {"one", "two"}},
            {kHidden, "EDIT", "secret place", WS_TABSTOP, 0, 5, 70, 60, 12, {}},
            {kOff, "BUTTON", "Off", kStop | WS_DISABLED, 0, 70, 5, 40, 14, {}},
            {kButton, "BUTTON", "&Apply", kStop, 0, 70, 25, 40, 14, {}},
            {kList, "SysListView32", "", kStop | LVS_REPORT, 0, 70, 45, 100, 50, {}},
            {kListBox, "LISTBOX", "", kStop, 0, 70, 95, 100, 30, {"a", "b", "c"}},
        }};
}

}  // namespace suite_testing
