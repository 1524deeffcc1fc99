// The control classes' calls that do more than one message, and their creation.
#include "afx/control_classes.h"

#include <map>
#include <memory>
#include <mutex>

#include "afx/app.h"

// Carries out the control calls that need a structure, a buffer or several steps, and creates the
// control windows. Most calls fill a Win32 structure and send one message, with the shorter
// overloads passing their arguments on to the fullest one. Texts of unknown length are read in two
// steps, the length first and then the characters. The image list, GDI and menu objects work on
// handles instead of messages: they destroy what they hold in their destructors, except for the
// temporary menu objects, which a map kept per thread owns and which only name a menu.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CWnd)

namespace {

// Shared by the controls that are created as children with a caller's rectangle. WS_CHILD is added
// here, so a caller's style need not include it.
BOOL CreateControl(CWnd& control, LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rect,
                   CWnd* parent, UINT id) {
    return control.CreateEx(0, className, text, style | WS_CHILD, rect, parent, id);
}

}  // namespace

BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, WC_BUTTONA, text, style, rect, parent, id);
}
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
    SendMessage(BM_SETSTYLE, style, redraw);
}
// The control hands back the bitmap it showed before. Neither that one nor the new one is
// destroyed here, so both stay the caller's concern.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP));
}
HICON CButton::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(
        SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
HICON CButton::GetIcon() const {
    return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON));
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, WC_EDITA, "", style, rect, parent, id);
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, WC_STATICA, text, style, rect, parent, id);
}
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}
// The STM_SETICON message takes the icon in its first parameter, unlike STM_SETIMAGE above, which
// has the image type there and the handle in the second.
HICON CStatic::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}
HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(SendMessage(STM_GETICON));
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, WC_COMBOBOXA, "", style, rect, parent, id);
}
void CComboBox::GetLBText(int index, CString& text) const {
    const int length = GetLBTextLen(index);
    // A bad index gives a negative length (CB_ERR is -1), which must not reach the buffer call;
    // the caller gets an empty text.
    if (length < 0) {
        text.Empty();
        return;
    }
    // The buffer pointer picks the overload that sends CB_GETLBTEXT, so this is no recursion. The
    // buffer has room for the terminator beyond the length asked for.
    GetLBText(index, text.GetBufferSetLength(length));
    text.ReleaseBuffer(length);
}

// Works as CComboBox::GetLBText does, but sends both messages itself since the list box class has
// no raw buffer overload.
void CListBox::GetText(int index, CString& text) const {
    const int length = static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
    if (length < 0) {
        text.Empty();
        return;
    }
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
    text.ReleaseBuffer(length);
}

CImageList::~CImageList() {
    DeleteImageList();
}
BOOL CImageList::Create(int width, int height, UINT flags, int initial, int grow) {
    // Any list already held is destroyed first, so one object can be created again and again;
    // after a failed call it holds no list.
    DeleteImageList();
    handle = ImageList_Create(width, height, flags, initial, grow);
    m_hImageList = handle;
    return handle != nullptr ? TRUE : FALSE;
}
// Makes a list from one bitmap resource holding the images side by side. The width is that of one
// image and the height is the bitmap's: a 64 by 16 bitmap with width 16 gives four images.
BOOL CImageList::Create(UINT bitmapId, int width, int grow, COLORREF mask) {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) {
        return FALSE;
    }
    BITMAP info{};
    bitmap.GetBitmap(&info);
    if (!Create(width, info.bmHeight, ILC_COLOR | ILC_MASK, 0, grow)) {
        return FALSE;
    }
    // Adding gives the index of the first new image, or -1 on failure, so index 0 is a success.
    // The local bitmap can be deleted on return because the list keeps its own copy of the pixels.
    return Add(&bitmap, mask) >= 0 ? TRUE : FALSE;
}
// Pixels of the mask colour become the transparent ones; the overload below takes a ready-made
// mask bitmap instead, or none.
int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    return ImageList_AddMasked(handle, *bitmap, mask);
}
int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Add(handle, *bitmap, mask != nullptr ? static_cast<HBITMAP>(*mask) : nullptr);
}
int CImageList::Add(HICON icon) {
    return ImageList_AddIcon(handle, icon);
}
int CImageList::GetImageCount() const {
    return ImageList_GetImageCount(handle);
}
// Clears both copies of the handle, so a second call, or the destructor after a call by hand,
// finds nothing to destroy and gives FALSE.
BOOL CImageList::DeleteImageList() {
    if (handle == nullptr) {
        return FALSE;
    }
    ImageList_Destroy(handle);
    handle = nullptr;
    m_hImageList = nullptr;
    return TRUE;
}

