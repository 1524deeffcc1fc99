// The grid as the programs use it: a list-mode table with a fixed header row (and a fixed
// row-number column), set up from a dialog template, driven by a person's input.
#include "gridkit/grid_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "gridkit/grid_window.h"

namespace {

constexpr UINT kDialog = 300;
constexpr int kGrid = 1122;

std::shared_ptr<win32::ResourceBundle> GridBundle() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "GridTest.exe";
    win32::DialogResource dialog;
    dialog.id = kDialog;
    dialog.caption = "Grid";
    dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    dialog.cx = 300;
    dialog.cy = 200;
    dialog.items = {
        {kGrid, GRIDCTRL_CLASSNAME, "", WS_TABSTOP | WS_VISIBLE | WS_BORDER, 0, 5, 5, 280, 150, {}},
        {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_VISIBLE, 0, 200, 170, 40, 14, {}}};
    bundle->dialogs = {dialog};
    return bundle;
}

// A dialog that records the grid's notifications as "code row col".
class CGridDialog : public CDialog {
  public:
    CGridDialog() : CDialog(kDialog) {}
    CGridCtrl grid;
    std::vector<std::string> events;
    // Run inside the selection notification, as a handler that rebuilds the table would.
    std::function<void()> onSelection;

  protected:
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_GridControl(exchange, kGrid, grid);
    }
    void Record(const char* name, NMHDR* header) {
        const auto* notice = reinterpret_cast<NM_GRIDVIEW*>(header);
        events.push_back(std::string(name) + " " + std::to_string(notice->iRow) + " " +
                         std::to_string(notice->iColumn));
    }
    afx_msg void OnClick(NMHDR* header, LRESULT*) { Record("click", header); }
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT*) { Record("dblclk", header); }
    afx_msg void OnSelChanged(NMHDR* header, LRESULT*) {
        Record("selchanged", header);
        if (onSelection) {
            onSelection();
        }
    }
    afx_msg void OnEndEdit(NMHDR* header, LRESULT* result) {
        Record("endedit", header);
        *result = refuseEdit ? -1 : 0;
    }
    DECLARE_MESSAGE_MAP()

  public:
    bool refuseEdit = false;
};

BEGIN_MESSAGE_MAP(CGridDialog, CDialog)
ON_NOTIFY(NM_CLICK, kGrid, OnClick)
ON_NOTIFY(NM_DBLCLK, kGrid, OnDoubleClick)
ON_NOTIFY(GVN_SELCHANGED, kGrid, OnSelChanged)
ON_NOTIFY(GVN_ENDLABELEDIT, kGrid, OnEndEdit)
END_MESSAGE_MAP()

constexpr UINT kCellFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;  // 0x8024

class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = win32::RegisterResourceBundle(GridBundle());
        AfxSetResourceHandle(module);
        ASSERT_TRUE(dialog.Create(kDialog));
        ASSERT_NE(grid().m_hWnd, nullptr);
    }
    void TearDown() override {
        dialog.DestroyWindow();
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
    }
    CGridCtrl& grid() { return dialog.grid; }
    HWND window() { return grid().m_hWnd; }

    // The profile list's shape: a header row, no fixed column, list mode, one row per profile
    // with the profile's number as the first cell's data.
    void FillProfiles(int count) {
        grid().SetColumnCount(3);
        grid().SetFixedRowCount(1);
        grid().SetListMode(TRUE);
        grid().SetSingleRowSelection(TRUE);
        grid().SetEditable(FALSE);
        grid().SetRowCount(count + 1);
        const char* headers[] = {"Profile Name", "Default", "    SSID    "};
        for (int col = 0; col < 3; ++col) {
            grid().SetItemText(0, col, headers[col]);
            grid().SetItemFormat(0, col, DT_WORDBREAK);
        }
        for (int row = 1; row <= count; ++row) {
            grid().SetItemText(row, 0, ("profile" + std::to_string(row - 1)).c_str());
            grid().SetItemText(row, 2, ("net" + std::to_string(row - 1)).c_str());
            grid().SetItemData(row, 0, 100 + row);
            for (int col = 0; col < 3; ++col) {
                grid().SetItemFormat(row, col, kCellFormat);
            }
        }
    }

    HINSTANCE module = nullptr;
    CGridDialog dialog;
};

