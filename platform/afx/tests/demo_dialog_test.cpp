// A demonstration dialog with every control kind, built from a resource table, run on a
// user-interface thread of the manual clock and driven through the automation entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "afx/controls/control_input.h"
#include "afxwin.h"
#include "win32/clock.h"
#include "win32/handles.h"
#include "win32/tests/thread_helpers.h"

namespace {

// Runs one modal dialog through its life: built from an in-memory resource table, filled in
// OnInitDialog, driven by automation calls and closed by OK, Cancel or Escape. DoModal blocks, so
// the dialog lives on a thread of its own while the test thread acts as the person. Message
// handlers append short strings to the fixture's Seen record, and the tests compare these with the
// expected order. The manual clock connects the threads: the test runs it to idle before it relies
// on work it has only posted, and time moves only when the test advances it.
constexpr UINT kDemoDialog = 200;
constexpr UINT kAskDialog = 201;
enum : int {
    kEdit = 1001,
    kCheck = 1002,
    kRadioA = 1003,
    kRadioB = 1004,
    kCombo = 1005,
    kList = 1006,
    kTab = 1007,
    kProgress = 1008,
    kSpin = 1009,
    kNumber = 1010,
    kAsk = 1011,
    // The two ids bound a command range of 1020 to 1022; buttons exist only for the ends, and one
    // handler serves both.
    kRangeFirst = 1020,
    kRangeLast = 1022,
};
constexpr UINT kUserMessage = WM_APP + 5;

std::shared_ptr<win32::ResourceBundle> DemoBundle() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "Demo.exe";
    bundle->strings = {{7, "  Exact text, spaces kept  "}};
    win32::DialogResource demo;
    demo.id = kDemoDialog;
    demo.caption = "Demo";
    demo.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    demo.cx = 300;
    demo.cy = 200;
    // The order of the rows carries meaning. The first tab stop gets the focus, and a radio group
    // runs from one WS_GROUP to the next, so A and B form a group that ends at the combo box. The
    // braces at the end of a row hold a control's initial strings.
    demo.items = {
        {kEdit, "EDIT", "", WS_TABSTOP | WS_VISIBLE | ES_AUTOHSCROLL, 0, 5, 5, 60, 12, {}},
        {kNumber, "EDIT", "", WS_TABSTOP | WS_VISIBLE, 0, 5, 20, 60, 12, {}},
        {kCheck,
         "BUTTON",
         "Check",
         WS_TABSTOP | WS_VISIBLE | BS_AUTOCHECKBOX,
         0,
         5,
         35,
         60,
         10,
         {}},
        {kRadioA,
         "BUTTON",
         "A",
         WS_GROUP | WS_TABSTOP | WS_VISIBLE | BS_AUTORADIOBUTTON,
         0,
         5,
         50,
         30,
         10,
         {}},
        {kRadioB, "BUTTON", "B", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 40, 50, 30, 10, {}},
        {kCombo,
         "COMBOBOX",
         "",
         WS_GROUP | WS_TABSTOP | WS_VISIBLE | CBS_DROPDOWNLIST,
         0,
         5,
         65,
         60,
         50,
         {"CAM (Continuous Access Mode)", "Max PSP (Max Power Saving Mode)"}},
        {kList,
         "SysListView32",
         "",
         WS_TABSTOP | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
         0,
         80,
         5,
         100,
         60,
         {}},
        {kTab, "SysTabControl32", "", WS_TABSTOP | WS_VISIBLE, 0, 80, 70, 100, 40, {}},
        {kProgress, "msctls_progress32", "", WS_VISIBLE, 0, 5, 120, 60, 8, {}},
        {kSpin,
         "msctls_updown32",
         "",
         WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY,
         0,
         65,
         20,
         10,
         12,
         {}},
        {kAsk, "BUTTON", "Ask", WS_TABSTOP | WS_VISIBLE, 0, 5, 140, 40, 14, {}},
        {kRangeFirst, "BUTTON", "R1", WS_VISIBLE, 0, 50, 140, 20, 14, {}},
        {kRangeLast, "BUTTON", "R3", WS_VISIBLE, 0, 75, 140, 20, 14, {}},
        {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 200, 170, 40, 14, {}},
        {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP | WS_VISIBLE, 0, 250, 170, 40, 14, {}},
    };
    win32::DialogResource ask;
    ask.id = kAskDialog;
    ask.caption = "Ask";
    ask.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    ask.cx = 100;
    ask.cy = 50;
    ask.items = {
        {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 5, 30, 40, 14, {}},
        {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP | WS_VISIBLE, 0, 50, 30, 40, 14, {}}};
    bundle->dialogs = {demo, ask};
    return bundle;
}

