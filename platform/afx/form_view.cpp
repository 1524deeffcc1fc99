// CFormView: a child dialog window made from the view's template.
#include "afx/form_view.h"

#include "afx/app.h"
#include "afx/controls/dialog_manager.h"
#include "afx/frame.h"

IMPLEMENT_DYNAMIC(CFormView, CView)

BEGIN_MESSAGE_MAP(CFormView, CView)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void AfxSetPendingWindow(CWnd* window);

CFormView::CFormView(UINT templateId) : m_nIDTemplate(templateId) {}

BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       void*) {
    const HINSTANCE module = AfxGetResourceHandle();
    const win32::DialogResource* resource =
        win32::FindDialogResource(module, MAKEINTRESOURCEA(m_nIDTemplate));
    if (resource == nullptr) {
        return FALSE;
    }
    // Attached at WM_NCCREATE by the dialog class's procedure, so the view's map sees WM_CREATE.
    AfxSetPendingWindow(this);
    const HWND window = afx::CreateDialogWindow(module, *resource, AfxHwndOf(parent), true);
    AfxSetPendingWindow(nullptr);
    if (window == nullptr) {
        return FALSE;
    }
    if (m_hWnd == nullptr) {
        SubclassWindow(window);
    }
    SetDlgCtrlID(static_cast<int>(id));
    // The client edge of a view; the template's size unless the caller gave one.
    if ((style & WS_BORDER) != 0) {
        ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    }
    const CRect wanted(rect);
    if (!wanted.IsRectEmpty()) {
        MoveWindow(wanted.left, wanted.top, wanted.Width(), wanted.Height(), FALSE);
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    if ((style & WS_VISIBLE) != 0 && ::IsWindow(window)) {
        ::ShowWindow(window, SW_SHOW);
    }
    return ::IsWindow(window) ? TRUE : FALSE;
}

BOOL CFormView::PreTranslateMessage(MSG* message) {
    if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) {
        return FALSE;
    }
    // The frame's accelerators come before the dialog manager, which would take every key.
    if (CFrameWnd* frame = GetParentFrame();
        frame != nullptr && frame->PreTranslateMessage(message)) {
        return TRUE;
    }
    return IsDialogMessageA(m_hWnd, message);
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}

void CFormView::OnSetFocus(CWnd*) {
    // The view passes the focus on to its first control, as a dialog does.
    if (m_hWnd != nullptr) {
        afx::FocusFirstControl(m_hWnd);
    }
}
