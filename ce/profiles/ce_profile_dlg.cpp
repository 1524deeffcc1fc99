/*
 * Keeps the profiles as rows of text while the dialog is open, the row number being the profile
 * number. OnInitDialog fills the rows from the store, and OnAdd and OnDelete change them while
 * keeping count and defaultIndex in step. RowEntry turns a row's texts back into values, for
 * applying a profile to the current slot and for WriteBack, which both ways of closing run. The
 * value texts and the tables that decode them therefore have to agree.
 */
#include "ce_profile_dlg.h"

#include <cstring>

#include "afx/wide_string.h"
#include "ce_adapter_slot.h"
#include "ce_profile_add_dlg.h"
#include "ravlance_ids.h"

namespace {

constexpr int kSsidColumn = 1;
constexpr int kModeColumn = 2;
constexpr int kEncryptionColumn = 3;
constexpr int kAuthenticationColumn = 4;
constexpr const char* kDefaultMark = " *";
constexpr const char* kNoMark = "  ";

// Values above 1 share one text, so the exact number is lost in the list: mode 3 shows as "AP
// Mode" and RowEntry reads it back as 2.
const char* ModeText(BYTE mode) {
    return mode == 0 ? "Ad Hoc" : mode == 1 ? "Infrastructure" : "AP Mode";
}
// Only 0 and 1 survive the trip through the list; a status of 6 shows as "None" and comes back as
// 1.
const char* EncryptionText(ULONG status) {
    return status == 0 ? "WEP" : "None";
}
const char* AuthenticationText(ULONG mode) {
    return mode == 0 ? "Open" : mode == 1 ? "Shared Key" : "Auto";
}

// The texts read back as the values they show: the first of `texts` is 0, and so on; a text
// that is none of them (never written by this dialog) is the last.
template <size_t N>
ULONG Decode(const CString& text, const char* const (&texts)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (text == texts[i]) {
            return static_cast<ULONG>(i);
        }
    }
    return N - 1;
}
// The order is the encoding: a text's position is its value. These must match the strings of the
// three functions above letter for letter, or Decode falls through to the last entry.
constexpr const char* kModeTexts[] = {"Ad Hoc", "Infrastructure", "AP Mode"};
constexpr const char* kEncryptionTexts[] = {"WEP", "None"};
constexpr const char* kAuthenticationTexts[] = {"Open", "Shared Key", "Auto"};

}  // namespace

BEGIN_MESSAGE_MAP(CeProfileDlg, CDialog)
ON_BN_CLICKED(IDC_PROFILE_ADD, OnAdd)
ON_BN_CLICKED(IDC_PROFILE_DELETE, OnDelete)
END_MESSAGE_MAP()

CeProfileDlg::CeProfileDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CeProfileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    list.SubclassDlgItem(IDC_PROFILE_LIST, this);
    SetUpList();
    count = store.ProfileCount();
    // The count comes first because it bounds the index. An index outside it comes back as -1,
    // which matches no row, so no row is marked.
    defaultIndex = store.DefaultIndex(count);
    CheckDlgButton(IDC_PROFILE_AUTO_CONNECT, store.AutoConnect() ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i < count; ++i) {
        CeProfileEntry entry;
        store.ReadProfileEntry(i, &entry);
        AppendRow(entry, i == defaultIndex);
    }
    return TRUE;
}

void CeProfileDlg::SetUpList() {
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // A list's rows are as high as its small images: one blank 1 x 18 image sets 18 pixels.
    rowHeight.Create(1, 18, ILC_COLOR, 1, 1);
    // The image list is a member because its destructor would destroy the images while the list
    // still uses them.
    list.SetImageList(&rowHeight, LVSIL_SMALL);
    CRect client;
    list.GetClientRect(&client);
    const int w = client.Width();
    // The widths add up to the client width: for w = 400 they are 40, 120 and three times 80.
    // Integer division can leave a few pixels over but never exceeds w.
    list.InsertColumn(0, "Default", LVCFMT_LEFT, w / 10);
    list.InsertColumn(kSsidColumn, "SSID", LVCFMT_LEFT, w / 10 + w / 5);
    list.InsertColumn(kModeColumn, "Network Type", LVCFMT_LEFT, w / 5);
    list.InsertColumn(kEncryptionColumn, "Encryption", LVCFMT_LEFT, w / 5);
    list.InsertColumn(kAuthenticationColumn, "Authentication", LVCFMT_LEFT, w / 5);
}

