// The tab control: a program's selection is silent, a person's asks the parent first.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using TabSequence = ControlSequence;

// Compares a program's tab selection, which returns the previous index, with a person's, which
// asks the parent before it takes effect. The click cases run in turn on one control and cover a
// new tab, the tab already selected and a refusal by the parent.
TEST_F(TabSequence, AProgramsSelectionIsSilentAPersonsAsksTheParentFirst) {
    const HWND tab = Create(WC_TABCONTROLA, 0);
    for (const char* name : {"Status", "Configuration", "Site Survey"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(name);
        // Index 9 is past the end, so each tab is appended and the names keep their order as 0, 1
        // and 2.
        SendMessageA(tab, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 1, 0), 0);  // the previous selection
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    sequence.Take();
    // Taking the focus beforehand keeps focus messages out of the click sequences below.
    SetFocus(tab);
    sequence.Take();

    struct Case {
        const char* name;
        WPARAM clicked;
        UINT refused;
        std::vector<ExpectedMessage> notifications;
        LRESULT selected;
    };
    // The selection starts at 1 and carries over from row to row: the first click moves it to 2,
    // the second finds it there and says nothing, and the refused click on 0 leaves it at 2.
    const Case cases[] = {
        {"another tab", 2, 0, {Notify(TCN_SELCHANGING), Notify(TCN_SELCHANGE)}, 2},
        {"the selected tab", 2, 0, {}, 2},
        {"refused by the parent", 0, TCN_SELCHANGING, {Notify(TCN_SELCHANGING)}, 2},
    };
    for (const Case& each : cases) {
        // Set afresh for each row, so a refusal applies to its own case only.
        refusedNotification = each.refused;
        ASSERT_TRUE(SendMessageA(tab, AFXM_INPUT_SELECT, each.clicked, 0)) << each.name;
        std::vector<ExpectedMessage> expected{{AFXM_INPUT_SELECT, Sent}};
        expected.insert(expected.end(), each.notifications.begin(), each.notifications.end());
        EXPECT_TRUE(SequenceIs(sequence.Take(), expected)) << each.name;
        EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), each.selected) << each.name;
        sequence.Take();
    }
}

}  // namespace
}  // namespace afx::testing
