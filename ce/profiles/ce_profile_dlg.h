// The profile dialog (141, "Profile Setting..."): the stored network profiles in a report list,
// adding the current slot's settings as a profile, deleting one, the auto-connect switch, and
// "Apply Profile", which copies the chosen profile into the current slot. It edits a copy in its
// list and writes the whole list back whenever it closes; the caller applies the slot on OK.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"
#include "ce_profile_store.h"

class CeProfileDlg : public CDialog {
  public:
    enum { IDD = 141 };
    explicit CeProfileDlg(CWnd* parent = nullptr);

    int Count() const { return count; }
    int DefaultIndex() const { return defaultIndex; }

  protected:
    BOOL OnInitDialog() override;
    // "Apply Profile".
    void OnOK() override;
    // "Close", Escape and the close box.
    void OnCancel() override;
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

  private:
    void SetUpList();
    void AppendRow(const CeProfileEntry& entry, bool isDefault);
    // The row's texts read back as the values they show.
    CeProfileEntry RowEntry(int row) const;
    // Row i as profile i, then the count, the default index and the switch.
    void WriteBack();

    CeProfileStore store;
    CListCtrl list;
    CImageList rowHeight;
    int count = 0;
    int defaultIndex = -1;
};