TEST_F(GridTest, AClickSelectsTheWholeRowAndTellsTheParent) {
    FillProfiles(3);
    ASSERT_TRUE(afx::ClickControl(window(), 2));

    EXPECT_EQ(dialog.events, (std::vector<std::string>{"selchanged 2 0", "click 2 0"}));
    EXPECT_EQ(grid().GetFocusCell(), CCellID(2, 0));
    EXPECT_EQ(grid().GetSelectedCellRange(), CCellRange(2, 0, 2, 2));
    EXPECT_EQ(grid().GetItemText(grid().GetFocusCell().row, 0), CString("profile1"));
    EXPECT_EQ(grid().GetItemData(2, 0), 102);
    EXPECT_EQ(grid().GetItemFormat(2, 1), kCellFormat);
    EXPECT_EQ(grid().GetItemFormat(0, 1), DT_WORDBREAK);

    // Another click moves the selection: one row is selected at a time.
    dialog.events.clear();
    ASSERT_TRUE(afx::ClickControl(window(), 3));
    EXPECT_EQ(grid().GetSelectedCellRange(), CCellRange(3, 0, 3, 2));
    EXPECT_FALSE(grid().IsCellSelected(2, 0));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"selchanged 3 0", "click 3 0"}));
}

TEST_F(GridTest, FixedRowsAndColumnsAreNotChosenByAClick) {
    // The site survey's shape: a header row and a fixed column of row numbers, hidden.
    grid().SetRowCount(4);
    grid().SetColumnCount(4);
    grid().SetFixedRowCount(1);
    grid().SetFixedColumnCount(1);
    grid().SetListMode(TRUE);
    EXPECT_EQ(grid().GetItemState(0, 2) & (GVIS_FIXED | GVIS_FIXEDROW), GVIS_FIXED | GVIS_FIXEDROW);
    EXPECT_EQ(grid().GetItemState(2, 0) & (GVIS_FIXED | GVIS_FIXEDCOL), GVIS_FIXED | GVIS_FIXEDCOL);

    // The header row tells the parent of the click and selects nothing.
    ASSERT_TRUE(gridkit::ClickGridCell(window(), 0, 2));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"click 0 2"}));
    EXPECT_FALSE(grid().GetFocusCell().IsValid());
    EXPECT_FALSE(grid().GetSelectedCellRange().IsValid());

    // A click on the row-number column (what the automation's click on a row is) chooses the row
    // from its first data column.
    dialog.events.clear();
    ASSERT_TRUE(afx::ClickControl(window(), 2));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"selchanged 2 1", "click 2 1"}));
    EXPECT_EQ(grid().GetFocusCell(), CCellID(2, 1));
    EXPECT_EQ(grid().GetSelectedCellRange(), CCellRange(2, 1, 2, 3));
}

TEST_F(GridTest, OutsideTheListModeAClickSelectsOneCell) {
    grid().SetRowCount(3);
    grid().SetColumnCount(3);
    ASSERT_TRUE(gridkit::ClickGridCell(window(), 1, 2));
    EXPECT_EQ(grid().GetSelectedCellRange(), CCellRange(1, 2, 1, 2));
    EXPECT_EQ(grid().GetSelectedCount(), 1);

    // With selection switched off the focus still follows the person, nothing is selected.
    grid().EnableSelection(FALSE);
    ASSERT_TRUE(gridkit::ClickGridCell(window(), 2, 0));
    EXPECT_EQ(grid().GetFocusCell(), CCellID(2, 0));
    EXPECT_EQ(grid().GetSelectedCount(), 0);
}

