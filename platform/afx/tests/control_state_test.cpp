// Each control kind's state record, read through the small interface the renderers and the
// automation use: the right kind per class, what a message leaves in it, its end with the window,
// and a notification handler reading the control that notifies it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/control_base.h"
#include "afx/controls/control_state.h"
#include "win32/resource_menu.h"

namespace {

using afx::ControlState;
using afx::ReadControlState;

// Creates controls under a visible parent window, sends them ordinary control messages and
// compares the records read back through ReadControlState. The fixture gives each test a new
// parent, whose window procedure copies the notifying control's state into a Seen record while the
// notification is still being handled. Typed reads answer for one kind of control, untyped reads
// return a variant that Holds unpacks. Windows and calls stay on the test's own thread, so a sent
// message has taken effect by the time the next line reads the record.
constexpr const char* kParentClass = "ControlStateTestParent";

// What the parent saw of the notifying control while its notification was being handled.
struct Seen {
    std::vector<int> checks;      // ButtonState::check at BN_CLICKED
    std::vector<int> selections;  // TabState::selection at TCN_SELCHANGING, TCN_SELCHANGE
};
// Null except between SetUp and TearDown, so the parent's messages during its own creation and
// destruction record nothing.
Seen* seen = nullptr;

LRESULT ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (seen != nullptr && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // WM_COMMAND carries the control's handle in lParam. A record that can't be read is stored
        // as -1, which no check state uses, so the comparison in the test fails visibly.
        const auto button = ReadControlState<afx::ButtonState>(reinterpret_cast<HWND>(lParam));
        seen->checks.push_back(button ? button->check : -1);
    }
    if (seen != nullptr && message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == TCN_SELCHANGING || header->code == TCN_SELCHANGE) {
            const auto tab = ReadControlState<afx::TabState>(header->hwndFrom);
            // -2 marks an unreadable record; -1 would look like a tab control that has no
            // selection.
            seen->selections.push_back(tab ? tab->selection : -2);
        }
    }
    // Notifications go on to the default handling as well. Its zero answer to TCN_SELCHANGING is
    // what lets the tab change go ahead; a nonzero answer would hold the old tab.
    return DefWindowProcA(window, message, wParam, lParam);
}

class ControlStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        afx::RegisterControlClasses();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &ParentProcedure;
        windowClass.lpszClassName = kParentClass;
        // SetUp runs for each test, so the same name is registered repeatedly. The result is not
        // checked here; the window creation that follows shows whether the class is usable.
        RegisterClassA(&windowClass);
        parent = CreateWindowExA(0, kParentClass, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        // Set last, after the assertion, so a failed creation leaves no recorder behind.
        seen = &record;
    }
    void TearDown() override {
        // Cleared before the window goes, because destroying it still runs ParentProcedure.
        seen = nullptr;
        DestroyWindow(parent);
    }

    // Makes a visible 100 by 20 child of the fixture's parent. TearDown needs no list of controls,
    // since destroying the parent destroys its children.
    HWND Make(const char* className, DWORD style, void* param = nullptr) {
        // For a child window the menu argument carries the control id. The counter is raised
        // first, so a test's first control gets 101, the second 102, and ids never repeat within a
        // test.
        const HWND control = CreateWindowExA(
            0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(++lastId)), nullptr, param);
        EXPECT_NE(control, nullptr) << className;
        return control;
    }

    HWND parent = nullptr;
    int lastId = 100;
    Seen record;
};

// The caller names State explicitly, as it can't be deduced from a lambda.
template <class State>
bool Holds(const std::optional<ControlState>& state, const std::function<bool(const State&)>& is) {
    // The order of the checks matters: an empty optional must not be dereferenced, and std::get
    // throws when the variant holds another kind.
    return state.has_value() && std::holds_alternative<State>(*state) &&
           is(std::get<State>(*state));
}

