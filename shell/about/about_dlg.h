// The About box (dialog 100, "About Ravlan"): the utility's version from its version resource,
// the adapter driver's version and build, the text and picture of the maker's resource library
// "Ravres.dll" (loaded for the dialog's initialisation only), and the link to the maker's web
// address. A missing library costs its text and picture, never the box.
#pragma once

#include <string>

#include "afxwin.h"
#include "hyperlink.h"

// The maker's web address (ours to choose).
inline constexpr const char* MakerWebAddress = "https://www.halvo.example/";

class CAboutDlg : public CDialog {
  public:
    enum { IDD = 100 };
    // The driver's version (major in the high 16 bits) and build; 0 when no adapter is open.
    CAboutDlg(ULONG driverVersion, ULONG driverBuild);
    ~CAboutDlg() override;

    HBITMAP Picture() const { return picture; }
    static constexpr RECT PictureRect{240, 20, 332, 138};

  protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    // The hyperlink's colour: 0xEE0000, 0x8B1A55 once visited, on the dialog's own background.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

  private:
    void TakeFromResourceLibrary();
    void LoadPicture(HMODULE library);
    void PictureError(const char* text);

    ULONG driverVersion = 0;
    ULONG driverBuild = 0;
    CHyperLink link;
    HBITMAP picture = nullptr;
};

// The "ProductVersion" of the utility's own version resource, ", " turned into "." twice;
// "1.38.0.0" without a version resource.
std::string UtilityVersion();
