// The utility's application: start-up in its fixed order (the registry key of its profile, the
// system's version, the two registered messages, the single-instance handshake, the document
// template, the command line, the window shown).
#pragma once

#include "afxwin.h"
#include "os_info.h"
#include "ravlan_handshake.h"

// "CheckRavlanIsRunning" and "CloseExitRavlan", registered at start-up (0 before).
extern UINT CheckRavlanIsRunningMessage;
extern UINT CloseExitRavlanMessage;

// How long start-up waits for a window of the utility's title to answer the handshake: a window
// that never answers must not hold the new instance for ever.
inline constexpr UINT HandshakeTimeoutMs = 2000;

class CControlSetApp : public CWinApp {
  public:
    CControlSetApp();
    BOOL InitInstance() override;

    const OsInfo& Os() const { return os; }

  protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

  private:
    // True when another instance answered the handshake; it is brought to the front.
    bool AnotherInstanceAnswers();

    OsInfo os;
};

// The running application's OsInfo; read afresh when the application is not a CControlSetApp.
OsInfo RavlanOsInfo();
