// A small single-document program (application, template, document, frame with menu,
// accelerators and status bar, form view from a dialog table) run headless on a user-interface
// thread of the manual clock and driven as a person would: through the menu, keys and the
// automation entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "afxwin.h"
#include "registry/registry.h"
#include "win32/clock.h"
#include "win32/tests/thread_helpers.h"

namespace {

// One number names the document string, the menu and the accelerator table, because the document
// template is given a single resource id and finds all three by it.
constexpr UINT kMainResource = 128;
constexpr UINT kFormDialog = 130;
// Each command tests a different route: kPing is handled by the view and kDocumentCommand by the
// document, kLocked has an update handler alone, and kOrphan has no handler at all. Giving kOrphan
// one would break the test that expects it grey.
enum : UINT {
    kPing = 32771,
    kLocked = 32772,
    kOrphan = 32773,
    kDocumentCommand = 32774,
};
constexpr UINT kCloseExit = WM_APP + 1;
enum : int {
    kName = 1001,
    kCheck = 1002,
    kApply = 1003,
    kDrawn = 1004,
    kLink = 1005,
    kTabs = 1006
};

// Builds in memory what a resource script would supply. The ids here must agree with the message
// maps and the data exchange below, since nothing else ties a control or menu item to its handler.
std::shared_ptr<win32::ResourceBundle> SdiBundle() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "Sdi.exe";
    // The document string has seven fields parted by line feeds: window title, document name, name
    // for File New, filter text, extension, registry type id and registry type name. The second is
    // empty, so a new document is called "Untitled". The shell registration test reads back the
    // last three.
    bundle->strings = {
        {kMainResource, "Sdi\n\nSdi\nSdi Files (*.pro)\n.pro\nSdi.Document\nSdi Document"},
        {ID_INDICATOR_CAPS, "CAP"},
    };
    win32::MenuResource menu;
    menu.id = kMainResource;
    menu.items = {
        {"&File", 0, MF_POPUP, {{"&New", ID_FILE_NEW, 0, {}}, {"E&xit", ID_APP_EXIT, 0, {}}}},
        {"&View", 0, MF_POPUP, {{"&Status Bar", ID_VIEW_STATUS_BAR, 0, {}}}},
        {"&Tools",
         0,
         MF_POPUP,
         {{"&Ping\tCtrl+P", kPing, 0, {}},
          {"&Locked", kLocked, 0, {}},
          {"&Orphan", kOrphan, 0, {}},
          {"&Document", kDocumentCommand, 0, {}}}},
        {"&Help", 0, MF_POPUP, {{"&About Sdi...", ID_APP_ABOUT, 0, {}}}},
    };
    bundle->menus = {menu};
    bundle->accelerators = {
        {kMainResource, {{FVIRTKEY | FCONTROL, 'P', static_cast<WORD>(kPing)}}}};
    // The form becomes a child window inside the frame, hence WS_CHILD. Sizes and positions are in
    // dialog units, not pixels.
    win32::DialogResource form;
    form.id = kFormDialog;
    form.style = WS_CHILD | DS_CONTROL;
    form.cx = 200;
    form.cy = 100;
    form.items = {
        {kName, "EDIT", "", WS_TABSTOP | WS_VISIBLE, 0, 5, 5, 80, 12, {}},
        {kCheck,
         "BUTTON",
         "Check",
         WS_TABSTOP | WS_VISIBLE | BS_AUTOCHECKBOX,
         0,
         5,
         20,
         60,
         10,
         {}},
        {kApply, "BUTTON", "Apply", WS_TABSTOP | WS_VISIBLE, 0, 5, 35, 40, 14, {}},
        {kDrawn, "BUTTON", "", WS_VISIBLE | BS_OWNERDRAW, 0, 50, 35, 40, 14, {}},
        {kLink, "STATIC", "www.example.com", WS_VISIBLE | SS_NOTIFY, 0, 5, 55, 80, 10, {}},
        {kTabs, "SysTabControl32", "", WS_VISIBLE | TCS_OWNERDRAWFIXED, 0, 100, 5, 90, 60, {}},
    };
    bundle->dialogs = {form};
    return bundle;
}

// What the program's objects saw, read by the test once the user-interface thread is idle.
struct Seen {
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> viewSizes;
};
// The framework creates the document, frame and view from their runtime classes, so they cannot be
// handed a reference and reach the record through this pointer. It has to stay set until the last
// destructor has run, because destructors record too.
Seen* seen = nullptr;
// Set it before Start: the frame reads it while being created, and Start picks the window title to
// look for by it. TearDown puts it back to false for the next test.
bool keepDefaultFrameStyle = false;