TEST_F(GridTest, ResizingTheRowCountKeepsWhatRemains) {
    FillProfiles(4);
    grid().SetFocusCell(4, 0);
    grid().SetSelectedRange(2, 0, 2, 2);

    ASSERT_TRUE(grid().SetRowCount(3));  // rows 3 and 4 go, with the focus on row 4
    EXPECT_EQ(grid().GetRowCount(), 3);
    EXPECT_EQ(grid().GetFixedRowCount(), 1);
    EXPECT_EQ(grid().GetItemText(2, 0), CString("profile1"));
    EXPECT_EQ(grid().GetItemData(2, 0), 102);
    EXPECT_EQ(grid().GetItemText(0, 2), CString("    SSID    "));
    EXPECT_FALSE(grid().GetFocusCell().IsValid());
    EXPECT_EQ(grid().GetSelectedCellRange(), CCellRange(2, 0, 2, 2));

    ASSERT_TRUE(grid().SetRowCount(5));  // growing adds empty rows after the kept ones
    EXPECT_EQ(grid().GetItemText(2, 2), CString("net1"));
    EXPECT_EQ(grid().GetItemText(4, 0), CString(""));
    EXPECT_EQ(grid().GetItemData(4, 0), 0);

    // Emptying down to the header row keeps the header.
    ASSERT_TRUE(grid().DeleteNonFixedRows());
    EXPECT_EQ(grid().GetRowCount(), 1);
    EXPECT_EQ(grid().GetItemText(0, 0), CString("Profile Name"));
}

TEST_F(GridTest, DeletingARowMovesTheFocusWithTheRowsBelow) {
    FillProfiles(3);
    grid().SetFocusCell(3, 0);
    ASSERT_TRUE(grid().DeleteRow(2));
    EXPECT_EQ(grid().GetFocusCell(), CCellID(2, 0));
    EXPECT_EQ(grid().GetItemText(2, 0), CString("profile2"));
    EXPECT_EQ(grid().GetItemData(2, 0), 103);

    ASSERT_TRUE(grid().DeleteRow(2));  // the focus row itself: no focus is left
    EXPECT_FALSE(grid().GetFocusCell().IsValid());

    ASSERT_EQ(grid().InsertRow("new", 1), 1);
    EXPECT_EQ(grid().GetItemText(1, 0), CString("new"));
    EXPECT_EQ(grid().GetItemText(2, 0), CString("profile0"));
}

TEST_F(GridTest, CellsOutsideTheGridAreRefusedAndChangeNothing) {
    FillProfiles(2);  // 3 rows, 3 columns
    const CCellID outside[] = {CCellID(-1, 0), CCellID(0, -1), CCellID(3, 0), CCellID(0, 3),
                               CCellID(1000000, 1000000)};
    for (const CCellID& cell : outside) {
        SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.col));
        EXPECT_FALSE(grid().SetItemText(cell.row, cell.col, "x"));
        EXPECT_FALSE(grid().SetItemFormat(cell.row, cell.col, kCellFormat));
        EXPECT_FALSE(grid().SetItemData(cell.row, cell.col, 1));
        EXPECT_EQ(grid().GetItemText(cell.row, cell.col), CString(""));
        EXPECT_EQ(grid().GetItemData(cell.row, cell.col), 0);
        EXPECT_EQ(grid().GetCell(cell.row, cell.col), nullptr);
        // Row -1 is a click below the last row: taken, and it chooses nothing.
        EXPECT_EQ(gridkit::ClickGridCell(window(), cell.row, cell.col), cell.row == -1);
        grid().SetFocusCell(cell);
        EXPECT_FALSE(grid().GetFocusCell().IsValid());
    }
    EXPECT_TRUE(dialog.events.empty());
    EXPECT_FALSE(grid().SetColumnWidth(3, 10));
    EXPECT_FALSE(grid().SetColumnWidth(0, -1));
    EXPECT_FALSE(grid().DeleteRow(3));
    EXPECT_FALSE(grid().SetRowCount(-1));
    EXPECT_FALSE(grid().SetRowCount(gridkit::kMaxRows + 1));
    EXPECT_FALSE(grid().SetColumnCount(-1));
    EXPECT_EQ(grid().GetRowCount(), 3);
    EXPECT_EQ(grid().GetColumnCount(), 3);
    EXPECT_FALSE(grid().GetItem(nullptr));
}

