/*
 * Supplies the run-time class data through which MFC creates both classes.
 */
#include "ravlance_doc.h"

IMPLEMENT_DYNCREATE(CRavlanCEDoc, CDocument)
IMPLEMENT_DYNCREATE(CRavlanCEView, CView)
