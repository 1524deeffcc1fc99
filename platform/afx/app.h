// Threads and the application: CWinThread (user-interface and worker threads, created from a
// run-time class, suspended and resumed), CWinApp (InitInstance, Run, ExitInstance, the profile
// in the registry), and the global calls programs use.
#pragma once

#include <memory>

#include "afx/wnd.h"
#include "win32/thread.h"

class CDocManager;
class CDocTemplate;
class CDocument;
class CCommandLineInfo;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
  public:
    CWinThread();
    ~CWinThread() override;
    CWnd* m_pMainWnd = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
    DWORD ResumeThread();
    DWORD SuspendThread();
    BOOL SetThreadPriority(int priority);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual BOOL OnIdle(LONG count);
    virtual CWnd* GetMainWnd();
    BOOL PumpMessage();

    // A worker thread made from a function (AfxBeginThread's other form).
    using Procedure = UINT (*)(LPVOID);
    Procedure workerProcedure = nullptr;
    LPVOID workerParameter = nullptr;
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
  public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    // The profile: HKEY_CURRENT_USER\Software\<registry key>\<application>\<section>.
    void SetRegistryKey(LPCTSTR key);
    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int fallback);
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR fallback = nullptr);
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    void LoadStdProfileSettings(UINT recentFiles = 4);
    void Enable3dControls() {}
    HICON LoadIcon(UINT id) const;
    HICON LoadStandardIcon(LPCTSTR name) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCTSTR name) const;

    // Documents (app_documents.cpp): the templates (the application deletes them), File New
    // and Open through the first template, the command line and the shell's file types.
    void AddDocTemplate(CDocTemplate* documentTemplate);
    virtual CDocument* OpenDocumentFile(LPCTSTR path);
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    // Closes the main window as a person would (WM_CLOSE), which ends Run.
    afx_msg void OnAppExit();
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    void EnableShellOpen() {}
    // The document type of each template under HKEY_CLASSES_ROOT: the extension names the type
    // id, the type id has the type name and an open command; failures (a restricted user) are
    // silent, as the programs expect.
    void RegisterShellFileTypes(BOOL compatibility = FALSE);
    void UnregisterShellFileTypes();
    void CloseAllDocuments(BOOL endSession);
    std::shared_ptr<CDocManager> documentManager;

  private:
    CString appName;
    CString registryKey;
};

using AFX_THREADPROC = UINT (*)(LPVOID);
CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter,
                           int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, void* security = nullptr);
CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// A message box owned by the main window (or the active one), captioned with the application's
// name.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));
// Runs the application object: InitInstance, then Run (or ExitInstance when it fails).
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPTSTR commandLine, int show);
