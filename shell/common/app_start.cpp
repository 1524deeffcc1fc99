/*
 * Runs the last start-up steps; a refused command line returns before the main window is touched.
 */
#include "app_start.h"

BOOL OpenDocumentAndShow(CWinApp& app) {
    CCommandLineInfo commandLine;
    app.ParseCommandLine(commandLine);
    if (!app.ProcessShellCommand(commandLine)) {
        return FALSE;
    }
    app.m_pMainWnd->ShowWindow(SW_SHOW);
    app.m_pMainWnd->UpdateWindow();
    return TRUE;
}