UINT RegisteredPing() {
    // Registering the same name again gives the same number, so one static value serves all tests.
    static const UINT number = RegisterWindowMessageA("DemoPing");
    return number;
}
// The number is known only at run time, so the message map names this variable. SetUp fills it
// before the dialog's thread starts.
UINT demoPing = 0;

// What the handlers saw, read by the test thread after the UI thread went idle.
struct Seen {
    std::vector<std::string> events;
    int askResult = 0;
    int boxAnswer = 0;
};

class CDemoDialog : public CDialog {
  public:
    explicit CDemoDialog(Seen& seen) : CDialog(kDemoDialog), seen(seen) {}
    // The starting values of these members are what the controls show first: the number field
    // opens with 5.
    int number = 5;
    int checked = 0;
    int radio = 0;
    int comboIndex = 0;
    CString text = "start";
    CListCtrl list;
    CComboBox combo;
    CTabCtrl tabs;

  protected:
    // Runs in both directions: it loads the controls from the members when the dialog opens, and
    // reads and checks them on OK. The control wrappers come first, so they are attached before
    // the values move. Each DDV line must directly follow the DDX line of its control, because a
    // failed check puts the focus back on the control exchanged last.
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Control(exchange, kList, list);
        DDX_Control(exchange, kCombo, combo);
        DDX_Control(exchange, kTab, tabs);
        DDX_Text(exchange, kEdit, text);
        DDV_MaxChars(exchange, text, 8);
        DDX_Text(exchange, kNumber, number);
        DDV_MinMaxInt(exchange, number, 0, 10);
        DDX_Check(exchange, kCheck, checked);
        DDX_Radio(exchange, kRadioA, radio);
        DDX_CBIndex(exchange, kCombo, comboIndex);
    }
    BOOL OnInitDialog() override {
        // Must come first: the base class runs the data exchange that attaches list, combo and
        // tabs, and the calls below need their windows.
        CDialog::OnInitDialog();
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
        list.InsertColumn(1, "Value", LVCFMT_LEFT, 40);
        for (int row = 0; row < 3; ++row) {
            // Gives row0, row1 and row2; adding to '0' works for single digits only.
            const CString name = CString("row") + static_cast<char>('0' + row);
            list.InsertItem(row, name);
            list.SetItemText(row, 1, "v");
            // The data differs from the row number, so a click on row 2 must report 102 and can't
            // pass by echoing the index.
            list.SetItemData(row, 100 + row);
        }
        // The two strings came from the resource table in this order; only their data is added
        // here.
        combo.SetItemData(0, 40);
        combo.SetItemData(1, 41);
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "Status", 0, 10);
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Config", 0, 11);
        SendDlgItemMessage(kProgress, PBM_SETPOS, 40);
        SendDlgItemMessage(kSpin, UDM_SETRANGE32, 0, 10);
        // Timer 7 starts while the dialog opens and repeats each 500 ms of manual time.
        SetTimer(7, 500, nullptr);
        // TRUE leaves the focus to the dialog, which puts it on the first tab stop.
        return TRUE;
    }
    afx_msg void OnCheck() {
        seen.events.push_back("check " + std::to_string(IsDlgButtonChecked(kCheck)));
    }
    afx_msg void OnComboChange() {
        seen.events.push_back("combo " + std::to_string(combo.GetCurSel()) + " data " +
                              std::to_string(combo.GetItemData(combo.GetCurSel())));
    }
    afx_msg void OnListChanged(NMHDR* header, LRESULT*) {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // The list reports other changes through this notification too, such as a row losing its
        // selection. Only rows that end up selected are recorded, so filling the list leaves no
        // events.
        if ((change->uNewState & LVIS_SELECTED) != 0) {
            seen.events.push_back("selected " + std::to_string(change->iItem));
        }
    }
    afx_msg void OnListClick(NMHDR* header, LRESULT*) {
        const auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        seen.events.push_back("click " + std::to_string(click->iItem) + " data " +
                              std::to_string(list.GetItemData(click->iItem)));
    }
    afx_msg void OnTabChange(NMHDR*, LRESULT*) {
        TCITEMA item{};
        // Only the parameter is asked for, so no text buffer is needed.
        item.mask = TCIF_PARAM;
        tabs.GetItem(tabs.GetCurSel(), &item);
        seen.events.push_back("tab data " + std::to_string(item.lParam));
    }
    afx_msg void OnRange(UINT id) { seen.events.push_back("range " + std::to_string(id)); }
    afx_msg LRESULT OnUser(WPARAM wParam, LPARAM) {
        seen.events.push_back("user " + std::to_string(wParam));
        // The value returned here is what the sender's SendMessageA gets back.
        return 11;
    }
    afx_msg LRESULT OnPing(WPARAM, LPARAM) {
        seen.events.push_back("ping");
        return 22;
    }
    afx_msg void OnTimer(UINT_PTR id) { seen.events.push_back("timer " + std::to_string(id)); }
    afx_msg void OnAsk() {
        CDialog ask(kAskDialog, this);
        // Two modal loops in a row: the message box opens only once the Ask dialog is closed, and
        // this handler returns only when both are answered.
        seen.askResult = static_cast<int>(ask.DoModal());
        seen.boxAnswer = AfxMessageBox("Really?", MB_YESNO | MB_ICONQUESTION);
    }
    DECLARE_MESSAGE_MAP()

  private:
    // Refers to the fixture's record, which must outlive the dialog; TearDown joins the thread
    // before the fixture goes.
    Seen& seen;
};