TEST_F(GridTest, AutoSizeGivesEachColumnTheWidthOfItsWidestText) {
    grid().SetRowCount(3);
    grid().SetColumnCount(4);
    grid().SetFixedRowCount(1);
    grid().SetItemText(0, 1, "        SSID      ");  // titles padded with spaces to widen them
    grid().SetItemText(1, 1, "HomeNet");
    grid().SetItemText(2, 1, "a much longer network name");
    grid().SetItemText(0, 2, "two\nlines here");
    grid().SetItemText(1, 3, "Ch.");
    grid().AutoSizeColumns();

    const auto width = [](const char* text) { return gridkit::CellTextExtent(text).cx; };
    EXPECT_EQ(grid().GetColumnWidth(0), width(""));
    EXPECT_EQ(grid().GetColumnWidth(1), width("a much longer network name"));
    EXPECT_EQ(grid().GetColumnWidth(2), width("lines here"));
    EXPECT_EQ(grid().GetColumnWidth(3), width("Ch."));
    EXPECT_GT(width("        SSID      "), width("SSID"));  // spaces count

    grid().AutoSizeColumn(1, GVS_HEADER);
    EXPECT_EQ(grid().GetColumnWidth(1), width("        SSID      "));

    // Hidden columns, as the site survey hides its row numbers, are width 0 and never hit.
    ASSERT_TRUE(grid().SetColumnWidth(0, 0));
    const int x = 1;  // the first pixel now belongs to column 1
    const int y = gridkit::kDefaultRowHeight + 2;
    SendMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(grid().GetFocusCell(), CCellID(1, 1));
}

TEST_F(GridTest, ADoubleClickClicksFirstThenTellsTheParent) {
    FillProfiles(2);
    ASSERT_TRUE(gridkit::DoubleClickGridCell(window(), 1, 1));
    EXPECT_EQ(dialog.events,
              (std::vector<std::string>{"selchanged 1 1", "click 1 1", "dblclk 1 1"}));
}

TEST_F(GridTest, ArrowKeysAndChoicesMoveTheFocusRowWithoutAClick) {
    FillProfiles(3);
    SendMessageA(window(), WM_KEYDOWN, VK_DOWN, 0);  // no focus yet: the first data row
    EXPECT_EQ(grid().GetFocusCell(), CCellID(1, 0));
    SendMessageA(window(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(window(), WM_KEYDOWN, VK_END, 0);
    SendMessageA(window(), WM_KEYDOWN, VK_DOWN, 0);  // stays on the last row
    EXPECT_EQ(grid().GetFocusCell(), CCellID(3, 0));
    SendMessageA(window(), WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(window(), WM_KEYDOWN, VK_UP, 0);  // never into the header
    EXPECT_EQ(grid().GetFocusCell(), CCellID(1, 0));

    ASSERT_TRUE(afx::SelectItem(window(), 2));
    EXPECT_EQ(grid().GetSelectedCellRange(), CCellRange(2, 0, 2, 2));
    EXPECT_FALSE(afx::SelectItem(window(), 0));  // the header row is not a choice
    for (const std::string& event : dialog.events) {
        EXPECT_EQ(event.rfind("selchanged", 0), 0u) << event;
    }
}

TEST_F(GridTest, ADisabledOrHiddenGridRefusesInput) {
    FillProfiles(2);
    grid().EnableWindow(FALSE);
    EXPECT_FALSE(afx::ClickControl(window(), 1));
    grid().EnableWindow(TRUE);
    grid().ShowWindow(SW_HIDE);
    EXPECT_FALSE(afx::ClickControl(window(), 1));
    EXPECT_TRUE(dialog.events.empty());
    EXPECT_FALSE(grid().GetFocusCell().IsValid());
}

TEST_F(GridTest, OnlyAnEditableGridTakesTypedText) {
    FillProfiles(2);  // set up read-only, as every table of the programs is
    grid().SetFocusCell(1, 2);
    EXPECT_FALSE(afx::SetControlText(window(), "typed"));
    EXPECT_EQ(grid().GetItemText(1, 2), CString("net0"));

    grid().SetEditable(TRUE);
    ASSERT_TRUE(afx::SetControlText(window(), "typed"));
    EXPECT_EQ(grid().GetItemText(1, 2), CString("typed"));
    EXPECT_NE(grid().GetItemState(1, 2) & GVIS_MODIFIED, 0u);

    dialog.refuseEdit = true;  // the parent undoes the edit when it ends
    ASSERT_TRUE(afx::SetControlText(window(), "again"));
    EXPECT_EQ(grid().GetItemText(1, 2), CString("typed"));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"endedit 1 2", "endedit 1 2"}));
}

