// CDialog: creation from the dialog table, the modal loop, OK and Cancel.
#include "afx/dialog.h"

#include "afx/app.h"
#include "afx/controls/dialog_manager.h"

// Turns a dialog resource into a live window and runs it either modelessly or in a nested message
// loop. Create and DoModal both go through CreateFromTemplate, which sends WM_INITDIALOG so that
// OnInitDialog can fill the controls. OK copies the controls back and, like Cancel, ends in
// EndDialog. For a modal dialog that only records modalResult and sets modalEnded; DoModal sees
// the flag, leaves its loop and destroys the window.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOkCommand)
ON_COMMAND(IDCANCEL, OnCancelCommand)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND parent, bool child) {
    const HINSTANCE module = AfxGetResourceHandle();
    const win32::DialogResource* resource =
        win32::FindDialogResource(module, MAKEINTRESOURCEA(templateId));
    if (resource == nullptr) {
        return FALSE;
    }
    // Attached at WM_NCCREATE by the dialog class's procedure, so WM_CREATE reaches the map.
    extern void AfxSetPendingWindow(CWnd * window);
    AfxSetPendingWindow(this);
    const HWND window = afx::CreateDialogWindow(module, *resource, parent, child);
    // Cleared on failure too, so a window created later is not attached to this dialog by mistake.
    AfxSetPendingWindow(nullptr);
    if (window == nullptr) {
        return FALSE;
    }
    if (m_hWnd == nullptr) {
        SubclassWindow(window);
    }
    const bool visible = (resource->style & WS_VISIBLE) != 0;
    // The handler may destroy the window, which is why the local handle is tested before each
    // later use. A zero result leaves the focus where the handler put it.
    if (SendMessage(WM_INITDIALOG, 0, 0) != 0 && ::IsWindow(window)) {
        afx::FocusFirstControl(window);
    }
    if (visible && ::IsWindow(window)) {
        ::ShowWindow(window, SW_SHOW);
    }
    return ::IsWindow(window) ? TRUE : FALSE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    modal = false;
    return CreateFromTemplate(templateId, parent != nullptr ? AfxHwndOf(parent) : nullptr, false);
}

INT_PTR CDialog::DoModal() {
    CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    HWND ownerWindow = owner != nullptr ? AfxHwndOf(owner) : nullptr;
    if (ownerWindow != nullptr) {
        ownerWindow = GetAncestor(ownerWindow, GA_ROOT);
    }
    // Only an owner that is enabled now is disabled and later re-enabled. A second dialog over an
    // owner already disabled by the first therefore leaves it disabled when it closes.
    const bool disableOwner = ownerWindow != nullptr && ::IsWindowEnabled(ownerWindow);
    if (disableOwner) {
        ::EnableWindow(ownerWindow, FALSE);
    }
    modal = true;
    // Reset before creation because OnInitDialog may already call EndDialog; the loop is then
    // skipped.
    modalEnded = false;
    modalResult = -1;
    if (!CreateFromTemplate(m_nIDTemplate, ownerWindow, false)) {
        if (disableOwner) {
            ::EnableWindow(ownerWindow, TRUE);
        }
        modal = false;
        return -1;
    }
    if (!modalEnded) {
        ShowWindow(SW_SHOW);
        const HWND window = m_hWnd;
        afx::RunModalLoop(window, [this] { return modalEnded; });
    }
    // The owner is enabled before the dialog goes away, since a disabled window cannot take the
    // activation and another window could get it.
    if (disableOwner) {
        ::EnableWindow(ownerWindow, TRUE);
    }
    if (m_hWnd != nullptr) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        DestroyWindow();
    }
    if (ownerWindow != nullptr && ::IsWindow(ownerWindow)) {
        ::SetActiveWindow(ownerWindow);
    }
    modal = false;
    return modalResult;
}

void CDialog::EndDialog(int result) {
    modalResult = result;
    if (modal) {
        modalEnded = true;
        // The loop may be inside GetMessage running a sent message; a posted one wakes it.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd != nullptr) {
        // A modeless dialog is only hidden; its window and handle remain until someone destroys
        // them.
        ShowWindow(SW_HIDE);
    }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // Failed validation keeps the dialog open with modalResult unchanged.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* message) {
    if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) {
        return IsDialogMessageA(m_hWnd, message);
    }
    return FALSE;
}

void CDialog::NextDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

// The final 1 marks the first parameter as a window handle; with 0, as in the two methods above,
// it is a direction.
void CDialog::GotoDlgCtrl(CWnd* control) {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(AfxHwndOf(control)), 1);
}

void CDialog::SetDefID(UINT id) {
    ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0);
}

DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}