void CeProfileDlg::AppendRow(const CeProfileEntry& entry, bool isDefault) {
    const int row = list.InsertItem(list.GetItemCount(), isDefault ? kDefaultMark : kNoMark);
    list.SetItemText(row, kSsidColumn, CString(CStringW(entry.ssid)));
    list.SetItemText(row, kModeColumn, ModeText(entry.operationMode));
    list.SetItemText(row, kEncryptionColumn, EncryptionText(entry.encryptionStatus));
    list.SetItemText(row, kAuthenticationColumn, AuthenticationText(entry.authenticationMode));
}

void CeProfileDlg::OnAdd() {
    CeProfileEntry entry;
    ProfileEntryFromSlot(*CurrentCeSlot, &entry);
    CeProfileAddDlg add(&entry, this);
    if (add.DoModal() != IDOK) {
        return;
    }
    // The old mark is cleared before the new row is added; the range test covers a defaultIndex of
    // -1, when there is no marked row.
    if (entry.isDefault && defaultIndex >= 0 && defaultIndex < count) {
        list.SetItemText(defaultIndex, 0, kNoMark);
    }
    AppendRow(entry, entry.isDefault != FALSE);
    if (entry.isDefault) {
        // The new row's number is the count before it grows: with three profiles the new one is
        // row 3, and count then becomes 4.
        defaultIndex = count;
    }
    ++count;
}

void CeProfileDlg::OnDelete() {
    const int row = list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        return;
    }
    list.DeleteItem(row);
    --count;
    // The marks are left as they are: row 0 becomes the default without showing it.
    if (row == defaultIndex) {
        defaultIndex = 0;
    } else if (row < defaultIndex) {
        --defaultIndex;
    }
}

CeProfileEntry CeProfileDlg::RowEntry(int row) const {
    CeProfileEntry entry{};
    SetProfileSsid(&entry, CStringW(list.GetItemText(row, kSsidColumn)));
    entry.operationMode = static_cast<BYTE>(Decode(list.GetItemText(row, kModeColumn), kModeTexts));
    entry.encryptionStatus = Decode(list.GetItemText(row, kEncryptionColumn), kEncryptionTexts);
    entry.authenticationMode =
        Decode(list.GetItemText(row, kAuthenticationColumn), kAuthenticationTexts);
    return entry;
}

void CeProfileDlg::OnOK() {
    const int row = list.GetNextItem(-1, LVNI_SELECTED);
    // With no row selected the slot keeps its settings, yet the dialog still closes with IDOK.
    if (row >= 0) {
        CopyProfileEntryToSlot(RowEntry(row), CurrentCeSlot);
    }
    WriteBack();
    CDialog::OnOK();
}

void CeProfileDlg::OnCancel() {
    WriteBack();
    CDialog::OnCancel();
}

// Sections of deleted profiles are not removed from the store; the smaller count written after the
// rows is what hides them. A defaultIndex of -1 is written as it is and reads back as no default.
void CeProfileDlg::WriteBack() {
    const int rows = list.GetItemCount();
    for (int i = 0; i < rows; ++i) {
        store.WriteProfileEntry(i, RowEntry(i));
    }
    store.WriteProfileCount(count);
    store.WriteDefaultIndex(defaultIndex, count);
    store.WriteAutoConnect(IsDlgButtonChecked(IDC_PROFILE_AUTO_CONNECT) == BST_CHECKED);
}
