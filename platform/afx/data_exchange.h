// Dialog data exchange and validation. A refused value shows the validation message box, puts
// the focus on the control, restores the member's previous value and stops the exchange: the
// remaining DDX and DDV calls of that DoDataExchange do nothing and UpdateData returns FALSE.
// No exception is involved.
#pragma once

#include <functional>

#include "afx/wnd.h"

class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Shows nothing itself: marks the exchange failed and restores what the last DDX changed.
    void Fail();
    bool Failed() const { return failed; }
    HWND LastControl() const { return lastControl; }
    // What a DDX_Text call changed, undone if the DDV call after it refuses the value.
    void RememberUndo(std::function<void()> undo) { lastUndo = std::move(undo); }

  private:
    bool failed = false;
    HWND lastControl = nullptr;
    std::function<void()> lastUndo;
};

void DDX_Text(CDataExchange* exchange, int id, CString& value);
void DDX_Text(CDataExchange* exchange, int id, int& value);
void DDX_Text(CDataExchange* exchange, int id, UINT& value);
void DDX_Text(CDataExchange* exchange, int id, long& value);
void DDX_Text(CDataExchange* exchange, int id, BYTE& value);
void DDX_Text(CDataExchange* exchange, int id, short& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);
void DDX_Radio(CDataExchange* exchange, int id, int& value);
void DDX_CBIndex(CDataExchange* exchange, int id, int& index);
void DDX_CBString(CDataExchange* exchange, int id, CString& value);
void DDX_LBIndex(CDataExchange* exchange, int id, int& index);
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxLong(CDataExchange* exchange, long value, long minimum, long maximum);
void DDV_MinMaxDWord(CDataExchange* exchange, DWORD value, DWORD minimum, DWORD maximum);
void DDV_MinMaxByte(CDataExchange* exchange, BYTE value, BYTE minimum, BYTE maximum);
void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count);

// The texts of the validation boxes (printf forms).
inline constexpr const char* kParseIntMessage = "Please enter an integer.";
inline constexpr const char* kParseUIntMessage = "Please enter a positive integer.";
inline constexpr const char* kIntRangeMessage = "Please enter an integer between %ld and %ld.";
inline constexpr const char* kUIntRangeMessage =
    "Please enter a positive integer between %lu and %lu.";
inline constexpr const char* kMaxCharsMessage = "Enter no more than %d characters.";
