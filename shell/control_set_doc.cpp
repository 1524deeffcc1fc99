/*
 * Supplies the document class the template creates, adding no behaviour of its own.
 */
#include "control_set_doc.h"

IMPLEMENT_DYNCREATE(CControlSetDoc, CDocument)

BEGIN_MESSAGE_MAP(CControlSetDoc, CDocument)
END_MESSAGE_MAP()

BOOL CControlSetDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}