// There is no lock. The program's thread writes while it runs, and the test reads after
// RunUntilIdle has returned or the thread has been joined.
void Record(const std::string& event) {
    seen->events.push_back(event);
}

// DECLARE_DYNCREATE and its partner below let the template make the document from
// RUNTIME_CLASS(CSdiDoc), which needs a constructor without arguments.
class CSdiDoc : public CDocument {
    DECLARE_DYNCREATE(CSdiDoc)
  public:
    ~CSdiDoc() override { Record("document gone"); }
    BOOL OnNewDocument() override {
        Record("new document");
        return CDocument::OnNewDocument();
    }
    afx_msg void OnDocumentCommand() { Record("document command"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSdiDoc, CDocument)
BEGIN_MESSAGE_MAP(CSdiDoc, CDocument)
ON_COMMAND(kDocumentCommand, OnDocumentCommand)
END_MESSAGE_MAP()

// An owner-drawn button that draws a picture with a transparent colour and its caption.
class CPictureButton : public CButton {
  public:
    void DrawItem(LPDRAWITEMSTRUCT draw) override {
        // FromHandle wraps the caller's device context without owning it, so nothing here deletes
        // it.
        CDC* dc = CDC::FromHandle(draw->hDC);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap picture;
        picture.Attach(CreateBitmap(16, 16, 1, 24, nullptr));
        CBitmap* old = memory.SelectObject(&picture);
        // The two drawing calls, this picture and the caption after it, are the two drawn items
        // the owner-draw test counts, in this order. The colour passed last is the one treated as
        // transparent.
        dc->TransparentBlt(2, 2, 16, 16, &memory, 0, 0, 16, 16, RGB(255, 0, 255));
        // The picture is declared after the memory context and so is destroyed first. It must be
        // deselected by then, because a bitmap still selected into a device context cannot be
        // deleted.
        memory.SelectObject(old);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor((draw->itemState & ODS_DISABLED) != 0 ? GetSysColor(COLOR_GRAYTEXT)
                                                               : GetSysColor(COLOR_BTNTEXT));
        CRect rect(draw->rcItem);
        dc->DrawText("Apply", &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

// A hyperlink: the hand cursor while the pointer is over it, and its own colour when its parent
// leaves the choice to it.
constexpr COLORREF kLinkBlue = 0xEE0000;
// A COLORREF keeps red in the low byte, then green, then blue. So 0x0000FF is red, 0x00FFFF is red
// and green together, which is yellow, and 0xEE0000 above is a blue.
constexpr COLORREF kNameRed = 0x0000FF;
constexpr COLORREF kNameYellow = 0x00FFFF;
// Atomic because the user-interface thread stores it and the test thread loads it. The starting
// value matches no control kind, so a link that was never asked shows up as a failure.
std::atomic<UINT> linkColourKind{~0U};  // what the link was last asked as
class CLinkStatic : public CStatic {
  protected:
    // Reached by reflection, when the parent passes the colour message on. Returning a brush
    // settles the choice; the hollow one paints nothing, so the parent's background stays visible.
    // It is a stock object and is not deleted.
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor) {
        linkColourKind = ctlColor;
        dc->SetTextColor(kLinkBlue);
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    }
    afx_msg BOOL OnSetCursor(CWnd*, UINT hitTest, UINT) {
        // Outside the client area the handler declines with FALSE. TRUE ends the search for a
        // cursor, so default handling does not put the arrow back.
        if (hitTest != HTCLIENT) {
            return FALSE;
        }
        ::SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
    }
    // The point is relative to the link's own client area, so moving to (3, 4) in the link records
    // "hover 3,4".
    afx_msg void OnMouseMove(UINT, CPoint point) {
        Record("hover " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLinkStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

// Tabs drawn by the program: a disabled tab's title in the grey text colour.
class CPageTabs : public CTabCtrl {
  public:
    // Indexed by tab position and filled by the view after it inserts the tabs.
    std::vector<bool> enabled;
    void DrawItem(LPDRAWITEMSTRUCT draw) override {
        CDC* dc = CDC::FromHandle(draw->hDC);
        // A tab beyond the end of the vector counts as disabled. With {true, false}, tab 0 is
        // drawn in the button text colour, and tab 1, like a third tab if there were one, in grey.
        const bool on = draw->itemID < enabled.size() && enabled[draw->itemID];
        dc->SetTextColor(GetSysColor(on ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // GetItem copies the title into this buffer, at most 32 bytes with the terminator. Zeroing
        // it first leaves an empty title if nothing is copied.
        char title[32] = {0};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        item.cchTextMax = sizeof title;
        GetItem(static_cast<int>(draw->itemID), &item);
        CRect rect(draw->rcItem);
        // The item data is the number given to InsertItem, so the tab "Status" inserted with 40 is
        // drawn as "Status 40".
        dc->DrawText(CString(title) + " " + std::to_string(draw->itemData).c_str(), &rect,
                     DT_CENTER | DT_SINGLELINE);
    }
};

// The form view, tying the dialog template's controls to members. Values go out to the controls at
// the initial update and come back when Apply is clicked; the members and the controls can differ
// in between.
class CSdiView : public CFormView {
    DECLARE_DYNCREATE(CSdiView)
  public:
    CSdiView() : CFormView(kFormDialog) {}
    ~CSdiView() override { Record("view gone"); }
    // These starting values are what the first exchange puts into the edit and the check box, and
    // the start test looks for them there.
    CString name = "start";
    int checked = 1;
    CPictureButton picture;
    CLinkStatic link;
    CPageTabs tabs;
    CToolTipCtrl tip;
    // A member and not a local of OnCtlColor, because the handler returns its handle and the
    // control still paints with it afterwards.
    CBrush nameBackground{kNameYellow};

  protected:
    void DoDataExchange(CDataExchange* exchange) override {
        // DDX_Control attaches the member objects to the dialog's windows. Without it the DrawItem
        // overrides, the link's message map and the tab calls would have no window behind them.
        DDX_Control(exchange, kDrawn, picture);
        DDX_Control(exchange, kLink, link);
        DDX_Control(exchange, kTabs, tabs);
        DDX_Text(exchange, kName, name);
        DDX_Check(exchange, kCheck, checked);
    }
    void OnInitialUpdate() override {
        // The base class must go first: it runs the exchange that attaches `tabs` to its window,
        // and inserting tabs before that would have nothing to insert into.
        CFormView::OnInitialUpdate();
        // The last argument is the number kept with the tab, which reaches DrawItem as its item
        // data; TCIF_PARAM in the mask makes it count.
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "Status", 0, 40);
        tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Config", 0, 41);
        tabs.enabled = {true, false};
        if (tip.Create(this, 0)) {
            tip.AddTool(GetDlgItem(kCheck), "Tick it");
        }
        Record("initial update");
    }
    // The name edit is red on yellow; the others choose for themselves (the link) or not at all.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
        if (control->GetDlgCtrlID() != kName) {
            // The base class passes the question back to the control. That is how the link comes
            // to choose its own colours, while a control without such a handler, like the check
            // box, keeps the standard ones.
            return CFormView::OnCtlColor(dc, control, ctlColor);
        }
        // The text colour is set on the device context, while the background is given by the brush
        // returned.
        dc->SetTextColor(kNameRed);
        return nameBackground;
    }
    afx_msg void OnPing() { Record("view ping"); }
    // Called when the menu is refreshed, not when the item is chosen. Disabling here is what greys
    // kLocked.
    afx_msg void OnUpdateLocked(CCmdUI* commandUI) { commandUI->Enable(FALSE); }
    afx_msg void OnApply() {
        // TRUE copies from the controls into `name` and `checked`. If the exchange fails nothing
        // is recorded. Typing "hello" and clearing the box gives "apply hello 0".
        if (UpdateData(TRUE)) {
            Record("apply " + name.str() + " " + std::to_string(checked));
        }
    }
    afx_msg void OnSize(UINT type, int cx, int cy) {
        CFormView::OnSize(type, cx, cy);
        // The size is that of the client area, so it is smaller than the window rectangle by the
        // view's border.
        seen->viewSizes.emplace_back(cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSdiView, CFormView)
BEGIN_MESSAGE_MAP(CSdiView, CFormView)
ON_COMMAND(kPing, OnPing)
ON_UPDATE_COMMAND_UI(kLocked, OnUpdateLocked)
ON_BN_CLICKED(kApply, OnApply)
ON_WM_SIZE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class CSdiFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CSdiFrame)
  public:
    CStatusBar statusBar;

  protected:
    BOOL PreCreateWindow(CREATESTRUCTA& create) override {
        if (!CFrameWnd::PreCreateWindow(create)) {
            return FALSE;
        }
        // Assigning the style replaces every default bit. That removes the sizing border and also
        // the framework's flag for adding the document name to the title, so the fixed frame is
        // titled "Sdi" and the default one "Untitled - Sdi".
        if (!keepDefaultFrameStyle) {
            // A fixed frame: caption and system menu only, as the utility's main window is.
            create.style = WS_CAPTION | WS_SYSMENU;
            create.cx = 535;
            create.cy = 343;
        }
        return TRUE;
    }
    afx_msg int OnCreate(CREATESTRUCTA* create) {
        // Returning -1 from here makes the window's creation fail, so a frame without its status
        // bar never comes up.
        if (CFrameWnd::OnCreate(create) == -1) {
            return -1;
        }
        // The separator makes the empty first pane, and the second takes its text "CAP" from the
        // string table under the same id.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 2)) {
            return -1;
        }
        return 0;
    }
    // As a registered close message does: the window goes without WM_CLOSE.
    afx_msg LRESULT OnCloseExit(WPARAM, LPARAM) {
        // The framework deletes the frame object once its window is destroyed, so no member may be
        // touched after this call.
        DestroyWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSdiFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CSdiFrame, CFrameWnd)
ON_WM_CREATE()
ON_MESSAGE(kCloseExit, OnCloseExit)
END_MESSAGE_MAP()

class CSdiApp : public CWinApp {
  public:
    CSdiApp() : CWinApp("Sdi") {}
    BOOL InitInstance() override {
        SetRegistryKey("Test Makers");
        // The application takes ownership of the template and deletes it. It must be added before
        // RegisterShellFileTypes, which walks the templates for the types to register, and before
        // ProcessShellCommand, which needs one to create a document.
        AddDocTemplate(new CSingleDocTemplate(kMainResource, RUNTIME_CLASS(CSdiDoc),
                                              RUNTIME_CLASS(CSdiFrame), RUNTIME_CLASS(CSdiView)));
        EnableShellOpen();
        RegisterShellFileTypes(TRUE);
        CCommandLineInfo commandLine;
        ParseCommandLine(commandLine);
        // An empty command line means File New, which makes the document, frame and view and sets
        // m_pMainWnd. The two calls below depend on that, and so come after the check.
        if (!ProcessShellCommand(commandLine)) {
            return FALSE;
        }
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
        return TRUE;
    }
    // Runs after the message loop has ended, and its result becomes what AfxWinMain returns. The 7
    // cannot be confused with the fixture's starting value of -1.
    int ExitInstance() override {
        Record("exit instance");
        return 7;
    }
    afx_msg void OnAbout() { Record("about"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSdiApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

class SingleDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = &record;
        char pattern[] = "/tmp/afx_sdi_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        // Set before the program starts, because InitInstance writes its file types to the
        // registry. With the database in this test's own directory, those entries vanish with it.
        ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
        RegistrySetAdministrator(TRUE);
        module = win32::RegisterResourceBundle(SdiBundle());
        // Resource calls that name no module look in this one.
        AfxSetResourceHandle(module);
    }
    // Runs the program to its first idle moment, then finds its frame and view. A test calls it
    // once, after any change to keepDefaultFrameStyle.
    void Start(const char* commandLine = "") {
        // The text is kept in the fixture because AfxWinMain takes a writable buffer and the
        // thread goes on using it after this function has returned.
        commandLineText = commandLine;
        thread = win32::testing::StartThread([this] {
            // The application object lives on the program's own thread and must exist before
            // AfxWinMain, which looks up the current application instead of taking it as an
            // argument.
            CSdiApp app;
            exitCode = AfxWinMain(module, nullptr, commandLineText.data(), SW_SHOWNORMAL);
        });
        // The windows exist only after the other thread has worked through its startup, so the
        // lookups below have to wait for it.
        ASSERT_TRUE(clock->RunUntilIdle());
        frame = FindWindowA(nullptr, keepDefaultFrameStyle ? "Untitled - Sdi" : "Sdi");
        ASSERT_NE(frame, nullptr);
        view = GetDlgItem(frame, static_cast<int>(AFX_IDW_PANE_FIRST));
        ASSERT_NE(view, nullptr);
    }
    // Does nothing without a thread, so a test that has joined its thread and cleared the handle
    // can still go through TearDown.
    void Stop() {
        if (thread == nullptr) {
            return;
        }
        if (IsWindow(frame)) {
            // Posted, so the program takes it from its own message loop. The clock must then run
            // before the join, or the thread would not get to handle it.
            PostMessageA(frame, WM_CLOSE, 0, 0);
        }
        clock->RunUntilIdle();
        win32::testing::Join(thread);
        thread = nullptr;
    }
    void TearDown() override {
        // The program has to end first: its destructors and ExitInstance still record through
        // `seen`, and it uses the bundle and the registry directory released below.
        Stop();
        keepDefaultFrameStyle = false;
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        std::filesystem::remove_all(directory);
        seen = nullptr;
    }
    HWND Control(int id) const { return afx::FindControl(view, id); }
    UINT MenuState(UINT command) const {
        return GetMenuState(afx::MenuOfWindow(frame), command, MF_BYCOMMAND);
    }
    static RECT WindowRectOf(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }

    // Declared first, so it is in place before the other members and is destroyed after them.
    win32::ManualClockScope clock;
    Seen record;
    std::string directory;
    std::string commandLineText;
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    HWND frame = nullptr;
    HWND view = nullptr;
    // Written by the program's thread when AfxWinMain returns; read it only after joining.
    int exitCode = -1;
};

TEST_F(SingleDocumentTest, StartMakesDocumentFrameAndFormViewFromTheTemplate) {
    Start();
    // The document comes before the view's first update because the template makes it first.
    EXPECT_EQ(record.events, (std::vector<std::string>{"new document", "initial update"}));
    // The frame as PreCreateWindow fixed it, with its menu and the template's title.
    EXPECT_EQ(
        static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)) & ~(WS_VISIBLE | WS_CLIPSIBLINGS),
        WS_CAPTION | WS_SYSMENU);
    const RECT outer = WindowRectOf(frame);
    EXPECT_EQ(outer.right - outer.left, 535);
    EXPECT_EQ(outer.bottom - outer.top, 343);
    EXPECT_NE(GetMenu(frame), nullptr);
    EXPECT_TRUE(IsWindowVisible(frame));

    // The view is the form: the template's controls, filled by data exchange.
    EXPECT_EQ(afx::DescribeWindow(Control(kName)).text, "start");
    EXPECT_EQ(afx::DescribeWindow(Control(kCheck)).checked, BST_CHECKED);
    // The name edit is the first control with WS_TABSTOP, so it receives the focus.
    EXPECT_TRUE(afx::DescribeWindow(Control(kName)).focused);

    // The status bar sits at the bottom with its panes; the view fills the rest.
    const HWND status = GetDlgItem(frame, static_cast<int>(AFX_IDW_STATUS_BAR));
    ASSERT_NE(status, nullptr);
    RECT client{};
    GetClientRect(frame, &client);
    RECT statusRect = WindowRectOf(status);
    RECT viewRect = WindowRectOf(view);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // Window rectangles are in screen coordinates and the client rectangle starts at 0, so the
    // frame's client origin is added before comparing.
    EXPECT_EQ(statusRect.bottom, origin.y + client.bottom);
    EXPECT_EQ(viewRect.top, origin.y);
    EXPECT_EQ(viewRect.bottom, statusRect.top);
    EXPECT_EQ(viewRect.right - viewRect.left, client.right);
    EXPECT_EQ(afx::DescribeWindow(status).items,
              (std::vector<std::vector<std::string>>{{""}, {"CAP"}}));
    ASSERT_FALSE(record.viewSizes.empty());
    // The last recorded size is the client area the final layout left: four pixels less than the
    // window in both directions, as a border of two pixels on each side gives.
    EXPECT_EQ(record.viewSizes.back(),
              std::make_pair(static_cast<int>(viewRect.right - viewRect.left - 4),
                             static_cast<int>(viewRect.bottom - viewRect.top - 4)));
}

TEST_F(SingleDocumentTest, TheDocumentTypeIsRegisteredWithTheShell) {
    Start();
    // Reads a key's default value. A key that cannot be opened gives "<missing>", which keeps it
    // apart from one whose value is empty.
    auto read = [](const char* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return std::string("<missing>");
        }
        char value[256] = {0};
        // One byte is held back from the zeroed buffer, so the text stays terminated whatever is
        // stored.
        DWORD size = sizeof value - 1;
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return std::string(value);
    };
    EXPECT_EQ(read(".pro"), "Sdi.Document");
    EXPECT_EQ(read("Sdi.Document"), "Sdi Document");
    // The quotes around %1 keep a path with blanks together as one argument when the shell starts
    // the program.
    EXPECT_NE(read("Sdi.Document\\shell\\open\\command").find("\"%1\""), std::string::npos);
}

TEST_F(SingleDocumentTest, MenuCommandsRouteThroughViewDocumentAndApplication) {
    Start();
    // One command for each stop on the route: the view handles the first, the document the second
    // and the application the third.
    EXPECT_TRUE(afx::ChooseMenuCommand(frame, kPing));
    EXPECT_TRUE(afx::ChooseMenuCommand(frame, kDocumentCommand));
    EXPECT_TRUE(afx::ChooseMenuCommand(frame, ID_APP_ABOUT));
    ASSERT_TRUE(clock->RunUntilIdle());
    // The accelerator of the frame's table works while the focus is in the form.
    win32::SetKeyState(VK_CONTROL, true);
    EXPECT_TRUE(afx::PressKey(frame, 'P'));
    // Ctrl must stay down until the key has been processed, because the accelerator is matched
    // against the key state at that time. Releasing it earlier would leave a plain P.
    ASSERT_TRUE(clock->RunUntilIdle());
    win32::SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"new document", "initial update", "view ping",
                                        "document command", "about", "view ping"}));
}

TEST_F(SingleDocumentTest, UpdateHandlersAndMissingHandlersGreyMenuItems) {
    Start();
    // The refresh runs the update handlers and greys items without a handler. The states read
    // below are its result.
    ASSERT_TRUE(afx::RefreshMenu(frame));
    EXPECT_EQ(MenuState(kLocked) & MF_GRAYED, MF_GRAYED);  // its update handler disables it
    EXPECT_EQ(MenuState(kOrphan) & MF_GRAYED, MF_GRAYED);  // nobody handles it
    EXPECT_EQ(MenuState(kPing) & MF_GRAYED, 0u);
    EXPECT_EQ(MenuState(ID_APP_EXIT) & MF_GRAYED, 0u);  // the framework's own
    EXPECT_EQ(MenuState(ID_VIEW_STATUS_BAR) & MF_CHECKED, MF_CHECKED);
    // What a person sees, as the automation and the text view read it.
    const std::vector<afx::MenuSnapshot> menu = afx::DescribeMenu(frame);
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].text, "&File");
    // A popup item has no command of its own, so its id is 0.
    EXPECT_EQ(menu[0].id, 0u);
    EXPECT_TRUE(menu[1].items[0].checked);
    const std::vector<afx::MenuSnapshot>& tools = menu[2].items;
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools[0].text, "&Ping\tCtrl+P");
    EXPECT_EQ(tools[0].id, kPing);
    EXPECT_TRUE(tools[0].enabled);
    EXPECT_FALSE(tools[1].enabled);
    EXPECT_FALSE(tools[2].enabled);
    EXPECT_TRUE(afx::DescribeMenu(Control(kName)).empty());  // a control has no menu
    // A grey item and an unknown command are both refused, and the unchanged event list at the end
    // shows that no handler ran.
    EXPECT_FALSE(afx::ChooseMenuCommand(frame, kLocked));
    EXPECT_FALSE(afx::ChooseMenuCommand(frame, 12345));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(record.events, (std::vector<std::string>{"new document", "initial update"}));
}

