// Message maps: tables that bind window messages, control notifications (with control ids),
// command ids and ranges, registered messages and user messages to handler methods. Each entry
// holds a small function made from the handler by a template, so the handler's signature is
// checked by the compiler and no member-pointer casts are needed.
#pragma once

#include "afx/controls/control_messages.h"
#include "afx/core.h"

// The macros build one static table per class, closed by an empty entry and linked to the base
// class's table through an accessor function, so a search can go from the most derived class
// upwards. A call travels as an AfxCall: the thunk in the matching entry casts the target to the
// class that owns the map, unpacks wParam and lParam into the handler's arguments, and stores the
// handler's answer, if it has one, in result. DECLARE_MESSAGE_MAP goes in the class;
// BEGIN_MESSAGE_MAP, the entries and END_MESSAGE_MAP follow in that order in one source file.
class CCmdTarget;
class CCmdUI;

// One message being dispatched, with the handler's answer.
struct AfxCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0;    // a command's or a notifying control's id
    UINT code = 0;  // a command's notification code
    // UpdateUI passes this on unchecked, so it has to be set before an update handler is called.
    CCmdUI* commandUI = nullptr;
    // Stays 0 unless the thunk stores an answer or a notification handler writes through the
    // pointer it is given.
    LRESULT result = 0;
    // Only ask whether some object on the route handles the command; run nothing.
    bool probe = false;
};

// AFX_ENTRY and ON_REGISTERED_MESSAGE fill this by position, so a change in the order of the
// fields must be made there too.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    // Equal to nID for a single id, so the range includes both ends.
    UINT nLastID;
    // Holds the address and not the number, because a registered message gets its number only at
    // run time. Null for the other kinds of entry.
    const UINT* registered;  // ON_REGISTERED_MESSAGE: the variable holding the number
    // The thunk casts target to the map's class without a check, so an entry may only be run on an
    // object of that class or one derived from it.
    void (*handler)(CCmdTarget* target, AfxCall& call);
};