BEGIN_MESSAGE_MAP(CDemoDialog, CDialog)
ON_BN_CLICKED(kCheck, OnCheck)
ON_CBN_SELCHANGE(kCombo, OnComboChange)
ON_NOTIFY(LVN_ITEMCHANGED, kList, OnListChanged)
ON_NOTIFY(NM_CLICK, kList, OnListClick)
ON_NOTIFY(TCN_SELCHANGE, kTab, OnTabChange)
ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
ON_MESSAGE(kUserMessage, OnUser)
ON_REGISTERED_MESSAGE(demoPing, OnPing)
ON_WM_TIMER()
ON_BN_CLICKED(kAsk, OnAsk)
END_MESSAGE_MAP()

// Runs the demo dialog modally on a user-interface thread of the manual clock.
class DemoDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The message number, the bundle and the resource handle have to be in place before the
        // thread starts, since the dialog uses them at once.
        demoPing = RegisteredPing();
        module = win32::RegisterResourceBundle(DemoBundle());
        AfxSetResourceHandle(module);
        thread = win32::testing::StartThread([this] {
            CDemoDialog dialog(seen);
            // Valid only while DoModal runs. The dialog is a local of this thread, so the values
            // tests need later are copied out and the pointer is cleared before it goes.
            dialogObject = &dialog;
            result = static_cast<int>(dialog.DoModal());
            finalNumber = dialog.number;
            finalText = dialog.text.str();
            dialogObject = nullptr;
        });
        // Once the thread is idle the dialog is open and waiting for input, so it can be found by
        // its caption.
        ASSERT_TRUE(clock->RunUntilIdle());
        window = FindWindowA(nullptr, "Demo");
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // A test that leaves the dialog open gets it cancelled here; otherwise the join would wait
        // for a DoModal that never ends.
        if (IsWindow(window)) {
            afx::ClickControl(afx::FindControl(window, IDCANCEL));
        }
        clock->RunUntilIdle();
        win32::testing::Join(thread);
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
    }
    HWND Control(int id) { return afx::FindControl(window, id); }

    win32::ManualClockScope clock;
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    HWND window = nullptr;
    Seen seen;
    // Atomic because the dialog's thread writes it and the test thread reads it.
    std::atomic<CDemoDialog*> dialogObject{nullptr};
    int result = 0;
    int finalNumber = 0;
    std::string finalText;
};