TEST_F(SingleDocumentTest, TheStatusBarCommandHidesTheBarAndTheViewTakesItsPlace) {
    Start();
    ASSERT_TRUE(afx::ChooseMenuCommand(frame, ID_VIEW_STATUS_BAR));
    ASSERT_TRUE(clock->RunUntilIdle());
    const HWND status = GetDlgItem(frame, static_cast<int>(AFX_IDW_STATUS_BAR));
    EXPECT_FALSE(IsWindowVisible(status));
    RECT client{};
    GetClientRect(frame, &client);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // With the bar hidden, the layout gives its strip to the view, whose bottom edge now meets
    // that of the frame's client area.
    EXPECT_EQ(WindowRectOf(view).bottom, origin.y + client.bottom);
    // The check mark follows the bar's visibility only when the update handlers run again.
    ASSERT_TRUE(afx::RefreshMenu(frame));
    EXPECT_EQ(MenuState(ID_VIEW_STATUS_BAR) & MF_CHECKED, 0u);
}

TEST_F(SingleDocumentTest, TheFormsControlsAreDrivenThroughTheAutomation) {
    Start();
    const afx::ControlSnapshot tree = afx::DescribeWindow(frame);
    EXPECT_EQ(tree.text, "Sdi");
    // This changes the control alone; the view's `name` still holds "start" until the Apply
    // handler fetches it.
    ASSERT_TRUE(afx::SetControlText(Control(kName), "hello"));
    ASSERT_TRUE(afx::CheckControl(Control(kCheck), false));
    ASSERT_TRUE(afx::ClickControl(Control(kApply)));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(record.events.back(), "apply hello 0");
}