struct AFX_MSGMAP {
    // A function rather than a pointer to the map: the base map is a local static of its accessor,
    // and this way it can be reached whatever the order of initialisation.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // There is no count; the all-zero entry from END_MESSAGE_MAP marks the end.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Command notification codes of OnCmdMsg.
inline constexpr UINT CN_COMMAND = 0;
// As an unsigned value this is 0xFFFFFFFF, which no 16-bit notification code from a control can
// equal.
inline constexpr UINT CN_UPDATE_COMMAND_UI = static_cast<UINT>(-1);
// Notifications a control gets back from its parent (ON_NOTIFY_REFLECT, ON_CONTROL_REFLECT).
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
// Sent by the framework to views after creation.
inline constexpr UINT WM_INITIALUPDATE = 0x0364;

namespace afx::thunk {

template <class T, auto F>
void Command(CCmdTarget* t, AfxCall&) {
    (static_cast<T*>(t)->*F)();
}
template <class T, auto F>
void CommandRange(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(c.id);
}
// Any nonzero answer becomes 1. Command and CommandRange, in contrast, drop whatever the handler
// returns.
template <class T, auto F>
void CommandEx(CCmdTarget* t, AfxCall& c) {
    c.result = (static_cast<T*>(t)->*F)(c.id) ? 1 : 0;
}
template <class T, auto F>
void UpdateUI(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(c.commandUI);
}
// The handler returns nothing useful here; it answers by writing through the pointer to result,
// and the earlier value stands if it does not.
template <class T, auto F>
void Notify(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(reinterpret_cast<NMHDR*>(c.lParam), &c.result);
}
template <class T, auto F>
void NotifyRange(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(c.id, reinterpret_cast<NMHDR*>(c.lParam), &c.result);
}
// The return value is stored, so a handler declared void does not compile with this thunk.
template <class T, auto F>
void Message(CCmdTarget* t, AfxCall& c) {
    c.result = (static_cast<T*>(t)->*F)(c.wParam, c.lParam);
}
template <class T, auto F>
void Void(CCmdTarget* t, AfxCall&) {
    (static_cast<T*>(t)->*F)();
}
// The answer is stored as it is, not reduced to 0 or 1 as in CommandEx.
template <class T, auto F>
void Bool(CCmdTarget* t, AfxCall& c) {
    c.result = (static_cast<T*>(t)->*F)();
}
template <class T, auto F>
void Timer(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(c.wParam);
}
// A handler's -1 stays -1 in result, which Windows takes as a refusal to create the window.
template <class T, auto F>
void Create(CCmdTarget* t, AfxCall& c) {
    c.result = (static_cast<T*>(t)->*F)(reinterpret_cast<CREATESTRUCTA*>(c.lParam));
}
// Width and height are unsigned 16-bit halves: lParam 0x00C80140 gives 320 by 200.
template <class T, auto F>
void Size(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), LOWORD(static_cast<DWORD_PTR>(c.lParam)),
                             HIWORD(static_cast<DWORD_PTR>(c.lParam)));
}
template <class T, auto F>
void ShowWindow(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
}
// Coordinates are signed, since a captured mouse can be left of or above the window: lParam
// 0x000AFFFB gives x = -5, y = 10, where LOWORD would give 65531 for x.
template <class T, auto F>
void Mouse(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam),
                             CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));
}
// The low half of lParam is the repeat count and the high half the key flags: 0xC01E0001 gives 1
// and 0xC01E.
template <class T, auto F>
void Key(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), LOWORD(static_cast<DWORD_PTR>(c.lParam)),
                             HIWORD(static_cast<DWORD_PTR>(c.lParam)));
}
// The command arrives unmasked. Windows uses its low four bits internally, so a handler should
// compare it after masking with 0xFFF0: 0xF012 becomes 0xF010, SC_MOVE.
template <class T, auto F>
void SysCommand(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), c.lParam);
}
// Handlers that take another window take the class library's object for it (FromHandle).
template <class T, auto F>
void FocusChange(CCmdTarget* t, AfxCall& c);
template <class T, auto F>
void Activate(CCmdTarget* t, AfxCall& c);
template <class T, auto F>
void Scroll(CCmdTarget* t, AfxCall& c);
template <class T, auto F>
void DrawItem(CCmdTarget* t, AfxCall& c) {
    (static_cast<T*>(t)->*F)(static_cast<int>(c.wParam),
                             reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
}
template <class T, auto F>
void PowerBroadcast(CCmdTarget* t, AfxCall& c) {
    c.result = (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), c.lParam);
}

}  // namespace afx::thunk

// The static accessor lets a derived class's map name this one without an object, and the virtual
// one finds the map of the object's real class. The macro ends in a private section, so members
// declared after it are private unless a new access label follows.
#define DECLARE_MESSAGE_MAP()                         \
  protected:                                          \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
  private:

// Leaves a function and its array open, so only entry macros may stand before END_MESSAGE_MAP.
// Being inside a member function, the entries can name private handlers. baseClass should be the
// direct base: naming one further up leaves the maps in between out of the chain.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using ThisClass = theClass;                     \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {
// Closes the array with the empty entry, then links it to the base map. The cast to ThisClass does
// nothing at run time; it keeps the alias in use when a map has no entries.
#define END_MESSAGE_MAP()                                                                        \
    { 0, 0, 0, 0, nullptr, nullptr }                                                             \
    }                                                                                            \
    ;                                                                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
    (void)static_cast<ThisClass*>(nullptr);                                                      \
    return &messageMap;                                                                          \
    }

