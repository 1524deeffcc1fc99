/*
 * Ties the two dialogs' controls to their member variables and reports user actions in the status
 * line. OnInitDialog fills the list, the tabs and the tray icon after the base class has run the
 * first data exchange, which attaches `networks` and `tabs`. From then on the message map at the
 * end routes commands and notifications to the handlers. Apply reads the controls into the
 * members, Reset writes the members out to the controls, and OnDestroy takes down the view and the
 * icon while the window still exists.
 */
#include "demo/demo_dialog.h"

#include <cstring>

#include "demo/demo_resources.h"
#include "win32/shell_notify.h"

namespace demo {

namespace {

// Indexed by `mode`, so the order must match the radio buttons in the template: 0 is
// Infrastructure, 1 is Ad hoc.
const char* const kModes[] = {"infrastructure", "ad hoc"};
// Indexed by `rate`, in the order of the strings in the IDC_RATE combo box; the default 3 gives
// "11 Mbps".
const char* const kRates[] = {"1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"};

}  // namespace

CDetailsDialog::CDetailsDialog(CWnd* parent) : CDialog(IDD_DETAILS, parent) {}

void CDetailsDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_NOTE, note);
}

CDemoDialog::CDemoDialog(const render::ProgramOptions& options)
    : CDialog(IDD_DEMO), options(options) {}

void CDemoDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_NETWORKS, networks);
    DDX_Control(exchange, IDC_TABS, tabs);
    DDX_Text(exchange, IDC_NAME, name);
    // A DDV check has to follow the DDX call of its own control, because a failure puts the focus
    // back on the control exchanged last.
    DDV_MaxChars(exchange, name, 32);
    DDX_Text(exchange, IDC_CHANNEL, channel);
    DDV_MinMaxInt(exchange, channel, 1, 14);
    DDX_Text(exchange, IDC_KEY, key);
    DDX_Check(exchange, IDC_RADIO_ON, radioOn);
    // Stores the position within the group that starts at this button, or -1 when none is checked.
    DDX_Radio(exchange, IDC_INFRASTRUCTURE, mode);
    DDX_CBIndex(exchange, IDC_RATE, rate);
}

BOOL CDemoDialog::OnInitDialog() {
    // Must come first: until it has run, `networks` and `tabs` have no window to insert into.
    CDialog::OnInitDialog();
    networks.InsertColumn(0, "SSID", LVCFMT_LEFT, 70);
    networks.InsertColumn(1, "Channel", LVCFMT_LEFT, 40);
    networks.InsertColumn(2, "Signal", LVCFMT_LEFT, 40);
    const char* const rows[][3] = {
        {"home", "6", "-48 dBm"}, {"office", "11", "-67 dBm"}, {"lab5", "36", "-71 dBm"}};
    for (int row = 0; row < 3; ++row) {
        networks.InsertItem(row, rows[row][0]);
        networks.SetItemText(row, 1, rows[row][1]);
        networks.SetItemText(row, 2, rows[row][2]);
        networks.SetItemData(row, 100 + row);
    }
    tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "Status", 0, 0);
    tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Settings", 0, 1);
    tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 2, "About", 0, 2);
    // The same 1 to 14 that DoDataExchange enforces, so the arrows cannot step to a channel that
    // Apply would refuse.
    SendDlgItemMessage(IDC_CHANNEL_SPIN, UDM_SETRANGE32, 1, 14);
    SendDlgItemMessage(IDC_SIGNAL, PBM_SETPOS, 60);
    // The window and uID 1 together identify the icon; OnDestroy removes it by the same pair.
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = m_hWnd;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = WM_DEMO_TRAY;
    std::strcpy(icon.szTip, "Demonstration");
    Shell_NotifyIconA(NIM_ADD, &icon);
    // Shown once it exists, whatever the environment calls for (docs/automation.md).
    view = std::make_unique<render::MainWindowView>(m_hWnd, options);
    return TRUE;
}

void CDemoDialog::Status(const CString& text) {
    SetDlgItemText(IDC_STATUS, text);
}

void CDemoDialog::OnApply() {
    if (!UpdateData(TRUE)) {
        return;  // the validation told the person why; the old values stay
    }
    CString text;
    // No selection gives -1, which must not index the tables: such a `mode` or `rate` falls back
    // to entry 0.
    text.Format("Applied: %s on channel %d, %s, %s, radio %s",
                name.GetLength() ? (const char*)name : "(no name)", channel,
                kModes[mode == 1 ? 1 : 0], kRates[rate >= 0 && rate < 4 ? rate : 0],
                radioOn ? "on" : "off");
    Status(text);
    // Scales the channel to a percentage, multiplying first to keep the integer division useful:
    // channel 6 gives 42, channel 14 gives 100.
    SendDlgItemMessage(IDC_SIGNAL, PBM_SETPOS, channel * 100 / 14);
}

void CDemoDialog::OnReset() {
    const int answer = MessageBox("Reset every setting to its default?", "Demonstration",
                                  MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        Status("Reset declined");
        return;
    }
    // These repeat the initial values in the class declaration, so a default changed there has to
    // change here too.
    name = "";
    channel = 6;
    key = "";
    radioOn = 1;
    mode = 0;
    rate = 3;
    UpdateData(FALSE);
    Status("Reset done");
}

void CDemoDialog::OnDetails() {
    CDetailsDialog details(this);
    if (details.DoModal() == IDOK) {
        // OK copied the edit's text into `note` before the dialog closed, and the object outlives
        // its window, so the text is still readable.
        Status("Note: " + details.note);
    } else {
        Status("Details cancelled");
    }
}

void CDemoDialog::OnLogo() {
    Status("Logo clicked");
}

void CDemoDialog::OnTabChange(NMHDR*, LRESULT*) {
    const int selected = tabs.GetCurSel();
    const char* const pages[] = {"Status", "Settings", "About"};
    Status(CString("Tab: ") + (selected >= 0 && selected < 3 ? pages[selected] : "?"));
    SetDlgItemText(IDC_PAGE,
                   CString("Page: ") + (selected >= 0 && selected < 3 ? pages[selected] : "?"));
}

void CDemoDialog::OnNetworkChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // The notification also arrives for the row that loses the selection; testing the new state
    // reports just the row that gains it.
    if ((change->uNewState & LVIS_SELECTED) != 0) {
        Status("Selected: " + networks.GetItemText(change->iItem, 0));
    }
}

LRESULT CDemoDialog::OnTrayIcon(WPARAM, LPARAM mouseMessage) {
    if (mouseMessage == WM_LBUTTONUP) {
        Status("Tray icon clicked");
    } else if (mouseMessage == WM_RBUTTONUP) {
        Status("Tray menu asked for");
    }
    return 0;
}

void CDemoDialog::OnDestroy() {
    view.reset();  // the screen is given back before the window goes
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = m_hWnd;
    icon.uID = 1;
    Shell_NotifyIconA(NIM_DELETE, &icon);
    CDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(CDemoDialog, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_BN_CLICKED(IDC_RESET, OnReset)
ON_BN_CLICKED(IDC_LOGO, OnLogo)
ON_BN_CLICKED(IDC_DETAILS, OnDetails)
ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, OnTabChange)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_NETWORKS, OnNetworkChanged)
ON_WM_DESTROY()
ON_MESSAGE(WM_DEMO_TRAY, OnTrayIcon)
END_MESSAGE_MAP()

}  // namespace demo
