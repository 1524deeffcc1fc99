// A view on a dialog template: the template's controls are the view's children, data exchange
// works as in a dialog, and the dialog manager's keys (Tab, arrows in groups) work inside it
// after the frame's accelerators.
#pragma once

#include "afx/data_exchange.h"
#include "afx/doc_view.h"

class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
  public:
    explicit CFormView(UINT templateId);
    // Makes the window from the template as a child of `parent` with control id `id`; the
    // rectangle's size, when not empty, replaces the template's.
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC*) override {}

    afx_msg void OnSetFocus(CWnd* oldWindow);

    UINT m_nIDTemplate;

  protected:
    DECLARE_MESSAGE_MAP()
};