// kind names a thunk and function a member of the class, inherited ones included; an overloaded
// name fails to compile because its type cannot be deduced. The casts let a negative id such as -1
// into the UINT fields, where braces would otherwise reject it as narrowing.
#define AFX_ENTRY(message, code, id, lastId, kind, function) \
    {message,                                                \
     code,                                                   \
     static_cast<UINT>(id),                                  \
     static_cast<UINT>(lastId),                              \
     nullptr,                                                \
     &afx::thunk::kind<ThisClass, &ThisClass::function>},

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, function) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, Command, function)
#define ON_COMMAND_EX(id, function) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, CommandEx, function)
#define ON_COMMAND_RANGE(first, last, function) \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, first, last, CommandRange, function)
// Shares WM_COMMAND and the id with ON_COMMAND; only the code tells the two entries apart.
#define ON_UPDATE_COMMAND_UI(id, function) \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, UpdateUI, function)
#define ON_CONTROL(code, id, function) AFX_ENTRY(WM_COMMAND, code, id, id, Command, function)
// The handler receives the control's id, so one method can serve a row of controls; ON_CONTROL
// passes it nothing.
#define ON_CONTROL_RANGE(code, first, last, function) \
    AFX_ENTRY(WM_COMMAND, code, first, last, CommandRange, function)
// BN_CLICKED is 0 in Windows, the same as CN_COMMAND, so this entry equals an ON_COMMAND entry for
// the same id. A button and a menu item that share an id therefore share the handler.
#define ON_BN_CLICKED(id, function) ON_CONTROL(BN_CLICKED, id, function)
#define ON_BN_DOUBLECLICKED(id, function) ON_CONTROL(BN_DOUBLECLICKED, id, function)
#define ON_BN_SETFOCUS(id, function) ON_CONTROL(BN_SETFOCUS, id, function)
#define ON_BN_KILLFOCUS(id, function) ON_CONTROL(BN_KILLFOCUS, id, function)
#define ON_EN_CHANGE(id, function) ON_CONTROL(EN_CHANGE, id, function)
#define ON_EN_UPDATE(id, function) ON_CONTROL(EN_UPDATE, id, function)
#define ON_EN_SETFOCUS(id, function) ON_CONTROL(EN_SETFOCUS, id, function)
#define ON_EN_KILLFOCUS(id, function) ON_CONTROL(EN_KILLFOCUS, id, function)
#define ON_EN_MAXTEXT(id, function) ON_CONTROL(EN_MAXTEXT, id, function)
#define ON_CBN_SELCHANGE(id, function) ON_CONTROL(CBN_SELCHANGE, id, function)
#define ON_CBN_SELENDOK(id, function) ON_CONTROL(CBN_SELENDOK, id, function)
#define ON_CBN_EDITCHANGE(id, function) ON_CONTROL(CBN_EDITCHANGE, id, function)
#define ON_CBN_EDITUPDATE(id, function) ON_CONTROL(CBN_EDITUPDATE, id, function)
#define ON_CBN_DROPDOWN(id, function) ON_CONTROL(CBN_DROPDOWN, id, function)
#define ON_CBN_CLOSEUP(id, function) ON_CONTROL(CBN_CLOSEUP, id, function)
#define ON_CBN_SETFOCUS(id, function) ON_CONTROL(CBN_SETFOCUS, id, function)
#define ON_CBN_KILLFOCUS(id, function) ON_CONTROL(CBN_KILLFOCUS, id, function)
#define ON_LBN_SELCHANGE(id, function) ON_CONTROL(LBN_SELCHANGE, id, function)
#define ON_LBN_DBLCLK(id, function) ON_CONTROL(LBN_DBLCLK, id, function)
#define ON_STN_CLICKED(id, function) ON_CONTROL(STN_CLICKED, id, function)
// The ids are 0 because the control handles its own notification. Adding the base keeps it apart
// from WM_COMMAND sent by the control's children: 0xBC00 + 0x0111 = 0xBD11.
#define ON_CONTROL_REFLECT(code, function) \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, Command, function)
#define ON_BN_CLICKED_REFLECT(function) ON_CONTROL_REFLECT(BN_CLICKED, function)

