// Notifications to the parent, the class library's creation hook, and the registration of the
// control classes.
#include "afx/controls/control_base.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "win32/window_generic.h"

namespace afx {
namespace {

// Atomic because the hook can be set on one thread while windows are being created on another.
std::atomic<CreationHook> creationHook{nullptr};

}  // namespace

// SendMessageA returns after the parent has handled the command, so the control may be changed by
// the time this returns. The id is cut to 16 bits and shares `wParam` with the code: id 1001 and
// CBN_SELCHANGE (1) give 0x000103E9.
void NotifyParentCommand(HWND control, WORD code) {
    const HWND parent = GetParent(control);
    if (parent == nullptr) {
        return;
    }
    const int id = GetDlgCtrlID(control);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                 reinterpret_cast<LPARAM>(control));
}

// `header` may be the first member of a larger record such as NMUPDOWN; the parent casts the
// pointer back according to the code. The header is filled in even without a parent, in which case
// the answer is 0.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
    const HWND parent = GetParent(control);
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    if (parent == nullptr) {
        return 0;
    }
    return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void SetCreationHook(CreationHook hook) {
    creationHook.store(hook);
}

void RunCreationHook(HWND window) {
    // The pointer is loaded once into a local, so a change of hook between the test and the call
    // cannot make the call go through null.
    if (const CreationHook hook = creationHook.load()) {
        hook(window);
    }
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

bool TakesInput(HWND window) {
    return IsWindowEnabled(window) && IsWindowVisible(window);
}

LRESULT FocusByInput(HWND window) {
    if (!TakesInput(window)) {
        return FALSE;
    }
    SetFocus(window);
    // The focus is read back because a handler that runs during SetFocus may move it elsewhere.
    return GetFocus() == window ? TRUE : FALSE;
}

LRESULT FocusableControlDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == AFXM_INPUT_FOCUS) {
        return FocusByInput(window);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CopyTextOut(const std::string& text, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    // One byte is kept for the terminator, and the cut counts bytes, not characters: "hello" into
    // a buffer of 4 becomes "hel".
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

int CharacterCount(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts one per character,
        // so the two bytes C3 A9 count as 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string FirstCharacters(const std::string& text, int count) {
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls just before the first byte of the character that would exceed `count`,
            // so no character is split. For the bytes 61 C3 A9 62 and a count of 2 it falls at
            // index 3. A count of 0 gives an empty text.
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

void DropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Trailing continuation bytes are removed until the character's first byte has gone too.
        // An empty text stays empty.
        if ((last & 0xC0) != 0x80) {
            break;
        }
    }
}

void RegisterControlClasses() {
    // Initialising a function-local static runs the lambda once, and threads arriving meanwhile
    // wait for it, so later calls cost almost nothing.
    static const bool registered = [] {
        struct Entry {
            const char* name;
            WNDPROC procedure;
            UINT style;
        };
        const Entry entries[] = {
            {WC_BUTTONA, detail::ButtonProcedure, CS_DBLCLKS},
            {WC_EDITA, detail::EditProcedure, CS_DBLCLKS},
            {WC_STATICA, detail::StaticProcedure, 0},
            {WC_COMBOBOXA, detail::ComboBoxProcedure, CS_DBLCLKS},
            {WC_LISTBOXA, detail::ListBoxProcedure, CS_DBLCLKS},
            {WC_LISTVIEWA, detail::ListViewProcedure, CS_DBLCLKS},
            {WC_TABCONTROLA, detail::TabProcedure, CS_DBLCLKS},
            {PROGRESS_CLASSA, detail::ProgressProcedure, 0},
            {UPDOWN_CLASSA, detail::UpDownProcedure, 0},
            {TOOLTIPS_CLASSA, detail::ToolTipProcedure, 0},
            {STATUSCLASSNAMEA, detail::StatusBarProcedure, 0},
            {kDialogClassName, detail::DialogProcedure, CS_DBLCLKS | CS_SAVEBITS},
            {kPopupMenuClassName, detail::PopupMenuProcedure, CS_SAVEBITS},
        };
        for (const Entry& entry : entries) {
            WNDCLASSA windowClass{};
            // CS_GLOBALCLASS lets modules other than the registering one create windows of these
            // classes.
            windowClass.style = entry.style | CS_GLOBALCLASS;
            windowClass.lpfnWndProc = entry.procedure;
            windowClass.lpszClassName = entry.name;
            RegisterClassA(&windowClass);
        }
        return true;
    }();
    (void)registered;
}

namespace detail {

void SetModelText(HWND window, const std::string& text) {
    // Going straight to DefWindowProcA skips the control's own WM_SETTEXT handling.
    DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string ModelText(HWND window) {
    const int length = static_cast<int>(DefWindowProcA(window, WM_GETTEXTLENGTH, 0, 0));
    // WM_GETTEXT counts the terminator in its size, hence the extra byte. The string is then
    // trimmed to the text actually received.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    DefWindowProcA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace detail
}  // namespace afx

void InitCommonControls() {
    afx::RegisterControlClasses();
}

// The requested class set is not looked at: every class is registered whatever the flags say, and
// the pointer is never dereferenced.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    afx::RegisterControlClasses();
    return TRUE;
}