TEST_F(GridTest, AHandlerMayRebuildTheGridWhileItIsNotified) {
    FillProfiles(3);
    dialog.onSelection = [this] { grid().SetRowCount(1); };  // e.g. Delete All from a handler
    ASSERT_TRUE(afx::ClickControl(window(), 3));
    EXPECT_EQ(grid().GetRowCount(), 1);
    EXPECT_FALSE(grid().GetFocusCell().IsValid());
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"selchanged 3 0", "click 3 0"}));
    const afx::ControlSnapshot snapshot = afx::DescribeWindow(window());
    EXPECT_EQ(snapshot.items.size(), 1u);
    EXPECT_TRUE(snapshot.selection.empty());
}

TEST_F(GridTest, TheAutomationSeesRowsSelectionAndFocusRow) {
    FillProfiles(2);
    afx::ClickControl(window(), 2);

    const afx::ControlSnapshot dialogTree = afx::DescribeWindow(dialog.m_hWnd);
    ASSERT_FALSE(dialogTree.children.empty());
    const afx::ControlSnapshot& snapshot = dialogTree.children.front();
    EXPECT_EQ(snapshot.id, kGrid);
    EXPECT_EQ(snapshot.className, GRIDCTRL_CLASSNAME);
    const std::vector<std::vector<std::string>> rows = {
        {"Profile Name", "Default", "    SSID    "},
        {"profile0", "", "net0"},
        {"profile1", "", "net1"},
    };
    EXPECT_EQ(snapshot.items, rows);
    EXPECT_EQ(snapshot.selection, std::vector<int>{2});
    EXPECT_EQ(snapshot.focusItem, 2);

    // A cell changed through the cell object is seen at once.
    grid().GetCell(1, 1)->SetText("      O");
    EXPECT_EQ(afx::DescribeWindow(window()).items[1][1], "      O");
}

// A grid set up before its window exists, then created as a child of a window.
TEST(GridWindowTest, AGridSetUpBeforeItsWindowShowsItsModelOnceCreated) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "Parent", WS_POPUP | WS_VISIBLE, 0, 0,
                                300, 200, nullptr, nullptr));
    CGridCtrl grid(16, 10, 1, 1);
    grid.SetItemText(1, 0, "1");
    ASSERT_TRUE(grid.Create(CRect(0, 0, 200, 100), &parent, 1034));
    EXPECT_EQ(grid.GetRowCount(), 16);
    const afx::ControlSnapshot snapshot = afx::DescribeWindow(grid.m_hWnd);
    ASSERT_EQ(snapshot.items.size(), 16u);
    EXPECT_EQ(snapshot.items[1].size(), 10u);
    EXPECT_EQ(snapshot.items[1][0], "1");

    // The window takes its model with it; the object keeps its cells.
    grid.DestroyWindow();
    EXPECT_EQ(grid.m_hWnd, nullptr);
    EXPECT_EQ(grid.GetItemText(1, 0), CString("1"));
}

}  // namespace