// Notifications (WM_NOTIFY).
#define ON_NOTIFY(code, id, function) AFX_ENTRY(WM_NOTIFY, code, id, id, Notify, function)
#define ON_NOTIFY_RANGE(code, first, last, function) \
    AFX_ENTRY(WM_NOTIFY, code, first, last, NotifyRange, function)
#define ON_NOTIFY_REFLECT(code, function) \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, Notify, function)

// Messages by number.
#define ON_MESSAGE(message, function) AFX_ENTRY(message, 0, 0, 0, Message, function)
// Written out in full because AFX_ENTRY sets the variable's address to null. 0xC000 is the start
// of the range Windows gives to registered messages, not the number to match; that is held in the
// variable, which must outlive the map.
#define ON_REGISTERED_MESSAGE(variable, function) \
    {0xC000, 0, 0, 0, &(variable), &afx::thunk::Message<ThisClass, &ThisClass::function>},
// Uses the Message thunk, so a thread message handler must return a value too.
#define ON_THREAD_MESSAGE(message, function) ON_MESSAGE(message, function)

// Window messages with their unpacked arguments.
#define ON_WM_CREATE() AFX_ENTRY(WM_CREATE, 0, 0, 0, Create, OnCreate)
// From here on the macros fix the handler's name, so the class must declare or inherit a method of
// exactly that name, with arguments that fit the thunk.
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, 0, Void, OnDestroy)
#define ON_WM_NCDESTROY() AFX_ENTRY(WM_NCDESTROY, 0, 0, 0, Void, OnNcDestroy)
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, 0, 0, 0, Void, OnClose)
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, 0, Void, OnPaint)
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, 0, Timer, OnTimer)
#define ON_WM_SIZE() AFX_ENTRY(WM_SIZE, 0, 0, 0, Size, OnSize)
#define ON_WM_SHOWWINDOW() AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, ShowWindow, OnShowWindow)
#define ON_WM_SETFOCUS() AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, FocusChange, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, FocusChange, OnKillFocus)
#define ON_WM_ACTIVATE() AFX_ENTRY(WM_ACTIVATE, 0, 0, 0, Activate, OnActivate)
#define ON_WM_MOUSEMOVE() AFX_ENTRY(WM_MOUSEMOVE, 0, 0, 0, Mouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ENTRY(WM_LBUTTONUP, 0, 0, 0, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ENTRY(WM_RBUTTONUP, 0, 0, 0, Mouse, OnRButtonUp)
// Shares the Key thunk with the key messages, but the first argument is a character here and a
// virtual key code there.
#define ON_WM_CHAR() AFX_ENTRY(WM_CHAR, 0, 0, 0, Key, OnChar)
#define ON_WM_KEYDOWN() AFX_ENTRY(WM_KEYDOWN, 0, 0, 0, Key, OnKeyDown)
#define ON_WM_KEYUP() AFX_ENTRY(WM_KEYUP, 0, 0, 0, Key, OnKeyUp)
#define ON_WM_SYSCOMMAND() AFX_ENTRY(WM_SYSCOMMAND, 0, 0, 0, SysCommand, OnSysCommand)
// Zero from the handler tells Windows that the session may not end.
#define ON_WM_QUERYENDSESSION() AFX_ENTRY(WM_QUERYENDSESSION, 0, 0, 0, Bool, OnQueryEndSession)
#define ON_WM_VSCROLL() AFX_ENTRY(WM_VSCROLL, 0, 0, 0, Scroll, OnVScroll)
#define ON_WM_HSCROLL() AFX_ENTRY(WM_HSCROLL, 0, 0, 0, Scroll, OnHScroll)
#define ON_WM_DRAWITEM() AFX_ENTRY(WM_DRAWITEM, 0, 0, 0, DrawItem, OnDrawItem)
#define ON_WM_POWERBROADCAST() \
    AFX_ENTRY(WM_POWERBROADCAST, 0, 0, 0, PowerBroadcast, OnPowerBroadcast)