TEST_F(DemoDialogTest, ControlsFromTheTableShowTheirModels) {
    const afx::ControlSnapshot tree = afx::DescribeWindow(window);
    EXPECT_EQ(tree.text, "Demo");
    // One child for each row of the demo table.
    ASSERT_EQ(tree.children.size(), 15u);
    const afx::ControlSnapshot combo = afx::DescribeWindow(Control(kCombo));
    EXPECT_EQ(combo.items,
              (std::vector<std::vector<std::string>>{{"CAM (Continuous Access Mode)"},
                                                     {"Max PSP (Max Power Saving Mode)"}}));
    // Index 0 comes from comboIndex through the data exchange, not from the resource table.
    EXPECT_EQ(combo.selection, std::vector<int>{0});
    EXPECT_EQ(combo.text, "CAM (Continuous Access Mode)");
    const afx::ControlSnapshot list = afx::DescribeWindow(Control(kList));
    EXPECT_EQ(list.columns, (std::vector<std::string>{"Name", "Value"}));
    EXPECT_EQ(list.items[2], (std::vector<std::string>{"row2", "v"}));
    EXPECT_EQ(afx::DescribeWindow(Control(kNumber)).text, "5");
    EXPECT_EQ(afx::DescribeWindow(Control(kProgress)).position, 40);
    EXPECT_EQ(afx::DescribeWindow(Control(kTab)).selection, std::vector<int>{0});
    EXPECT_TRUE(afx::DescribeWindow(Control(kEdit)).focused);  // the first tab stop
}

TEST_F(DemoDialogTest, ValidationRefusesAnOutOfRangeNumberAndKeepsTheOldValue) {
    std::vector<std::string> boxes;
    // The hook answers the box in place of a person, so the refused OK does not leave the dialog
    // waiting.
    afx::MessageBoxHookScope hook([&](const afx::MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    ASSERT_TRUE(afx::SetControlText(Control(kNumber), "42"));
    ASSERT_TRUE(afx::ClickControl(Control(IDOK)));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter an integer between 0 and 10."});
    EXPECT_TRUE(IsWindow(window));  // the dialog stays open
    // 42 is above the maximum of 10. The member must still hold its old 5, although the exchange
    // line for the number stands before its range check.
    EXPECT_EQ(dialogObject.load()->number, 5);
    EXPECT_TRUE(afx::DescribeWindow(Control(kNumber)).focused);

    ASSERT_TRUE(afx::SetControlText(Control(kNumber), "7"));
    ASSERT_TRUE(afx::ClickControl(Control(IDOK)));
    ASSERT_TRUE(clock->RunUntilIdle());
    win32::testing::Join(thread);
    // Already joined here, so TearDown must not be given the handle a second time.
    thread = nullptr;
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(finalNumber, 7);
}

TEST_F(DemoDialogTest, PersonsInputSendsTheNotificationsOfARealControl) {
    EXPECT_TRUE(afx::CheckControl(Control(kCheck), true));
    EXPECT_TRUE(afx::SelectItem(Control(kCombo), 1));
    EXPECT_TRUE(afx::ClickControl(Control(kList), 2));
    EXPECT_TRUE(afx::SelectItem(Control(kTab), 1));
    EXPECT_TRUE(afx::ClickControl(Control(kRangeLast)));
    // The combo box has two entries, so index 5 is refused and must add no event.
    EXPECT_FALSE(afx::SelectItem(Control(kCombo), 5));
    // Compared without running the clock: the calls must have delivered their notifications by the
    // time they return. Selecting row 2 is reported before the click on it.
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"check 1", "combo 1 data 41", "selected 2",
                                        "click 2 data 102", "tab data 11", "range 1022"}));
    const afx::ControlSnapshot list = afx::DescribeWindow(Control(kList));
    EXPECT_EQ(list.selection, std::vector<int>{2});
    EXPECT_EQ(list.focusItem, 2);
    EXPECT_EQ(SendMessageA(Control(kList), LVM_GETHOTITEM, 0, 0), 2);

    // A radio button is checked by choosing it; its partner is cleared.
    EXPECT_TRUE(afx::CheckControl(Control(kRadioB), true));
    EXPECT_EQ(afx::DescribeWindow(Control(kRadioA)).checked, BST_UNCHECKED);
    // Clicking a checked radio button can't clear it, so a request to uncheck is refused.
    EXPECT_FALSE(afx::CheckControl(Control(kRadioB), false));
}

