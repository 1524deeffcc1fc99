// CWinThread, CWinApp, AfxBeginThread and the global calls.
#include "afx/app.h"
#include "afx/main_window.h"

#include <atomic>

#include "afx/controls/control_messages.h"
#include "registry/registry.h"
#include "win32/handles.h"

// Runs threads and the application object on top of the Win32 calls, and keeps the program's
// settings in the registry. AfxBeginThread makes a thread object and creates its thread suspended;
// ThreadEntry then runs either the worker function or the InitInstance, Run and ExitInstance
// sequence. The main thread comes in through AfxWinMain, which needs a CWinApp object constructed
// beforehand. A process-wide pointer names the application and a thread-local one the current
// thread, and the AfxGet calls work from these. SetRegistryKey belongs before the profile calls,
// which without a key return the fallback or FALSE.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

std::atomic<CWinApp*> application{nullptr};
std::atomic<HINSTANCE> resourceHandle{nullptr};
// Stays null on a thread that did not come through ThreadEntry, AfxWinMain or CWinApp::Run;
// AfxGetThread then answers with the application.
thread_local CWinThread* currentThread = nullptr;

DWORD ThreadEntry(LPVOID parameter) {
    auto* thread = static_cast<CWinThread*>(parameter);
    currentThread = thread;
    int exitCode = 0;
    // A worker function replaces the whole sequence: neither InitInstance nor ExitInstance is
    // called for it.
    if (thread->workerProcedure != nullptr) {
        exitCode = static_cast<int>(thread->workerProcedure(thread->workerParameter));
    } else if (thread->InitInstance()) {
        exitCode = thread->Run();
    } else {
        exitCode = thread->ExitInstance();
    }
    AfxUnlockTempMaps();
    currentThread = nullptr;
    // Deletion comes last because the destructor closes the thread handle and no member may be
    // read afterwards; the exit code is kept in a local for that reason.
    if (thread->m_bAutoDelete) {
        delete thread;
    }
    return static_cast<DWORD>(exitCode);
}

}  // namespace

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
    if (m_hThread != nullptr) {
        CloseHandle(m_hThread);
    }
}

BOOL CWinThread::CreateThread(DWORD flags, UINT, void*) {
    // Created suspended first, so the fields are set before the thread can end and delete us.
    m_hThread =
        ::CreateThread(nullptr, 0, &ThreadEntry, this, flags | CREATE_SUSPENDED, &m_nThreadID);
    if (m_hThread == nullptr) {
        return FALSE;
    }
    // This tests the caller's flag, not the one added above: a caller that asked for a suspended
    // thread must resume it itself.
    if ((flags & CREATE_SUSPENDED) == 0) {
        ::ResumeThread(m_hThread);
    }
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

DWORD CWinThread::SuspendThread() {
    return ::SuspendThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int priority) {
    return ::SetThreadPriority(m_hThread, priority);
}

// A thread class that does not override this gets no message loop, since ThreadEntry goes from
// FALSE straight to ExitInstance.
BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return 0;
}

CWnd* CWinThread::GetMainWnd() {
    return m_pMainWnd;
}

BOOL CWinThread::PreTranslateMessage(MSG* message) {
    CWnd* main = GetMainWnd();
    return AfxWalkPreTranslate(main != nullptr ? AfxHwndOf(main) : nullptr, message);
}

BOOL CWinThread::OnIdle(LONG) {
    AfxUnlockTempMaps();
    return FALSE;
}

BOOL CWinThread::PumpMessage() {
    MSG message;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error; both end the loop.
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
        return FALSE;
    }
    // TRUE means the message has been dealt with, so it must not be dispatched as well.
    if (!PreTranslateMessage(&message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return TRUE;
}

int CWinThread::Run() {
    for (;;) {
        MSG peek;
        // Idle work runs once each time the queue is found empty; PumpMessage then blocks in
        // GetMessageA, so the loop does not spin.
        if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            OnIdle(0);
        }
        if (!PumpMessage()) {
            break;
        }
    }
    // The thread's result is what ExitInstance returns, not the code carried by WM_QUIT.
    return ExitInstance();
}

namespace {

// Both forms start the thread suspended, so its priority is set before it runs a line.
CWinThread* StartThread(CWinThread* thread, int priority, UINT stackSize, DWORD flags,
                        void* security) {
    // After a failure ThreadEntry will not run, so nobody else would delete the object.
    if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if ((flags & CREATE_SUSPENDED) == 0) {
        thread->ResumeThread();
    }
    // With m_bAutoDelete set, a running thread deletes this object when it ends. A caller that
    // needs the pointer longer should pass CREATE_SUSPENDED and clear the flag before resuming.
    return thread;
}

}  // namespace

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority, UINT stackSize,
                           DWORD flags, void* security) {
    CObject* object = threadClass != nullptr ? threadClass->CreateObject() : nullptr;
    // A class not derived from CWinThread gives null here, and the object just created is deleted
    // again.
    auto* thread = dynamic_cast<CWinThread*>(object);
    if (thread == nullptr) {
        delete object;
        return nullptr;
    }
    return StartThread(thread, priority, stackSize, flags, security);
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority, UINT stackSize,
                           DWORD flags, void* security) {
    auto* thread = new CWinThread;
    thread->workerProcedure = procedure;
    thread->workerParameter = parameter;
    return StartThread(thread, priority, stackSize, flags, security);
}