TEST_F(SingleDocumentTest, AnOwnerDrawnButtonDrawsThroughItsOwnObject) {
    Start();
    // Marking the window invalid makes it paint again, and the paint is what calls DrawItem.
    InvalidateRect(Control(kDrawn), nullptr, FALSE);
    ASSERT_TRUE(clock->RunUntilIdle());
    std::vector<afx::DrawnItem> drawn = afx::DrawnItems(Control(kDrawn));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NE(drawn[0].image, nullptr);
    EXPECT_TRUE(drawn[0].transparent);
    EXPECT_EQ(drawn[0].color, RGB(255, 0, 255));
    EXPECT_EQ(drawn[1].text, "Apply");
    EXPECT_EQ(drawn[1].color, GetSysColor(COLOR_BTNTEXT));

    EnableWindow(Control(kDrawn), FALSE);
    InvalidateRect(Control(kDrawn), nullptr, FALSE);
    ASSERT_TRUE(clock->RunUntilIdle());
    drawn = afx::DrawnItems(Control(kDrawn));
    // Still two items, not four: a new paint replaces the drawing kept from the last one.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].color, GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(SingleDocumentTest, AnOwnerDrawnTabControlDrawsEachTabWithItsData) {
    Start();
    InvalidateRect(Control(kTabs), nullptr, FALSE);
    ASSERT_TRUE(clock->RunUntilIdle());
    const std::vector<afx::DrawnItem> drawn = afx::DrawnItems(Control(kTabs));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "Status 40");
    EXPECT_EQ(drawn[0].color, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(drawn[1].text, "Config 41");
    EXPECT_EQ(drawn[1].color, GetSysColor(COLOR_GRAYTEXT));
    // Tabs may touch but not overlap.
    EXPECT_LE(drawn[0].rect.right, drawn[1].rect.left);
}

