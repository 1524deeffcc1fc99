// The tray program's application: one instance per desktop (a second start brings back the
// first one's icon and ends), and the hidden TrayWindow as its main window.
#pragma once

#include "afxwin.h"

// How long a start waits for a window titled "Skylet" to answer the handshake before taking it
// for a foreign one.
inline constexpr UINT TrayHandshakeTimeoutMs = 2000;

class TrayApp : public CWinApp {
  public:
    TrayApp();
    BOOL InitInstance() override;
    HICON ProgramIcon() const { return programIcon; }

  private:
    // A running Skylet answered the handshake and was asked to show its icon again.
    bool AnotherInstanceAnswers();

    HICON programIcon = nullptr;
};