CWinApp::CWinApp(LPCTSTR name) {
    if (name != nullptr) {
        appName = name;
        // Points into the appName member, so it stays valid only while that string is unchanged.
        m_pszAppName = appName;
    }
    application.store(this);
}

CWinApp::~CWinApp() {
    // A failed exchange overwrites its first argument, hence the local copy. The pointer is
    // cleared only if it still names this object, so a later application stays registered.
    CWinApp* self = this;
    application.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    currentThread = this;
    // Without a main window nothing would post the quit message through AfxMainWindowGone, so the
    // loop is not entered.
    if (m_pMainWnd == nullptr) {
        return ExitInstance();
    }
    return CWinThread::Run();
}

int CWinApp::ExitInstance() {
    return 0;
}

// A null key becomes an empty string, which still switches the profile calls on. The profile name
// is taken from m_pszAppName at this moment; a later change of that pointer is not followed.
void CWinApp::SetRegistryKey(LPCTSTR key) {
    registryKey = key != nullptr ? key : "";
    m_pszRegistryKey = registryKey;
    m_pszProfileName = m_pszAppName;
}

namespace {

// Key "Vendor", profile "Tool" and section "Window" give Software\Vendor\Tool\Window.
CString SectionPath(const CWinApp& app, LPCTSTR section) {
    CString path = "Software\\";
    path += app.m_pszRegistryKey != nullptr ? app.m_pszRegistryKey : "";
    path += "\\";
    path += app.m_pszProfileName != nullptr ? app.m_pszProfileName : "";
    path += "\\";
    path += section != nullptr ? section : "";
    return path;
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int fallback) {
    HKEY key = nullptr;
    if (m_pszRegistryKey == nullptr || RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(*this, section),
                                                     0, KEY_READ, &key) != ERROR_SUCCESS) {
        return static_cast<UINT>(fallback);
    }
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG status =
        RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type, or one larger than four bytes, counts as absent. A stored -1 comes
    // back as 4294967295 until the caller converts it to int.
    return status == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(fallback);
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR fallback) {
    HKEY key = nullptr;
    const CString otherwise = fallback != nullptr ? fallback : "";
    if (m_pszRegistryKey == nullptr || RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(*this, section),
                                                     0, KEY_READ, &key) != ERROR_SUCCESS) {
        return otherwise;
    }
    char buffer[1024] = {0};
    DWORD type = 0;
    // The last byte is held back so that the zeroed buffer ends in a NUL even if the stored text
    // has none. Data longer than 1023 bytes fails the query and yields the fallback.
    DWORD size = sizeof buffer - 1;
    const LONG status =
        RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? CString(buffer) : otherwise;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
    HKEY key = nullptr;
    if (m_pszRegistryKey == nullptr ||
        RegCreateKeyExA(HKEY_CURRENT_USER, SectionPath(*this, section), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    const DWORD data = static_cast<DWORD>(value);
    const LONG status =
        RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
    HKEY key = nullptr;
    if (m_pszRegistryKey == nullptr ||
        RegCreateKeyExA(HKEY_CURRENT_USER, SectionPath(*this, section), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    LONG status = ERROR_SUCCESS;
    // A null value deletes the entry; deleting one that does not exist returns FALSE.
    if (value == nullptr) {
        status = RegDeleteValueA(key, entry);
    } else {
        const std::string text = value;
        // REG_SZ data counts its NUL: "on" is written as 3 bytes.
        status = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TRUE : FALSE;
}

void CWinApp::LoadStdProfileSettings(UINT) {}

HICON CWinApp::LoadIcon(UINT id) const {
    return LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
}
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const {
    return LoadIconA(nullptr, name);
}
HCURSOR CWinApp::LoadCursor(UINT id) const {
    return LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
}
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const {
    return LoadCursorA(nullptr, name);
}

CWinApp* AfxGetApp() {
    return application.load();
}

CWinThread* AfxGetThread() {
    return currentThread != nullptr ? currentThread : AfxGetApp();
}

CWnd* AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_hInstance != nullptr ? app->m_hInstance
                                                         : win32::MainResourceModule();
}

HINSTANCE AfxGetResourceHandle() {
    // A module set by AfxSetResourceHandle takes precedence; setting null returns to the instance
    // handle.
    const HINSTANCE set = resourceHandle.load();
    return set != nullptr ? set : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) {
    resourceHandle.store(module);
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    HWND owner = main != nullptr ? AfxHwndOf(main) : nullptr;
    // A disabled main window usually has a modal dialog in front of it, so the active window
    // becomes the owner. If none is active, the disabled one is kept.
    if (owner == nullptr || !IsWindowEnabled(owner)) {
        const HWND active = GetActiveWindow();
        owner = active != nullptr ? active : owner;
    }
    CWinApp* app = AfxGetApp();
    const char* caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "";
    return MessageBoxA(owner, text, caption, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(textId);
    return AfxMessageBox(text, type, helpId);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPTSTR commandLine, int show) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    // These fields are filled before InitInstance because it may already read the command line,
    // show state or instance handle.
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = show;
    currentThread = app;
    app->m_nThreadID = GetCurrentThreadId();
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}

// Must run on the thread that owns the window, since PostQuitMessage ends the calling thread's
// loop.
void AfxMainWindowGone(CWnd* window) {
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr && thread->m_pMainWnd == window) {
        thread->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    // Covers a window that is the application's main window but belongs to another thread: the
    // pointer is cleared without a quit message.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == window) {
        app->m_pMainWnd = nullptr;
    }
}
