// The application's documents: templates, File New and Open, the command line, and the
// shell's document types.
#include <cstring>

#include "afx/app.h"
#include "afx/command_line.h"
#include "afx/frame.h"
#include "registry/registry.h"
#include "win32/module.h"

namespace afx {

// Turns the command line into a shell command and carries it out through the application's
// document templates. ParseCommandLine splits the text and feeds each part to ParseParam, which
// records the command and file name in the CCommandLineInfo; ProcessShellCommand then acts on that
// record, so parsing has to come first. The templates sit in a document manager that
// AddDocTemplate creates on first use, and the calls here accept its absence. The same templates
// supply the type ids and extensions that are written to or removed from HKEY_CLASSES_ROOT.
std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> parts;
    if (commandLine == nullptr) {
        return parts;
    }
    std::string current;
    bool quoted = false;
    // Tells an empty quoted part from no part at all: "" yields an empty string, while a run of
    // blanks yields nothing.
    bool any = false;
    for (const char* at = commandLine; *at != '\0'; ++at) {
        if (*at == '"') {
            // Quotes are dropped and only switch the blanks' meaning, so a"b c"d becomes the
            // single part ab cd. An unclosed quote runs to the end of the text.
            quoted = !quoted;
            any = true;
        } else if ((*at == ' ' || *at == '\t') && !quoted) {
            if (any) {
                parts.push_back(current);
            }
            current.clear();
            any = false;
        } else {
            current.push_back(*at);
            any = true;
        }
    }
    if (any) {
        parts.push_back(current);
    }
    return parts;
}

}  // namespace afx

void CCommandLineInfo::ParseParam(LPCTSTR param, BOOL flag, BOOL) {
    const CString text = param;
    if (flag) {
        if (text.CompareNoCase("unregister") == 0 || text.CompareNoCase("unregserver") == 0) {
            m_nShellCommand = AppUnregister;
        } else if (text.CompareNoCase("p") == 0) {
            m_nShellCommand = FilePrint;
        } else if (text.CompareNoCase("pt") == 0) {
            m_nShellCommand = FilePrintTo;
        } else if (text.CompareNoCase("dde") == 0) {
            m_nShellCommand = FileDDE;
        } else if (text.CompareNoCase("embedding") == 0) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (text.CompareNoCase("automation") == 0) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        }
        return;
    }
    // The first file name wins and later ones are dropped.
    if (m_strFileName.IsEmpty()) {
        m_strFileName = text;
        // A command set by an earlier flag is kept: "/p a.txt" stays FilePrint, while "a.txt"
        // alone turns FileNew into FileOpen.
        if (m_nShellCommand == FileNew) {
            m_nShellCommand = FileOpen;
        }
    }
}

void CWinApp::AddDocTemplate(CDocTemplate* documentTemplate) {
    if (!documentManager) {
        documentManager = std::make_shared<CDocManager>();
    }
    documentManager->AddDocTemplate(documentTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR path) {
    // The path goes to the first template whatever its extension; without a template the result is
    // null.
    CDocTemplate* first = documentManager ? documentManager->FirstTemplate() : nullptr;
    return first != nullptr ? first->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew() {
    CDocTemplate* first = documentManager ? documentManager->FirstTemplate() : nullptr;
    if (first != nullptr) {
        // A null path asks the template for a new, empty document.
        first->OpenDocumentFile(nullptr);
    }
}

void CWinApp::OnFileOpen() {
    // No file dialog: the programs' documents hold nothing to open, so File Open is File New.
    OnFileNew();
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) {
        // Sent rather than posted, so the window has handled the close by the time this returns.
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    if (documentManager) {
        documentManager->CloseAllDocuments(endSession);
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    const std::vector<std::string> parts = afx::SplitCommandLine(m_lpCmdLine);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // A lone "-" or "/" is taken as a file name. The quotes are already gone here, so a quoted
        // "-x" is still a flag.
        const bool flag = part.size() > 1 && (part[0] == '-' || part[0] == '/');
        const BOOL last = i + 1 == parts.size() ? TRUE : FALSE;
        info.ParseParam(flag ? part.c_str() + 1 : part.c_str(), flag ? TRUE : FALSE, last);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew: {
            // The program's own File New handler if it maps one, else the framework's.
            AfxCall call;
            call.message = WM_COMMAND;
            if (!OnCmdMsg(ID_FILE_NEW, static_cast<int>(CN_COMMAND), &call)) {
                OnFileNew();
            }
            // Success is judged by the main window, because the program's own handler reports no
            // result.
            return m_pMainWnd != nullptr ? TRUE : FALSE;
        }
        case CCommandLineInfo::FileOpen:
        case CCommandLineInfo::FilePrint:
        case CCommandLineInfo::FilePrintTo:
            // The print commands only open the document here; nothing is printed.
            return OpenDocumentFile(info.m_strFileName) != nullptr ? TRUE : FALSE;
        case CCommandLineInfo::AppUnregister:
            UnregisterShellFileTypes();
            // FALSE tells the caller not to go on into the message loop, as the unregistering was
            // the whole job.
            return FALSE;
        case CCommandLineInfo::FileDDE:
        case CCommandLineInfo::FileNothing:
        default:
            return TRUE;
    }
}

namespace {

bool SetDefaultValue(const CString& path, const CString& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The null value name addresses the key's default value, which is where the shell looks for
    // these entries.
    const LONG status =
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.str().c_str()),
                       static_cast<DWORD>(value.GetLength() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CString ModulePath() {
    char path[260] = {0};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return CString(path);
}

}  // namespace

void CWinApp::RegisterShellFileTypes(BOOL) {
    if (!documentManager) {
        return;
    }
    const CString module = ModulePath();
    for (CDocTemplate* each : documentManager->Templates()) {
        CString typeId;
        CString typeName;
        CString extension;
        if (!each->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty()) {
            continue;
        }
        // The type's own keys come first and the extension last, so an extension is not pointed at
        // a type whose keys could not be written. For type id "Tool.Document" and extension
        // ".tdc", the final step sets the default of ".tdc" to "Tool.Document".
        each->GetDocString(typeName, CDocTemplate::regFileTypeName);
        // A failure (a restricted user cannot write the classes) leaves the rest undone quietly.
        if (!SetDefaultValue(typeId, typeName) ||
            !SetDefaultValue(typeId + "\\DefaultIcon", module + ",0") ||
            !SetDefaultValue(typeId + "\\shell\\open\\command", "\"" + module + "\" \"%1\"")) {
            continue;
        }
        if (each->GetDocString(extension, CDocTemplate::filterExt) && !extension.IsEmpty()) {
            SetDefaultValue(extension, typeId);
        }
    }
}

void CWinApp::UnregisterShellFileTypes() {
    if (!documentManager) {
        return;
    }
    for (CDocTemplate* each : documentManager->Templates()) {
        CString typeId;
        CString extension;
        if (each->GetDocString(typeId, CDocTemplate::regFileTypeId) && !typeId.IsEmpty()) {
            // RegDeleteKeyA refuses a key that still has subkeys, so the order runs from the
            // deepest key up; the empty leaf removes the type id's own key last. Results are
            // ignored, so a missing key does not stop the rest.
            for (const char* leaf :
                 {"\\shell\\open\\command", "\\shell\\open", "\\shell", "\\DefaultIcon", ""}) {
                RegDeleteKeyA(HKEY_CLASSES_ROOT, typeId + leaf);
            }
        }
        if (each->GetDocString(extension, CDocTemplate::filterExt) && !extension.IsEmpty()) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, extension);
        }
    }
}