TEST_F(SingleDocumentTest, APointerOverAHyperlinkShowsTheHandCursor) {
    Start();
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // The arrow was set just before, so a hand found afterwards can only come from the link's own
    // handler.
    ASSERT_TRUE(afx::MovePointer(Control(kLink), POINT{3, 4}));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    EXPECT_EQ(record.events.back(), "hover 3,4");
    POINT at{0, 0};
    GetCursorPos(&at);
    const RECT link = WindowRectOf(Control(kLink));
    // GetCursorPos answers in screen coordinates, so the link's corner is added to the point (3,
    // 4).
    EXPECT_EQ(at.x, link.left + 3);
    EXPECT_EQ(at.y, link.top + 4);
}

// WM_CTLCOLOR*: the parent's choice at each control's paint is kept with the control; a parent
// that passes the message on lets the control choose (reflection); the others keep the standard
// look. The cursor and the tooltip are kept the same way, so the automation shows all three.
TEST_F(SingleDocumentTest, ColoursCursorAndTooltipChosenByOthersAreKeptWithTheControls) {
    Start();
    // Colours are asked for while painting, so each control of interest is made to paint. The
    // three cover the three outcomes: chosen by the parent, by the control and by nobody.
    for (const int id : {kName, kLink, kCheck}) {
        InvalidateRect(Control(id), nullptr, FALSE);
    }
    ASSERT_TRUE(clock->RunUntilIdle());
    const afx::ControlSnapshot name = afx::DescribeWindow(Control(kName));
    EXPECT_EQ(name.textColor, kNameRed);
    EXPECT_EQ(name.backColor, kNameYellow);
    const afx::ControlSnapshot link = afx::DescribeWindow(Control(kLink));
    EXPECT_EQ(link.textColor, kLinkBlue);
    EXPECT_FALSE(link.backColor) << "a hollow brush: the parent's background shows";
    // The kind passed along tells which type of control is asking, here a STATIC.
    EXPECT_EQ(linkColourKind.load(), CTLCOLOR_STATIC);
    const afx::ControlSnapshot check = afx::DescribeWindow(Control(kCheck));
    EXPECT_FALSE(check.textColor);
    EXPECT_FALSE(check.backColor);
    EXPECT_EQ(check.tooltip, "Tick it");
    EXPECT_EQ(name.tooltip, "");

    UINT hand = 0;
    win32::ImageKind kind{};
    SIZE size{};
    // Fetches the number that stands for the hand cursor, to compare with the one kept in the
    // link's snapshot.
    ASSERT_TRUE(win32::DescribeImage(LoadCursorA(nullptr, IDC_HAND), &kind, &size, &hand));
    ASSERT_TRUE(afx::MovePointer(Control(kLink), POINT{3, 4}));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(afx::DescribeWindow(Control(kLink)).cursor, hand);
    // Moving to the check box asks that control for a cursor and leaves the link's stored answer
    // alone, so the two differ at the end.
    ASSERT_TRUE(afx::MovePointer(Control(kCheck), POINT{1, 1}));
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(afx::DescribeWindow(Control(kCheck)).cursor, 0u) << "nobody chose: the arrow";
    EXPECT_EQ(afx::DescribeWindow(Control(kLink)).cursor, hand) << "kept until it comes again";
}

