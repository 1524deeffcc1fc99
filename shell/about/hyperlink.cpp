/*
 * Opens a web address and reports failure, and wraps that in a clickable static control. A click
 * runs OpenHyperlink, which tries the shell, then the command registered for ".htm", and warns
 * when neither gives a result above 32. Success sets the visited flag, which TextColor turns into
 * the other colour at the next repaint.
 */
#include "hyperlink.h"

#include "about_text.h"
#include "ravlan_ids.h"
#include "registry/registry.h"
#include "win32/launch.h"

namespace {

constexpr DWORD kLongestCommand = 260;

// The default value of `key` under HKEY_CLASSES_ROOT, at most `limit` bytes; nothing when
// either cannot be read.
bool ReadClassesDefault(const std::string& key, DWORD limit, std::string* value) {
    // The output is written only on success; a value longer than the limit makes the query fail
    // rather than be cut.
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    // One byte more than the query may fill, so the text ends in a NUL even when the stored value
    // has none.
    std::string data(limit + 1, '\0');
    DWORD size = limit;
    DWORD type = 0;
    const LONG status = RegQueryValueExA(opened, nullptr, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(opened);
    // Only plain REG_SZ is accepted; a value of another type, REG_EXPAND_SZ for one, counts as
    // unreadable.
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return false;
    }
    data.resize(std::min<std::size_t>(size, limit));
    *value = data.c_str();  // up to the first NUL
    return true;
}

}  // namespace

INT_PTR OpenHyperlink(HWND owner, const std::string& address) {
    INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW));
    if (result > 32) {
        return result;
    }
    std::string className;
    std::string command;
    // The class name read first forms the key of the second read. If either read fails, the result
    // of ShellExecute stands and the warning describes that one.
    if (ReadClassesDefault(".htm", kLongestCommand, &className) &&
        ReadClassesDefault(className + "\\shell\\open\\command", kLongestCommand, &command)) {
        // WinExec starts only a program of the utility's own installation, never one found in
        // the current directory.
        result = static_cast<INT_PTR>(WinExec(HyperlinkCommand(command, address).c_str(), SW_SHOW));
    }
    if (result <= 32) {
        const std::string text = "Unable to open hyperlink:\n\n" + ShellExecuteErrorText(result);
        CString title;
        title.LoadString(IDS_APP_TITLE);
        ::MessageBoxA(owner, text.c_str(), title, MB_OK | MB_ICONWARNING);
    }
    return result;
}

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CHyperLink::OnClicked() {
    const CWnd* parent = GetParent();
    if (OpenHyperlink(parent != nullptr ? parent->m_hWnd : nullptr, address) > 32) {
        // Set only after a successful open. The repaint makes the dialog ask for the text colour
        // again.
        visited = true;
        Invalidate();
    }
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
    if (const HCURSOR hand = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDCUR_HAND))) {
        ::SetCursor(hand);
        // TRUE ends the handling of the message, so that the cursor just set is not replaced.
        return TRUE;
    }
    return FALSE;
}