CGdiObject::~CGdiObject() {
    DeleteObject();
}
BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) {
        return FALSE;
    }
    const BOOL result = ::DeleteObject(m_hObject);
    // The handle is forgotten whatever the result, so the destructor does not try the same object
    // again.
    m_hObject = nullptr;
    return result;
}
// Takes the object over: from here on the destructor deletes it. A handle already held is
// overwritten without being deleted, so call DeleteObject or Detach first when there is one.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    m_hObject = object;
    return object != nullptr ? TRUE : FALSE;
}
// Gives the handle up without deleting it; the caller must see to it from then on.
HGDIOBJ CGdiObject::Detach() {
    return std::exchange(m_hObject, nullptr);
}

BOOL CBitmap::LoadBitmap(UINT id) {
    return LoadBitmap(MAKEINTRESOURCEA(id));
}
BOOL CBitmap::LoadBitmap(LPCTSTR name) {
    // The former bitmap goes before the load, so after a failure the object is empty and does not
    // still show the old one.
    DeleteObject();
    m_hObject = LoadBitmapA(AfxGetResourceHandle(), name);
    return m_hObject != nullptr ? TRUE : FALSE;
}
int CBitmap::GetBitmap(BITMAP* bitmap) const {
    return GetObjectA(m_hObject, sizeof(BITMAP), bitmap);
}

namespace {
// Temporaries name menus they do not own; they let go of them before the map goes at the
// thread's end, so their destructors destroy nothing and do not look into a dying map.
struct TemporaryMenus : std::map<HMENU, std::unique_ptr<CMenu>> {
    ~TemporaryMenus() {
        for (auto& [menu, object] : *this) {
            object->Detach();
        }
    }
};
// One map per thread: the same menu handle asked for on two threads gives two different objects.
thread_local TemporaryMenus temporaryMenus;
}  // namespace