TEST_F(DemoDialogTest, DisabledControlsRefuseInput) {
    EnableWindow(Control(kCheck), FALSE);
    EXPECT_FALSE(afx::CheckControl(Control(kCheck), true));
    // A refused input must not reach the handler either.
    EXPECT_TRUE(seen.events.empty());
}

TEST_F(DemoDialogTest, UserAndRegisteredMessagesReachTheirHandlers) {
    // The send crosses threads and waits, so the answer is in hand and the event already stored.
    EXPECT_EQ(SendMessageA(window, kUserMessage, 3, 0), 11);
    EXPECT_EQ(SendMessageA(window, demoPing, 0, 0), 22);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"user 3", "ping"}));
}

TEST_F(DemoDialogTest, TimersFireOnTheManualClock) {
    // One millisecond short of the first period. The next 1001 bring the total to 1500, so the
    // timer fires at 500, 1000 and 1500; the three ticks must arrive separately, not merged into
    // one.
    clock->Advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(seen.events.empty());
    clock->Advance(std::chrono::milliseconds(1001));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"timer 7", "timer 7", "timer 7"}));
}

TEST_F(DemoDialogTest, AModalDialogAndAMessageBoxOpenedByAHandlerAreAnsweredByTheAutomation) {
    // Posted, not sent: the handler stays in its modal loops until both windows are answered, and
    // a sent click would block the very thread that has to answer them.
    PostMessageA(Control(kAsk), afx::AFXM_INPUT_CLICK, 0, 0);
    ASSERT_TRUE(clock->RunUntilIdle());
    const HWND ask = FindWindowA(nullptr, "Ask");
    ASSERT_NE(ask, nullptr);
    EXPECT_FALSE(IsWindowEnabled(window));  // the owner waits
    EXPECT_TRUE(afx::ClickControl(afx::FindControl(ask, IDOK)));
    ASSERT_TRUE(clock->RunUntilIdle());

    const std::vector<HWND> boxes = afx::OpenMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    afx::MessageBoxView view;
    ASSERT_TRUE(afx::ReadMessageBox(boxes[0], &view));
    EXPECT_EQ(view.text, "Really?");
    EXPECT_EQ(view.buttons, (std::vector<int>{IDYES, IDNO}));
    // The box offers only Yes and No, so Cancel is refused and the box stays open for the next
    // answer.
    EXPECT_FALSE(afx::AnswerMessageBox(boxes[0], IDCANCEL));
    EXPECT_TRUE(afx::AnswerMessageBox(boxes[0], IDNO));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(seen.askResult, IDOK);
    EXPECT_EQ(seen.boxAnswer, IDNO);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_TRUE(afx::OpenMessageBoxes().empty());
}

TEST_F(DemoDialogTest, EscapeThroughTheMessageLoopCancels) {
    ASSERT_TRUE(afx::PressKey(window, VK_ESCAPE));
    ASSERT_TRUE(clock->RunUntilIdle());
    // The result is written after DoModal returns on the other thread, so the join has to come
    // before the check.
    win32::testing::Join(thread);
    thread = nullptr;
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
