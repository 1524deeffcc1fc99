// The document and the generated view of RavlanCE's single-document template: neither holds data
// or behaviour; the form view is the window the user sees.
#pragma once

#include "afxwin.h"

class CRavlanCEDoc : public CDocument {
    DECLARE_DYNCREATE(CRavlanCEDoc)
};

class CRavlanCEView : public CView {
    DECLARE_DYNCREATE(CRavlanCEView)
  public:
    void OnDraw(CDC*) override {}
};
