/*
 * Adding, deleting and applying change the profile store first and then rebuild the grid from it,
 * so the grid adds no state of its own beyond the focused row. A profile is found by its name, not
 * by its row, since the numbering can change between a listing and a click. Slot settings are
 * copied out under the slot's lock before a box or dialog opens. Applying runs the other way, from
 * the stored record into the slot, and leaves the rest to the window that gets the posted
 * messages.
 */
#include "profile_dialog.h"

#include <cstring>

#include "adapter_slot.h"
#include "profile_list.h"
#include "profile_rows.h"
#include "profile_store.h"
#include "ravlan_ids.h"
#include "slot_host.h"
#include "win32/launch.h"

namespace {

constexpr UINT kDataFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr UINT kHeaderFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;

// The adapter name of CurrentSlot (its binding's name), which keys the default profile.
std::string CurrentAdapterName() {
    // Loaded once, so the null check and the use below see the same slot even if CurrentSlot
    // changes meanwhile.
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return {};
    }
    SlotLock lock(*slot);
    const char* name = slot->state.boundInfo.name;
    // The length is bounded by the array, so a name that fills it without an ending zero is not
    // read past its end.
    return std::string(name, strnlen(name, sizeof slot->state.boundInfo.name));
}

// Returns a copy taken under the slot's lock, so OnAdd can keep the name dialog open without
// holding that lock. With no current slot the settings are value-initialised.
DesiredSettings CurrentDesiredSettings() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return {};
    }
    SlotLock lock(*slot);
    return slot->state.desired;
}

// What the name dialog starts with: the SSID's text, "ANY" for the empty SSID.
CString SuggestedName(const NDIS_802_11_SSID& ssid) {
    if (ssid.SsidLength == 0) {
        return "ANY";
    }
    if (ssid.SsidLength > sizeof ssid.Ssid) {
        // An empty suggestion makes OnAdd keep the name typed last time.
        return "";
    }
    const char* text = reinterpret_cast<const char*>(ssid.Ssid);
    // SSID bytes need not end in a zero, so SsidLength bounds the text; a zero inside it ends the
    // text early.
    return CString(std::string(text, strnlen(text, ssid.SsidLength)).c_str());
}

}  // namespace

CProfileDialog::CProfileDialog(HWND formView, CWnd* parent)
    : CDialog(IDD, parent),
      formView(formView),
      grid(1, ProfileColumnCount, 1, 0),
      nameDialog(this) {}

void CProfileDialog::DoDataExchange(CDataExchange* exchange) {
    DDX_GridControl(exchange, IDC_PROFILE_GRID, grid);
}

BOOL CProfileDialog::OnInitDialog() {
    // Must come first: the base class runs DoDataExchange, which ties grid to its control before
    // the calls below use it.
    CDialog::OnInitDialog();
    grid.SetListMode(TRUE);
    grid.SetSingleRowSelection(TRUE);
    grid.SetGridLines(GVL_VERT);
    grid.SetEditable(FALSE);
    for (int column = 0; column < ProfileColumnCount; ++column) {
        grid.SetItemText(0, column, ProfileHeaderTexts()[column].c_str());
        grid.SetItemFormat(0, column, kHeaderFormat);
    }
    ListProfiles();
    CheckDlgButton(IDC_PROFILE_AUTO_CONNECT, ReadAutoConnect() == 1 ? BST_CHECKED : BST_UNCHECKED);
    grid.AutoSizeColumns(GVS_HEADER);
    grid.Refresh();
    return TRUE;
}

void CProfileDialog::ListProfiles() {
    // Read once for the whole listing, so the rows are all marked against the same default name.
    const std::string defaultName = ReadDefaultProfileName(CurrentAdapterName().c_str());
    count = 0;
    for (int number = 0; ProfileExists(number); ++number) {
        // Also the row of this profile, as row 0 is the header: number 0 gives count 1, two rows
        // in all, and its texts go to row 1.
        count = number + 1;
        grid.SetRowCount(count + 1);
        // A value that is no whole record keeps its row, empty, so every later profile stays on
        // the row of its number.
        ProfileRowTexts texts{};
        if (const std::optional<ProfileRecord> record = ReadProfileRecord(number)) {
            texts = ProfileRowTextsOf(*record, defaultName);
        }
        for (int column = 0; column < ProfileColumnCount; ++column) {
            grid.SetItemText(count, column, texts[column].c_str());
            grid.SetItemFormat(count, column, kDataFormat);
        }
    }
    // With no profile stored the loop never runs, and this call is what cuts the grid down to its
    // header.
    grid.SetRowCount(count + 1);
    grid.Refresh();
}

std::string CProfileDialog::SelectedName() const {
    const CCellID focus = grid.GetFocusCell();
    // A focus on the header, or on no existing cell, counts as nothing chosen.
    if (focus.row < grid.GetFixedRowCount() || !grid.IsValid(focus.row, 0)) {
        return {};
    }
    return grid.GetItemText(focus.row, 0).str();
}

void CProfileDialog::ShowWarning(UINT textId) {
    AfxMessageBox(textId, MB_OK | MB_ICONWARNING);
}