TEST_F(SingleDocumentTest, ClosingTheFrameEndsRunWithExitInstancesCode) {
    Start();
    ASSERT_TRUE(afx::ChooseMenuCommand(frame, ID_APP_EXIT));
    ASSERT_TRUE(clock->RunUntilIdle());
    // The join makes sure the thread has stored exitCode before it is read, and clearing the
    // handle keeps TearDown from joining a second time.
    win32::testing::Join(thread);
    thread = nullptr;
    EXPECT_EQ(exitCode, 7);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(FindWindowA(nullptr, "Sdi"), nullptr);
    // Teardown runs from the inside out: the view goes first, then its document, and ExitInstance
    // is called once both are gone.
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"new document", "initial update", "view gone",
                                        "document gone", "exit instance"}));
}

TEST_F(SingleDocumentTest, DestroyingTheMainWindowDirectlyAlsoEndsTheApplication) {
    Start();
    // This route skips WM_CLOSE and destroys the frame at once. The same exit code and the same
    // order of events are expected, so losing the main window is enough to end the message loop.
    PostMessageA(frame, kCloseExit, 0, 0);
    ASSERT_TRUE(clock->RunUntilIdle());
    win32::testing::Join(thread);
    thread = nullptr;
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"new document", "initial update", "view gone",
                                        "document gone", "exit instance"}));
}

