// What both editions' applications do the same way at start.
#pragma once

#include "afxwin.h"

// The end of an edition's InitInstance: the command line processed (which opens the one
// document with its frame and view) and the main window shown. FALSE when the command line
// could not be carried out.
BOOL OpenDocumentAndShow(CWinApp& app);
