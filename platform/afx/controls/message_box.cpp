// MessageBox: a dialog built in code with the text, an icon and the buttons of its type; it runs
// a nested loop until a button ends it. The owner is disabled meanwhile, as for a modal dialog.
#include "afx/controls/message_box.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"
#include "afx/controls/dialog_manager.h"
#include "win32/window_text.h"

namespace afx {
namespace {

// Shows a message box as a real window and blocks the caller until a button is chosen. MessageBoxA
// first offers the request to an installed hook; if that gives no answer, it builds the box,
// records it in Boxes and puts BoxProcedure in front of the dialog's own procedure. A button click
// stores its id in the record, and the modal loop ends once ResultOf sees it. OpenMessageBoxes,
// ReadMessageBox and AnswerMessageBox let other code find, inspect and answer open boxes. Boxes
// and BoxOrder share boxMutex, while the hook has its own mutex.
struct BoxState {
    WNDPROC dialogProcedure = nullptr;
    int result = 0;
    bool cancellable = false;
    int onlyButton = 0;
};

std::mutex boxMutex;
std::map<HWND, BoxState>& Boxes() {
    static auto* const boxes = new std::map<HWND, BoxState>;
    return *boxes;
}
// Holds the open boxes from oldest to newest, an order that the map, sorted by handle, can't give.
std::vector<HWND>& BoxOrder() {
    static auto* const order = new std::vector<HWND>;
    return *order;
}

std::mutex hookMutex;
MessageBoxHook& Hook() {
    static auto* const hook = new MessageBoxHook;
    return *hook;
}

struct Button {
    int id;
    const char* text;
};

// The order is the one on screen from left to right, and the default button is chosen by its index
// here. At least one button is returned for any type, which the index arithmetic in MessageBoxA
// relies on.
std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

LRESULT BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC next = nullptr;
    {
        std::lock_guard lock(boxMutex);
        const auto found = Boxes().find(box);
        if (found == Boxes().end()) {
            return DefDlgProcA(box, message, wParam, lParam);
        }
        // Copied out so that the call at the end runs without the mutex. That procedure may send
        // the box further messages, which come back here and lock again.
        next = found->second.dialogProcedure;
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            int id = LOWORD(wParam);
            // Escape and the close box answer IDCANCEL only where Cancel is offered; a box with
            // one OK button takes them as OK; Yes/No boxes ignore them.
            if (id == IDCANCEL && !found->second.cancellable) {
                id = found->second.onlyButton;
            }
            if (id != 0 && GetDlgItem(box, id) != nullptr) {
                found->second.result = id;
                PostMessageA(box, WM_NULL, 0, 0);  // wakes the loop inside GetMessage
            }
            return 0;
        }
    }
    return CallWindowProcA(next, box, message, wParam, lParam);
}

// Zero means no answer yet, which works as a marker because BoxProcedure never stores an id of 0.
int ResultOf(HWND box) {
    std::lock_guard lock(boxMutex);
    const auto found = Boxes().find(box);
    return found == Boxes().end() ? 0 : found->second.result;
}

}  // namespace

// The former hook is kept and put back by the destructor, so scopes can be nested as long as they
// end in reverse order.
MessageBoxHookScope::MessageBoxHookScope(MessageBoxHook hook) {
    std::lock_guard lock(hookMutex);
    previous = std::exchange(Hook(), std::move(hook));
}

MessageBoxHookScope::~MessageBoxHookScope() {
    std::lock_guard lock(hookMutex);
    Hook() = std::move(previous);
}

std::vector<HWND> OpenMessageBoxes() {
    std::lock_guard lock(boxMutex);
    // Copied in reverse, so the newest box, the one on top of any nested ones, comes first.
    std::vector<HWND> boxes(BoxOrder().rbegin(), BoxOrder().rend());
    return boxes;
}

// Returns false and leaves the view untouched if the box isn't open. The mutex covers only the
// lookup, since the window calls that follow may reach BoxProcedure, which locks it too.
bool ReadMessageBox(HWND box, MessageBoxView* view) {
    {
        std::lock_guard lock(boxMutex);
        if (Boxes().count(box) == 0) {
            return false;
        }
    }
    view->window = box;
    view->caption = detail::ModelText(box);
    view->text = detail::ModelText(GetDlgItem(box, kMessageBoxTextId));
    view->buttons.clear();
    for (HWND each = GetWindow(box, GW_CHILD); each != nullptr;
         each = GetWindow(each, GW_HWNDNEXT)) {
        // Only buttons have a ButtonState, so the icon and the text are skipped.
        if (ReadControlState<ButtonState>(each)) {
            view->buttons.push_back(GetDlgCtrlID(each));
        }
    }
    return true;
}