TEST_F(SingleDocumentTest, ADefaultFrameStyleTitlesTheFrameWithTheDocument) {
    keepDefaultFrameStyle = true;
    Start();
    // The sizing border is present only if PreCreateWindow left the default style alone.
    EXPECT_NE(GetWindowLongA(frame, GWL_STYLE) & WS_THICKFRAME, 0);
    char text[64] = {0};
    GetWindowTextA(frame, text, sizeof text);
    EXPECT_STREQ(text, "Untitled - Sdi");
}

// Start is not used because it looks for an "Untitled" title. The default frame style is needed,
// since the fixed one would not show the document's name.
TEST_F(SingleDocumentTest, AFileOnTheCommandLineOpensItAsTheDocument) {
    keepDefaultFrameStyle = true;
    commandLineText.clear();
    thread = win32::testing::StartThread([this] {
        CSdiApp app;
        // The array belongs to the thread's function and so lasts as long as AfxWinMain uses it.
        // The quotes keep the blank in the folder name from splitting the path.
        char line[] = "\"C:\\My Files\\home.pro\"";
        exitCode = AfxWinMain(module, nullptr, line, SW_SHOWNORMAL);
    });
    ASSERT_TRUE(clock->RunUntilIdle());
    // The title carries the file's name without its folders.
    frame = FindWindowA(nullptr, "home.pro - Sdi");
    EXPECT_NE(frame, nullptr);
}