CMenu::~CMenu() {
    DestroyMenu();
}
// Gives the thread's temporary object for a menu, made on first use and the same one at each later
// call. The map owns it, so a caller must not delete it. A null handle gives null, which lets
// GetSubMenu pass on the answer for an item without a submenu.
CMenu* CMenu::FromHandle(HMENU menu) {
    if (menu == nullptr) {
        return nullptr;
    }
    auto& slot = temporaryMenus[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
    }
    // Set at each call, not only when the object is new, because a caller may have detached or
    // attached the temporary in the meantime.
    slot->m_hMenu = menu;  // a temporary never destroys the menu it names
    return slot.get();
}
// Takes the menu over, null included, and reports whether there is one; the create and load calls
// go through here. A menu held before is overwritten and not destroyed, so detach or destroy it
// first.
BOOL CMenu::Attach(HMENU menu) {
    m_hMenu = menu;
    return menu != nullptr ? TRUE : FALSE;
}
HMENU CMenu::Detach() {
    return std::exchange(m_hMenu, nullptr);
}
BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}
BOOL CMenu::LoadMenu(UINT id) {
    return Attach(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)));
}
BOOL CMenu::LoadMenu(LPCTSTR name) {
    return Attach(LoadMenuA(AfxGetResourceHandle(), name));
}
BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) {
        return FALSE;
    }
    // Only the temporary itself is refused. An object that owns a menu still destroys it when
    // FromHandle has been called for the same handle, because the map then holds a different
    // object under that key.
    if (auto found = temporaryMenus.find(m_hMenu);
        found != temporaryMenus.end() && found->second.get() == this) {
        return FALSE;
    }
    const BOOL result = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return result;
}
CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::GetSubMenu(m_hMenu, position));
}
// A failed count of -1 comes out as 0xFFFFFFFF through the cast, so compare before using it as a
// loop bound.
UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}
UINT CMenu::GetMenuState(UINT id, UINT flags) const {
    return ::GetMenuState(m_hMenu, id, flags);
}
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    // With no buffer the call only gives the length. The second call passes one more for the
    // terminator: "Open" has length 4 and is fetched with 5.
    const int length = GetMenuStringA(m_hMenu, id, nullptr, 0, flags);
    GetMenuStringA(m_hMenu, id, text.GetBufferSetLength(length), length + 1, flags);
    text.ReleaseBuffer(length);
    return length;
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    return AppendMenuA(m_hMenu, flags, id, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    return InsertMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    return ModifyMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    return ::DeleteMenu(m_hMenu, position, flags);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::RemoveMenu(m_hMenu, position, flags);
}
// Gives the item's former check state, or 0xFFFFFFFF when there is no such item.
UINT CMenu::CheckMenuItem(UINT id, UINT check) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, id, check));
}
UINT CMenu::EnableMenuItem(UINT id, UINT enable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, id, enable));
}
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, AfxHwndOf(owner), rect);
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, WC_LISTVIEWA, "", style, rect, parent, id);
}
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    info.pszText = const_cast<LPSTR>(heading);
    info.fmt = format;
    // A width or subitem of -1 means not given: its mask bit stays clear and the control ignores
    // the field.
    if (width != -1) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1) {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return InsertColumn(column, &info);
}
int CListCtrl::InsertColumn(int column, const LVCOLUMNA* info) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column),
                                        reinterpret_cast<LPARAM>(info)));
}
int CListCtrl::InsertItem(int item, LPCTSTR text) {
    return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0);
}
int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}
// The other text overloads end here. The mask decides which fields count, so the zeros they pass
// for state and data have no effect.
int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image,
                          LPARAM data) {
    LVITEMA info{};
    info.mask = mask;
    info.iItem = item;
    // The structure serves reading as well, so its text pointer is not const; inserting only reads
    // through it.
    info.pszText = const_cast<LPSTR>(text);
    info.state = state;
    info.stateMask = stateMask;
    info.iImage = image;
    info.lParam = data;
    return InsertItem(&info);
}
// No mask is needed: the row travels in the message's first parameter, and only the subitem and
// text fields are used.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    LVITEMA info{};
    info.iSubItem = subItem;
    info.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}
int CListCtrl::GetItemText(int item, int subItem, LPTSTR text, int size) const {
    LVITEMA info{};
    info.iSubItem = subItem;
    info.pszText = text;
    info.cchTextMax = size;
    return static_cast<int>(
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}
CString CListCtrl::GetItemText(int item, int subItem) const {
    // Holds at most 1023 characters and the terminator; a longer text is cut. Zeroed first, so it
    // is a valid empty string if nothing is written.
    char buffer[1024] = {0};
    GetItemText(item, subItem, buffer, sizeof buffer);
    return CString(buffer);
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEMA info{};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    info.lParam = static_cast<LPARAM>(data);
    return SetItem(&info);
}
// Gives 0 when the row cannot be read, which looks the same as a stored 0.
DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEMA info{};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}
// Only the bits in the mask change: state 0 with mask LVIS_SELECTED deselects the row and leaves
// its focus alone.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMA info{};
    info.state = state;
    info.stateMask = mask;
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}
// Row 0 must differ from the end mark, so a position is the row plus one: row 0 gives 1, and no
// selection gives -1 + 1 = 0, a null position.
CListCtrl::POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}
// Returns the row the position stands for and moves the position to the next selected row. With
// rows 2 and 5 selected, position 3 gives row 2 and becomes 6; the next call gives row 5 and
// leaves 0. Call it only while the position is not null.
int CListCtrl::GetNextSelectedItem(POSITION& position) const {
    const int item = static_cast<int>(reinterpret_cast<INT_PTR>(position)) - 1;
    const int next = GetNextItem(item, LVNI_SELECTED);
    position = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
    return item;
}
// Passes the list's handle, or null to take the list away. The result is always null, so a caller
// who needs the former list must ask GetImageList beforehand.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                reinterpret_cast<LPARAM>(list != nullptr ? list->GetSafeHandle() : nullptr));
    return nullptr;
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, WC_TABCONTROLA, "", style, rect, parent, id);
}
LONG CTabCtrl::InsertItem(int item, LPCTSTR text) {
    return InsertItem(TCIF_TEXT, item, text, 0, 0);
}
LONG CTabCtrl::InsertItem(int item, LPCTSTR text, int image) {
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, item, text, image, 0);
}
// Fills the structure for the shorter overloads; the tab's index is not part of it and goes with
// the message.
LONG CTabCtrl::InsertItem(UINT mask, int item, LPCTSTR text, int image, LPARAM data) {
    TCITEMA info{};
    info.mask = mask;
    info.pszText = const_cast<LPSTR>(text);
    info.iImage = image;
    info.lParam = data;
    return InsertItem(item, &info);
}
CImageList* CTabCtrl::SetImageList(CImageList* list) {
    SendMessage(TCM_SETIMAGELIST, 0,
                reinterpret_cast<LPARAM>(list != nullptr ? list->GetSafeHandle() : nullptr));
    return nullptr;
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, PROGRESS_CLASSA, "", style, rect, parent, id);
}
// Both limits come back through the structure, and the message's own result is not used.
void CProgressCtrl::GetRange(int& low, int& high) const {
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    low = range.iLow;
    high = range.iHigh;
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, UPDOWN_CLASSA, "", style, rect, parent, id);
}
// The former buddy comes back as FromHandle's object for its window.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(AfxHwndOf(buddy)))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
    return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
}