// Presses the button as a person would, so the answer takes the usual way through BoxProcedure. It
// is false if the box has no button with this id.
bool AnswerMessageBox(HWND box, int id) {
    const HWND button = GetDlgItem(box, id);
    return button != nullptr && SendMessageA(button, AFXM_INPUT_CLICK, 0, 0) != 0;
}

}  // namespace afx

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    afx::MessageBoxRequest request{owner, text != nullptr ? text : "",
                                   caption != nullptr ? caption : "Error", type};
    {
        afx::MessageBoxHook hook;
        {
            std::lock_guard lock(afx::hookMutex);
            // The hook is copied under the lock but called without it, so it may itself open a
            // message box or install another hook.
            hook = afx::Hook();
        }
        if (hook) {
            // An answer of 0 means that the hook declines, and the real box is shown.
            if (const int answer = hook(request); answer != 0) {
                return answer;
            }
        }
    }
    afx::RegisterControlClasses();
    const std::vector<afx::Button> buttons = afx::ButtonsOf(type);
    // Each button takes 90 units plus a margin of 20, but never less than 240 in all: two buttons
    // need 200 and get 240, three get 290.
    const int width = std::max(240, static_cast<int>(buttons.size()) * 90 + 20);
    const HWND box = CreateWindowExA(
        WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0), kDialogClassName,
        request.caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 200,
        width, 140, owner, nullptr, nullptr, nullptr);
    if (box == nullptr) {
        return 0;
    }
    if ((type & MB_ICONMASK) != 0) {
        CreateWindowExA(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 32, 32, box,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(20)), nullptr, nullptr);
    }
    CreateWindowExA(0, WC_STATICA, request.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 50, 10,
                    width - 60, 60, box,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(afx::kMessageBoxTextId)), nullptr,
                    nullptr);
    // The default button's number sits in bits 8 to 11 of the type: MB_DEFBUTTON2 is 0x100 and
    // gives index 1. A number past the last button is cut back, so MB_DEFBUTTON3 with two buttons
    // also gives 1.
    const std::size_t defaultIndex =
        std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    bool cancellable = false;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const DWORD kind = i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        CreateWindowExA(0, WC_BUTTONA, buttons[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind,
                        10 + static_cast<int>(i) * 90, 80, 80, 24, box,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(buttons[i].id)), nullptr,
                        nullptr);
        cancellable = cancellable || buttons[i].id == IDCANCEL;
    }
    SendMessageA(box, DM_SETDEFID, static_cast<WPARAM>(buttons[defaultIndex].id), 0);
    {
        // The record must exist before BoxProcedure is installed below, as it holds the procedure
        // to which other messages are passed on.
        std::lock_guard lock(afx::boxMutex);
        afx::BoxState state;
        state.dialogProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(box, GWLP_WNDPROC));
        state.cancellable = cancellable;
        state.onlyButton = buttons.size() == 1 ? buttons[0].id : 0;
        afx::Boxes()[box] = state;
        afx::BoxOrder().push_back(box);
    }
    SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(afx::BoxProcedure));
    // An owner that was already disabled, perhaps by another modal window, is left alone here and
    // is not enabled afterwards.
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner) {
        EnableWindow(owner, FALSE);
    }
    ShowWindow(box, SW_SHOW);
    SetFocus(GetDlgItem(box, buttons[defaultIndex].id));
    afx::RunModalLoop(box, [box] { return afx::ResultOf(box) != 0; });
    const int result = afx::ResultOf(box);
    // Done before the box is destroyed: a disabled window can't be activated, so the system would
    // otherwise pass activation to some other window.
    if (disableOwner) {
        EnableWindow(owner, TRUE);
    }
    {
        std::lock_guard lock(afx::boxMutex);
        auto& order = afx::BoxOrder();
        // The box leaves the list of open boxes first, but its record stays until DestroyWindow
        // returns, so that messages sent during destruction still reach the saved dialog
        // procedure.
        order.erase(std::remove(order.begin(), order.end(), box), order.end());
    }
    DestroyWindow(box);
    {
        std::lock_guard lock(afx::boxMutex);
        afx::Boxes().erase(box);
    }
    // The owner may have been destroyed while the loop was running.
    if (owner != nullptr && IsWindow(owner)) {
        SetActiveWindow(owner);
    }
    return result;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::string narrowText = win32::WideToUtf8(text);
    const std::string narrowCaption = win32::WideToUtf8(caption);
    // A null caption is passed on as null rather than as converted text, so that MessageBoxA puts
    // in its default "Error".
    return MessageBoxA(owner, narrowText.c_str(),
                       caption != nullptr ? narrowCaption.c_str() : nullptr, type);
}
