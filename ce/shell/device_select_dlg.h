// The device selection dialog (132): it opens "UIO1:" afresh, enumerates the maker's adapters
// every second, chooses the only one by itself or lists several ("<model> Addr:xx-xx-xx") for a
// click, and points CurrentCeSlot at the chosen adapter's slot. The slot number is the
// adapter's position in the latest enumeration; only four slots exist.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"
#include "binding_record.h"

class DeviceSelectDlg : public CDialog {
  public:
    static constexpr UINT_PTR EnumerationTimer = 10;
    static constexpr UINT EnumerationPeriodMs = 1000;

    explicit DeviceSelectDlg(CWnd* parent = nullptr);
    // The slot chosen when the dialog ended with OK.
    int ChosenIndex() const { return chosenIndex; }
    ULONG DeviceCount() const { return deviceCount; }

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

  private:
    void Enumerate();
    // Fills slot `index` from its binding record; FALSE (after "Too many devices!") when no slot
    // has that number.
    BOOL ChooseDevice(int index);

    BindingRecord records[BindingRecordCount];
    ULONG deviceCount = 0;
    int chosenIndex = -1;
    CListCtrl deviceList;
    CButton applyButton;  // owner-drawn, no action
};