void CProfileDialog::OnAdd() {
    const DesiredSettings desired = CurrentDesiredSettings();
    const CString suggested = SuggestedName(desired.desiredSsid);
    if (!suggested.IsEmpty()) {
        nameDialog.name = suggested;
    }
    // OnAdd runs this modally, so the store and the default stay untouched until a name is
    // confirmed.
    if (nameDialog.DoModal() != IDOK || nameDialog.name.IsEmpty()) {
        return;
    }
    // The record keeps 63 characters of the up to 128 typed; the lookup uses what is kept, so
    // a long name typed twice finds its profile again.
    const std::string name = nameDialog.name.str().substr(0, ProfileNameMaxLength);
    if (FindProfileByName(name) >= 0 &&
        AfxMessageBox(IDS_PROFILE_EXISTED, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // The store looks the name up again under its own lock: a known name is rewritten at its
    // number, a new one goes to the first missing number.
    StoreProfileByName(MakeProfileRecord(name, desired));
    // Written before the listing, which reads the default name to place the mark.
    WriteDefaultProfileName(CurrentAdapterName().c_str(), name);
    ListProfiles();
}

void CProfileDialog::OnDelete() {
    const std::string name = SelectedName();
    if (name.empty()) {
        return;
    }
    DeleteProfileByName(name);
    const std::string adapter = CurrentAdapterName();
    // Deleting another profile leaves the default and the auto-connect switch alone.
    if (ReadDefaultProfileName(adapter.c_str()) == name) {
        WriteDefaultProfileName(adapter.c_str(), "");
        WriteAutoConnect(0);
        CheckDlgButton(IDC_PROFILE_AUTO_CONNECT, BST_UNCHECKED);
    }
    ListProfiles();
}

void CProfileDialog::OnDeleteAll() {
    DeleteAllProfileRecords();
    const std::string adapter = CurrentAdapterName();
    // Without a default there is nothing to clear, and the adapter's entry is not written just to
    // hold an empty name.
    if (!ReadDefaultProfileName(adapter.c_str()).empty()) {
        WriteDefaultProfileName(adapter.c_str(), "");
    }
    WriteAutoConnect(0);
    CheckDlgButton(IDC_PROFILE_AUTO_CONNECT, BST_UNCHECKED);
    ListProfiles();
}

void CProfileDialog::OnOK() {
    const std::string name = SelectedName();
    if (name.empty()) {
        ShowWarning(IDS_SELECT_PROFILE);
        return;
    }
    // Comes before the lookup, so the name stays the default even when its record turns out to be
    // gone.
    WriteDefaultProfileName(CurrentAdapterName().c_str(), name);
    ListProfiles();
    // The profile may have gone since it was listed (another program deleted it): then nothing
    // is loaded and the dialog stays.
    const int number = FindProfileByName(name);
    const std::optional<ProfileRecord> record =
        number >= 0 ? ReadProfileRecord(number) : std::nullopt;
    AdapterSlot* slot = CurrentSlot.load();
    if (!record || slot == nullptr) {
        return;
    }
    // The slot must hold the record before the messages are posted, since the page reads the slot
    // when it handles them.
    LoadProfileIntoSlot(*slot, *record);
    // The Config page reloads itself from the slot, then applies it, once the dialog is gone.
    ::PostMessageA(formView, WM_ADAPTER_NOTIFY, 0, 0);
    ::PostMessageA(formView, WM_ADAPTER_NOTIFY, 0, 1);
    // Destroying the dialog runs OnDestroy, which posts one more (0,0) after the two above.
    EndDialog(IDOK);
}

void CProfileDialog::OnAutoConnect() {
    // The click has already changed the box, so this is the state being asked for.
    const bool checked = IsDlgButtonChecked(IDC_PROFILE_AUTO_CONNECT) == BST_CHECKED;
    // Checked for both directions: without a stored default profile the box goes off and the
    // stored switch keeps its value.
    if (FindDefaultProfile(CurrentAdapterName().c_str()) < 0) {
        CheckDlgButton(IDC_PROFILE_AUTO_CONNECT, BST_UNCHECKED);
        ShowWarning(IDS_DEFAULT_PROFILE_FIRST);
        return;
    }
    WriteAutoConnect(checked ? 1 : 0);
    if (checked) {
        // The switch and this flag are both set before the program is started.
        ReloadDefaultProfileFlag.store(1);
        CString program;
        program.LoadString(IDS_SKYLET_PROGRAM);
        WinExec(program, SW_SHOWDEFAULT);
    }
}

void CProfileDialog::OnDestroy() {
    // However the dialog ends, the Config page shows the slot again.
    ::PostMessageA(formView, WM_ADAPTER_NOTIFY, 0, 0);
    CDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(CProfileDialog, CDialog)
ON_BN_CLICKED(IDC_PROFILE_ADD, OnAdd)
ON_BN_CLICKED(IDC_PROFILE_DELETE, OnDelete)
ON_BN_CLICKED(IDC_PROFILE_DELETE_ALL, OnDeleteAll)
ON_BN_CLICKED(IDC_PROFILE_AUTO_CONNECT, OnAutoConnect)
ON_WM_DESTROY()
END_MESSAGE_MAP()
