/*
 * Fills the About box once, when it opens: the utility's own version is a constant, while the
 * driver's version and build are asked of the adapter in CurrentCeSlot, so a slot must be chosen
 * first.
 */
#include "about_dlg.h"

#include <cstdio>

#include "ce_adapter_slot.h"
#include "private_oids.h"
#include "ravlance_ids.h"
#include "uio_requests.h"
#include "win32/ndis_oids.h"

namespace {

constexpr const char* kUtilityVersion = "1.03";

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_VERSION, kUtilityVersion);
    ULONG version = 0;
    ULONG build = 0;
    const LPCWSTR name = CurrentCeSlot->deviceName;
    // Without an answer the version is not known: the box says so rather than show zeros.
    if (UioQueryUlong(UioHandle, name, OID_GEN_VENDOR_DRIVER_VERSION, &version) == 0 &&
        UioQueryUlong(UioHandle, name, OID_KS_DRIVER_BUILD, &build) == 0) {
        // The high 16 bits are the major number and the low 16 the minor: 0x00020005 with build 7
        // gives "2.5.007".
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%03d", static_cast<int>(version >> 16),
                      static_cast<int>(version & 0xFFFF), static_cast<int>(build));
        SetDlgItemText(IDC_ABOUT_DRIVER_VERSION, text);
    } else {
        SetDlgItemText(IDC_ABOUT_DRIVER_VERSION, "Unknown");
    }
    // The static control uses the bitmap without owning it, so the bitmap is a member and lasts as
    // long as the dialog.
    if (picture.LoadBitmap(IDB_ABOUT)) {
        SendDlgItemMessage(IDC_ABOUT_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                           reinterpret_cast<LPARAM>(picture.GetSafeHandle()));
    }
    return TRUE;
}
