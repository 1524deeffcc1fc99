// The list control's notifications to its parent for a program's calls and a person's clicks.
// Windows sends LVN_ITEMCHANGING before each LVN_ITEMCHANGED; ours does not (the suite never
// answers it), so those entries are optional.
#include "afx/controls/tests/control_sequence.h"

namespace afx::testing {
namespace {

using ListViewSequence = ControlSequence;

// Drives a single-selection report list and compares the notifications it sends its parent. Every
// test starts with an empty list, fills it through the helper and takes the record before the step
// under study. Program calls go in as list messages and a person's clicks as AFXM_INPUT_CLICK. The
// checks cover inserting, selecting, deleting and clicking, and also the calls that fail or change
// nothing, which must stay silent.
class ListView : public ListViewSequence {
  protected:
    void SetUp() override {
        // The base setup has to run first: it creates the parent window that the list is made a
        // child of.
        ListViewSequence::SetUp();
        list = Create(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL);
    }
    // Answers the index the list really gave the item, which can differ from the one asked for.
    int Insert(int at, const char* text, UINT state = 0) {
        LVITEMA item{};
        // The state counts only when its flag is in the mask, so a plain insertion sends no state
        // and gives no change notification.
        item.mask = LVIF_TEXT | (state != 0 ? LVIF_STATE : 0);
        item.iItem = at;
        item.pszText = const_cast<char*>(text);
        item.state = state;
        item.stateMask = state;
        return static_cast<int>(
            SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // Only the bits in the mask are changed, so a bit set in the mask but not in the state is
    // cleared. The row travels in wParam, not in the item.
    BOOL SetState(int index, UINT state, UINT mask) {
        LVITEMA item{};
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                                              reinterpret_cast<LPARAM>(&item)));
    }
    HWND list = nullptr;
};

TEST_F(ListView, InsertingAndChangingItemsNotifyOnlyRealChanges) {
    EXPECT_EQ(Insert(0, "ANY"), 0);
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{LVM_INSERTITEMA, Sent}, Notify(LVN_INSERTITEM)}));
    // With one row present, index 5 becomes 1. The initial selection counts as a change, so
    // LVN_ITEMCHANGED follows the insertion.
    EXPECT_EQ(Insert(5, "WLAN", LVIS_SELECTED), 1);  // past the end: appended
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{LVM_INSERTITEMA, Sent},
                                             Notify(LVN_INSERTITEM),
                                             Notify(LVN_ITEMCHANGING, Optional),
                                             Notify(LVN_ITEMCHANGED)}));

    // Selecting the first of a single-selection list takes the selection off the second.
    EXPECT_TRUE(SetState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    // One call gives two changes: row 1 loses the selection and row 0 gains it together with the
    // focus.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{LVM_SETITEMSTATE, Sent | WParam, 0},
                                             Notify(LVN_ITEMCHANGING, Optional),
                                             Notify(LVN_ITEMCHANGED),
                                             Notify(LVN_ITEMCHANGING, Optional),
                                             Notify(LVN_ITEMCHANGED)}));
    // Starting from -1 includes row 0 in the search, and finding it there confirms that the
    // selection moved.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    sequence.Take();
    // The same state again changes nothing and says nothing; a row that is not there fails.
    EXPECT_TRUE(SetState(0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_FALSE(SetState(7, LVIS_SELECTED, LVIS_SELECTED));
    // Two calls and no notification between or after them: one changed nothing, the other named
    // row 7 of a two-row list.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{LVM_SETITEMSTATE, Sent}, {LVM_SETITEMSTATE, Sent}}));
}

TEST_F(ListView, DeletingNotifiesTheItemOrTheWholeList) {
    Insert(0, "ANY");
    Insert(1, "WLAN");
    sequence.Take();
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    // The first deletion left only row 0, so the same index now fails and sends nothing.
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    // LVN_DELETEITEM appears once for the two attempts. Clearing the list reports itself as a
    // whole, with no LVN_DELETEITEM for the row that remained.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{LVM_DELETEITEM, Sent | WParam, 1},
                                             Notify(LVN_DELETEITEM),
                                             {LVM_DELETEITEM, Sent | WParam, 1},
                                             {LVM_DELETEALLITEMS, Sent},
                                             Notify(LVN_DELETEALLITEMS)}));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListView, APersonsClickFocusesSelectsThenNotifiesTheClick) {
    Insert(0, "ANY");
    Insert(1, "WLAN");
    sequence.Take();
    ASSERT_TRUE(SendMessageA(list, AFXM_INPUT_CLICK, 1, 0));
    // The focus moves before the selection changes, and NM_CLICK comes last, so a parent handling
    // the click already sees the new selection.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{AFXM_INPUT_CLICK, Sent},
                                             {WM_KILLFOCUS, Sent | Parent, W(list)},
                                             {WM_SETFOCUS, Sent | WParam, W(parent)},
                                             Notify(NM_SETFOCUS),
                                             Notify(LVN_ITEMCHANGING, Optional),
                                             Notify(LVN_ITEMCHANGED),
                                             Notify(NM_CLICK)}));
    EXPECT_EQ(GetFocus(), list);
    // Below the last row: the selection goes, and the click is still reported.
    ASSERT_TRUE(SendMessageA(list, AFXM_INPUT_CLICK, static_cast<WPARAM>(-1), 0));
    // The list kept the focus from the first click, so no focus messages appear. The single change
    // is row 1 losing its selection.
    EXPECT_TRUE(SequenceIs(sequence.Take(), {{AFXM_INPUT_CLICK, Sent},
                                             Notify(LVN_ITEMCHANGING, Optional),
                                             Notify(LVN_ITEMCHANGED),
                                             Notify(NM_CLICK)}));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

}  // namespace
}  // namespace afx::testing
