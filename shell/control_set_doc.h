// The utility's document: it holds nothing, and saving and loading do nothing. It exists because
// the window is built by a single-document template.
#pragma once

#include "afxwin.h"

class CControlSetDoc : public CDocument {
    DECLARE_DYNCREATE(CControlSetDoc)
  public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive&) override {}

  protected:
    DECLARE_MESSAGE_MAP()
};