// Every class keeps a record of its own kind, and a program's message lands in it.
TEST_F(ControlStateTest, EachClassKeepsItsKindOfRecordAndMessagesLandInIt) {
    // One row of the table: change sends the messages, shows judges the record read afterwards.
    struct Case {
        const char* className;
        DWORD style;
        std::function<void(HWND)> change;
        std::function<bool(const std::optional<ControlState>&)> shows;
    };
    // Writable arrays, because the text fields of the Win32 structures take non-const pointers.
    // The lambdas capture them by reference, so they have to outlive the loop over the cases.
    char tabText[] = "General";
    char columnText[] = "SSID";
    char tipText[] = "Signal";
    // Right edges of the two panes; -1 stretches the last one to the bar's end.
    int rights[] = {100, -1};
    const std::vector<Case> cases = {
        {WC_BUTTONA, BS_AUTOCHECKBOX, [](HWND w) { SendMessageA(w, BM_SETCHECK, BST_CHECKED, 0); },
         [](const auto& s) {
             return Holds<afx::ButtonState>(s,
                                            [](const auto& b) { return b.check == BST_CHECKED; });
         }},
        {WC_STATICA, SS_BITMAP, [](HWND w) { SendMessageA(w, STM_SETIMAGE, IMAGE_BITMAP, 0x1234); },
         [](const auto& s) {
             // The handle is a made-up number that is only stored and compared, never used as a
             // bitmap.
             return Holds<afx::StaticState>(
                 s, [](const auto& t) { return t.image == reinterpret_cast<HANDLE>(0x1234); });
         }},
        {WC_EDITA, ES_PASSWORD, [](HWND w) { SendMessageA(w, EM_LIMITTEXT, 5, 0); },
         [](const auto& s) {
             // Two sources in one check: the limit comes from the message, the asterisk from the
             // ES_PASSWORD style at creation.
             return Holds<afx::EditState>(
                 s, [](const auto& e) { return e.limit == 5 && e.passwordChar == '*'; });
         }},
        {WC_LISTBOXA, 0,
         [](HWND w) {
             SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("home"));
             SendMessageA(w, LB_SETCURSEL, 0, 0);
         },
         [](const auto& s) {
             return Holds<afx::ListBoxState>(s, [](const auto& l) {
                 return l.strings.size() == 1 && l.strings[0].text == "home" && l.selection == 0;
             });
         }},
        {WC_COMBOBOXA, CBS_DROPDOWN,
         [](HWND w) {
             SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("office"));
             SendMessageA(w, CB_LIMITTEXT, 4, 0);
         },
         [](const auto& s) {
             // The limit of 4 applies to typed text, so the six letters of the added string stay
             // whole.
             return Holds<afx::ComboBoxState>(s, [](const auto& c) {
                 return c.strings.size() == 1 && c.strings[0].text == "office" && c.limit == 4;
             });
         }},
        {WC_LISTVIEWA, LVS_REPORT,
         [&](HWND w) {
             LVCOLUMNA column{};
             column.mask = LVCF_TEXT | LVCF_WIDTH;
             column.cx = 80;
             column.pszText = columnText;
             SendMessageA(w, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
             // A zero mask in wParam means the whole extended style is replaced by lParam.
             SendMessageA(w, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
         },
         [](const auto& s) {
             return Holds<afx::ListViewState>(s, [](const auto& l) {
                 return l.columns.size() == 1 && l.columns[0].text == "SSID" &&
                        l.columns[0].width == 80 && l.extendedStyle == LVS_EX_FULLROWSELECT;
             });
         }},
        {WC_TABCONTROLA, 0,
         [&](HWND w) {
             TCITEMA item{};
             item.mask = TCIF_TEXT | TCIF_PARAM;
             item.pszText = tabText;
             item.lParam = 42;
             SendMessageA(w, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
         },
         [](const auto& s) {
             // No message selects a tab here: the first one inserted becomes the selection by
             // itself.
             return Holds<afx::TabState>(s, [](const auto& t) {
                 return t.tabs.size() == 1 && t.tabs[0].text == "General" && t.tabs[0].data == 42 &&
                        t.selection == 0;
             });
         }},
        {PROGRESS_CLASSA, 0,
         [](HWND w) {
             SendMessageA(w, PBM_SETRANGE32, 0, 50);
             SendMessageA(w, PBM_SETPOS, 70, 0);
         },
         [](const auto& s) {
             // Position 70 lies above the range 0 to 50 and is held at 50.
             return Holds<afx::ProgressState>(
                 s, [](const auto& p) { return p.low == 0 && p.high == 50 && p.position == 50; });
         }},
        {UPDOWN_CLASSA, 0, [](HWND w) { SendMessageA(w, UDM_SETPOS32, 0, 7); },
         [](const auto& s) {
             // The range is never set, so it keeps the up-down control's default, which runs
             // backwards from 100 to 0. Position 7 lies within it and is kept as given.
             return Holds<afx::UpDownState>(
                 s, [](const auto& u) { return u.low == 100 && u.high == 0 && u.position == 7; });
         }},
        {TOOLTIPS_CLASSA, 0,
         [&](HWND w) {
             // The owning window and the id together identify a tool.
             TOOLINFOA tool{};
             tool.hwnd = parent;
             tool.uId = 3;
             tool.lpszText = tipText;
             SendMessageA(w, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
         },
         [](const auto& s) {
             return Holds<afx::ToolTipState>(s, [](const auto& t) {
                 return t.tools.size() == 1 && t.tools[0].id == 3 && t.tools[0].text == "Signal";
             });
         }},
        {STATUSCLASSNAMEA, 0,
         [&](HWND w) {
             // wParam is the number of entries in the array, so it must match the length of
             // rights.
             SendMessageA(w, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
             SendMessageA(w, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Ready"));
         },
         [](const auto& s) {
             return Holds<afx::StatusBarState>(s, [](const auto& b) {
                 // Only pane 1 is given text; pane 0 exists from SB_SETPARTS on and reads as
                 // empty.
                 return b.panes == std::vector<std::string>{"", "Ready"} &&
                        b.rights == std::vector<int>{100, -1};
             });
         }},
        {kDialogClassName, DS_CONTROL, [](HWND w) { SendMessageA(w, DM_SETDEFID, 5, 0); },
         [](const auto& s) {
             return Holds<afx::DialogState>(s, [](const auto& d) { return d.defaultId == 5; });
         }},
    };
    for (const Case& each : cases) {
        // Names the control class in a failure message, since the cases share one expectation.
        SCOPED_TRACE(each.className);
        const HWND control = Make(each.className, each.style);
        each.change(control);
        EXPECT_TRUE(each.shows(ReadControlState(control)));
    }
}

// A combo box's record extends a list box's, yet each class answers only for its own kind.
TEST_F(ControlStateTest, AReadOfAnotherKindIsEmpty) {
    const HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST);
    EXPECT_TRUE(ReadControlState<afx::ComboBoxState>(combo).has_value());
    // The typed read goes by the exact kind, not by inheritance; code that handles both lists has
    // to ask for each.
    EXPECT_FALSE(ReadControlState<afx::ListBoxState>(combo).has_value());
    EXPECT_FALSE(ReadControlState<afx::ButtonState>(combo).has_value());
    EXPECT_FALSE(ReadControlState(parent).has_value());  // a plain window keeps none
}

// The old handle is used on purpose after the window is destroyed: both forms of the read must
// come back empty instead of returning the last state.
TEST_F(ControlStateTest, TheRecordGoesWithItsWindow) {
    const HWND button = Make(WC_BUTTONA, BS_PUSHBUTTON);
    ASSERT_TRUE(ReadControlState(button).has_value());
    DestroyWindow(button);
    EXPECT_FALSE(ReadControlState(button).has_value());
    EXPECT_FALSE(ReadControlState<afx::ButtonState>(button).has_value());
}

TEST_F(ControlStateTest, APopupMenuKeepsTheMenuItWasMadeFor) {
    const HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 9, "Refresh");
    // The menu travels as the creation parameter, not in the menu argument, which stays null.
    const HWND popup = CreateWindowExA(0, kPopupMenuClassName, "", WS_POPUP, 0, 0, 150, 40, parent,
                                       nullptr, nullptr, menu);
    ASSERT_NE(popup, nullptr);
    const auto state = ReadControlState<afx::PopupMenuState>(popup);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->menu, menu);
    EXPECT_FALSE(state->ended);
    EXPECT_EQ(afx::DescribeWindow(popup).items,
              (std::vector<std::vector<std::string>>{{"Refresh"}}));
    // The window goes before the menu that its record refers to.
    DestroyWindow(popup);
    DestroyMenu(menu);
}

// The records' mutex is not held while a control notifies: the handler reads the control it is
// told about and sees the state the notification describes.
TEST_F(ControlStateTest, ANotificationHandlerReadsTheNotifyingControl) {
    const HWND check = Make(WC_BUTTONA, BS_AUTOCHECKBOX);
    ASSERT_TRUE(afx::ClickControl(check));
    // The automatic check box flips before it notifies, so the handler already reads the checked
    // state.
    EXPECT_EQ(record.checks, std::vector<int>{BST_CHECKED});

    const HWND tabs = Make(WC_TABCONTROLA, 0);
    char first[] = "One";
    char second[] = "Two";
    for (char* text : {first, second}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        // Position 9 is past the end on both passes. The first tab still ends up selected, which
        // is where the 0 recorded at TCN_SELCHANGING comes from.
        SendMessageA(tabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
    }
    ASSERT_TRUE(afx::SelectItem(tabs, 1));
    EXPECT_EQ(record.selections, (std::vector<int>{0, 1}));  // before and after the change
}

TEST_F(ControlStateTest, AnImageListIsReadByItsHandle) {
    const HIMAGELIST list = ImageList_Create(16, 15, 0, 4, 0);
    const auto state = afx::ReadImageList(list);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->width, 16);
    EXPECT_EQ(state->height, 15);
    // The 4 passed at creation is initial room for images, not a number of images, so the list
    // starts with none.
    EXPECT_EQ(state->count, 0);
    ImageList_Destroy(list);
    EXPECT_FALSE(afx::ReadImageList(list).has_value());
}

}  // namespace
