/*
 * Fills the dialog once, in OnInitDialog, and afterwards answers colour and paint requests. The
 * utility's version comes from the running program's own file, while the library text and picture
 * are fetched in one pass between loading and freeing the module. The decoded bitmap is the state
 * handed from that pass to OnPaint, and the destructor deletes it. A null bitmap means that there
 * is nothing to draw, so a failed load needs no other flag.
 */
#include "about_dlg.h"

#include <span>
#include <vector>

#include "about_picture.h"
#include "about_text.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"
#include "win32/module.h"
#include "win32/resource_version.h"

namespace {

constexpr const char* kResourceLibrary = "Ravres.dll";
constexpr const char* kPictureType = "Halvo_BMP";
constexpr UINT kPictureId = 1;
// Returned as it stands, without passing through UtilityVersionText.
constexpr const char* kNoVersionResource = "1.38.0.0";

}  // namespace

std::string UtilityVersion() {
    char path[260] = {0};
    GetModuleFileNameA(nullptr, path, sizeof path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    std::vector<BYTE> block(size);
    CString query;
    query.LoadString(IDS_VERSION_BLOCK);
    query += "ProductVersion";
    LPVOID value = nullptr;
    UINT length = 0;
    // The order of the tests matters: a size of 0 ends the chain before the empty block is used.
    // On success value points into block, so the text has to be copied into the returned string
    // before block is destroyed.
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), query, &value, &length) || value == nullptr) {
        return kNoVersionResource;
    }
    return UtilityVersionText(static_cast<const char*>(value));
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HBRUSH CAboutDlg::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    // Compares window handles, not CWnd pointers, so the link is recognised whichever object wraps
    // it.
    if (control == nullptr || control->m_hWnd != link.m_hWnd) {
        return CDialog::OnCtlColor(dc, control, ctlColor);
    }
    dc->SetTextColor(link.TextColor());
    dc->SetBkMode(TRANSPARENT);
    // A hollow brush paints nothing behind the text. It is a stock object, so nobody has to delete
    // it.
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

CAboutDlg::CAboutDlg(ULONG version, ULONG build)
    : CDialog(IDD), driverVersion(version), driverBuild(build) {}

CAboutDlg::~CAboutDlg() {
    if (picture != nullptr) {
        DeleteObject(picture);
    }
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_DRIVER_VERSION, DriverVersionText(driverVersion, driverBuild).c_str());
    SetDlgItemText(IDC_ABOUT_UTILITY_VERSION, UtilityVersion().c_str());
    // The address to open and the text on show are set separately; changing one does not change
    // the other.
    if (link.SubclassDlgItem(IDC_ABOUT_HYPERLINK, this)) {
        link.SetAddress(MakerWebAddress);
        link.SetWindowText(MakerWebAddress);
    }
    TakeFromResourceLibrary();
    return TRUE;
}

// The library is freed again at once: its text is copied and its picture decoded.
void CAboutDlg::TakeFromResourceLibrary() {
    const HMODULE library = LoadLibraryA(kResourceLibrary);
    if (library == nullptr) {
        return;
    }
    char text[512] = {0};
    // A result of 0 means no such string, and the control then keeps the text it had.
    if (LoadStringA(library, IDS_RAVRES_TEXT, text, sizeof text) > 0) {
        SetDlgItemText(IDC_ABOUT_LIBRARY_TEXT, text);
    }
    LoadPicture(library);
    FreeLibrary(library);
}

void CAboutDlg::LoadPicture(HMODULE library) {
    const HRSRC found = FindResourceA(library, MAKEINTRESOURCEA(kPictureId), kPictureType);
    if (found == nullptr) {
        PictureError("FindResource() Failed\t");
        return;
    }
    const HGLOBAL loaded = LoadResource(library, found);
    if (loaded == nullptr) {
        PictureError("LoadResource() Failed\t");
        return;
    }
    const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    if (bytes == nullptr) {
        PictureError("LockResource() Failed\t");
        return;
    }
    const DWORD size = SizeofResource(library, found);
    std::vector<BYTE> copy;
    try {
        // Exactly the resource's size is copied. A size of 0 gives an empty vector, which
        // DecodePicture refuses, so that case ends in the last error below.
        copy.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        PictureError("Can not allocate enough memory\t");
        return;
    }
    picture = DecodePicture(copy);
    if (picture == nullptr) {
        PictureError("IPicture interface is not supported\t");
    }
}

// The box is modal: initialisation waits here until it is dismissed, then goes on without a
// picture.
void CAboutDlg::PictureError(const char* text) {
    ::MessageBoxA(m_hWnd, text, "Error", MB_OK);
}

void CAboutDlg::OnPaint() {
    // Constructed before the early return on purpose: it validates the update region, and without
    // that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (picture == nullptr) {
        return;
    }
    const HDC memory = CreateCompatibleDC(dc.m_hDC);
    const HGDIOBJ old = SelectObject(memory, picture);
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    const RECT& r = PictureRect;
    // Scales the whole bitmap into PictureRect, which is 332 - 240 = 92 wide and 138 - 20 = 118
    // high.
    StretchBlt(dc.m_hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap must be out of the memory DC before that is deleted, and a bitmap still selected
    // into a DC cannot be deleted by the destructor.
    SelectObject(memory, old);
    DeleteDC(memory);
}
