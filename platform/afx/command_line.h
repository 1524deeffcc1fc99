// The command line as the class library reads it: the first plain parameter is a file to open,
// a few flags choose another shell command, anything else is ignored. The suite's programs
// have no options of their own, so the default (a new empty document) is what they run.
#pragma once

#include <string>
#include <vector>

#include "afx/core.h"

class CCommandLineInfo : public CObject {
  public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1,
    };
    CCommandLineInfo() = default;
    // One parameter without its leading '-' or '/' when `flag`; `last` for the final one.
    virtual void ParseParam(LPCTSTR param, BOOL flag, BOOL last);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
};

namespace afx {
// Splits a command line into parameters: blanks separate them, double quotes group blanks into
// one and are dropped.
std::vector<std::string> SplitCommandLine(const char* commandLine);
}  // namespace afx