// A tooltip is a popup, not a child, so the parent acts as its owner and there is no control id.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | style, 0, 0, 0, 0,
                    AfxHwndOf(parent), nullptr);
}
BOOL CToolTipCtrl::AddTool(CWnd* window, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    // Window and id together name the tool. UpdateTipText and DelTool must pass the same pair to
    // reach it.
    info.hwnd = AfxHwndOf(window);
    info.uId = id;
    info.lpszText = const_cast<LPSTR>(text);
    // Without a rectangle the field stays all zero from the initialisation.
    if (rect != nullptr) {
        info.rect = *rect;
    }
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}
// The text is loaded into a local string, which lives until the message has been handled because
// SendMessage waits for it.
BOOL CToolTipCtrl::AddTool(CWnd* window, UINT textId, LPCRECT rect, UINT_PTR id) {
    CString text;
    text.LoadString(textId);
    return AddTool(window, text, rect, id);
}
void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR id) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = AfxHwndOf(window);
    info.uId = id;
    info.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}
void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* window, UINT_PTR id) {
    CString text;
    text.LoadString(textId);
    UpdateTipText(text, window, id);
}
void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR id) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = AfxHwndOf(window);
    info.uId = id;
    SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CWnd::CreateEx(0, STATUSCLASSNAMEA, "", style | WS_CHILD, 0, 0, 0, 20, AfxHwndOf(parent),
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}
// The separate control style is ignored; the rest goes to Create.
BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id) {
    return Create(parent, style, id);
}
// Sets up one pane for each id and fills it from the string table. A null or empty list is refused
// and leaves the present panes alone.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    if (ids == nullptr || count <= 0) {
        return FALSE;
    }
    // Kept so that CommandToIndex can find a pane by its id later.
    indicators.assign(ids, ids + count);
    std::vector<int> rights(static_cast<std::size_t>(count), -1);
    // The parts must exist before the loop below sets their texts.
    SendMessage(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rights.data()));
    for (int i = 0; i < count; ++i) {
        // A fresh string for each pane, so a separator gets an empty text and not its neighbour's.
        CString text;
        if (ids[i] != ID_SEPARATOR) {
            text.LoadString(ids[i]);
        }
        SetPaneText(i, text);
    }
    return TRUE;
}
BOOL CStatusBar::SetPaneText(int pane, LPCTSTR text, BOOL) {
    return static_cast<BOOL>(
        SendMessage(SB_SETTEXTA, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text)));
}
CString CStatusBar::GetPaneText(int pane) const {
    const int length = static_cast<int>(SendMessage(SB_GETTEXTLENGTHA, static_cast<WPARAM>(pane)));
    CString text;
    SendMessage(SB_GETTEXTA, static_cast<WPARAM>(pane),
                reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
    text.ReleaseBuffer(length);
    return text;
}
// Gives the first pane with this id: after {0, 700, 701}, id 701 gives 2. Several separators share
// one id, so only the first can be found this way. An unknown id, or any id before SetIndicators,
// gives -1.
int CStatusBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        if (indicators[i] == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