TEST(CommandLineTest, ParametersAndFlagsChooseTheShellCommand) {
    struct Case {
        const char* line;
        int command;
        std::string file;
    };
    // The first parameter that is not a flag becomes the file and turns New into Open; a later
    // one, like "extra", is ignored. A command already chosen by a flag stays, so "/p x.pro"
    // prints x.pro. Blanks alone count as an empty line.
    const Case cases[] = {
        {"", CCommandLineInfo::FileNew, ""},
        {"   ", CCommandLineInfo::FileNew, ""},
        {"a.pro", CCommandLineInfo::FileOpen, "a.pro"},
        {"\"C:\\a b\\c.pro\" extra", CCommandLineInfo::FileOpen, "C:\\a b\\c.pro"},
        {"/unregister", CCommandLineInfo::AppUnregister, ""},
        {"-Embedding", CCommandLineInfo::FileNew, ""},
        {"/p x.pro", CCommandLineInfo::FilePrint, "x.pro"},
    };
    for (const Case& each : cases) {
        CWinApp app("CommandLine");
        // m_lpCmdLine points to writable text, so each literal is copied into a string first.
        std::string line = each.line;
        app.m_lpCmdLine = line.data();
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, each.command) << each.line;
        EXPECT_EQ(info.m_strFileName.str(), each.file) << each.line;
    }
    // Empty quotes still make an argument, so the result has four entries and not three.
    EXPECT_EQ(afx::SplitCommandLine("a \"b c\" \"\" d"),
              (std::vector<std::string>{"a", "b c", "", "d"}));
}

}  // namespace
