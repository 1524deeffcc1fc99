// The About box's hyperlink (control 1039): a notifying static that opens the maker's web
// address with the shell when clicked, shows the hand cursor (resource 152) under the pointer,
// and is drawn in 0xEE0000, 0x8B1A55 once visited.
#pragma once

#include <string>

#include "afxwin.h"

inline constexpr COLORREF HyperlinkColor = 0xEE0000;
inline constexpr COLORREF HyperlinkVisitedColor = 0x8B1A55;

// Opens `address` as the About box does: ShellExecute "open"; when that fails, the command of
// ".htm"'s class under HKEY_CLASSES_ROOT with the address, through WinExec; when that fails too,
// the warning box "Unable to open hyperlink:" with the text of the result. Returns the result
// (above 32 on success).
INT_PTR OpenHyperlink(HWND owner, const std::string& address);

class CHyperLink : public CStatic {
  public:
    void SetAddress(const std::string& text) { address = text; }
    const std::string& Address() const { return address; }
    bool Visited() const { return visited; }
    COLORREF TextColor() const { return visited ? HyperlinkVisitedColor : HyperlinkColor; }

  protected:
    afx_msg void OnClicked();
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

  private:
    std::string address;
    bool visited = false;
};
