// The control classes: thin objects over the control windows, every call a message to the
// control's model. They add no data members, so the temporary objects FromHandle makes for a
// control's window have the control's own class.
#pragma once

#include <memory>
#include <vector>

#include "afx/wnd.h"
#include "win32/resource_menu.h"

// Wraps the standard controls and the handles used with them. The control classes inherit their
// window from CWnd, and their inline calls cast the arguments, send one message and cast the
// answer back, so the state lives in the control and a call needs a created or attached window.
// Errors are the message's own, mostly -1 for an index and FALSE for a BOOL. CImageList,
// CGdiObject and CMenu are different: they hold a handle themselves and destroy it with the
// object.
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
  public:
    using CWnd::Create;
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
    // The low 16 bits of a window style belong to the control class and the high ones to every
    // window: 0x50010003 gives 3.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    // Owner-drawn buttons draw here when painted (their parent hands WM_DRAWITEM on).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
};

// A text field. Its text itself is handled through CWnd; these calls cover limits, selection and
// the modified mark.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
  public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The limit counts characters and holds for typing, not for text set by the program. A limit
    // of 0 means the control's own maximum, not an empty field.
    void LimitText(int limit = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit)); }
    void SetLimitText(UINT limit) { SendMessage(EM_SETLIMITTEXT, limit); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    // Typed text is shown as this character; 0 shows the text itself again.
    void SetPasswordChar(TCHAR c) { SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(c)); }
    TCHAR GetPasswordChar() const { return static_cast<TCHAR>(SendMessage(EM_GETPASSWORDCHAR)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
    }
    // Marks the characters from start up to but not including end: 2 and 5 mark three. 0 and -1
    // mark the whole text, and a start of -1 removes the mark. The last parameter is ignored.
    void SetSel(int start, int end, BOOL = FALSE) {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    }
    // With nothing marked the text goes in at the caret. The 0 sent along says the change cannot
    // be undone, and the second parameter does not alter that.
    void ReplaceSel(LPCTSTR text, BOOL = FALSE) {
        SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    }
    // The control sets this mark when the user edits; the program clears it with SetModify(FALSE),
    // for instance after saving.
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) {
        SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified));
    }
    // An empty field still counts as one line.
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
};

// A label or picture. Bitmaps and icons are passed as plain handles, which this class does not
// destroy.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
  public:
    using CWnd::Create;
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};

// An edit field or label with a drop-down list. Items are named by an index from 0, and CB_ERR,
// which is -1, marks a failure or no selection.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
  public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Gives the index where the text landed. In a sorted list that need not be the end, so use the
    // result for a following SetItemData.
    int AddString(LPCTSTR text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Puts the text at this index even in a sorted list; -1 adds it at the end.
    int InsertString(int index, LPCTSTR text) {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(text)));
    }
    // Gives the number of items left. Those behind it move down by one, so a loop that deletes
    // several should run from the last to the first.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // An index of -1 clears the selection, and the answer is then -1 as well although nothing
    // failed.
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    // The number the program stored with the item. A bad index gives -1 cast to unsigned, so a
    // stored value of that size cannot be told from a failure.
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // Counts without the terminator, so a buffer for the overload below needs one more.
    int GetLBTextLen(int index) const {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    }
    // The message is not told the buffer's size: the caller must make it at least GetLBTextLen
    // plus one. The CString overload does this itself.
    int GetLBText(int index, LPTSTR text) const {
        return static_cast<int>(
            SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    void GetLBText(int index, CString& text) const;
    // Finds an item that begins with the text, in any case. The search starts after the given
    // index and wraps round; -1 searches from the top.
    int FindString(int start, LPCTSTR text) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    // Like FindString, but the whole item must match: "Net" does not find "Network" here, while
    // FindString does.
    int FindStringExact(int start, LPCTSTR text) const {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start),
                                            reinterpret_cast<LPARAM>(text)));
    }
    // Searches as FindString does and also selects the item found; without a match the selection
    // stays as it was.
    int SelectString(int start, LPCTSTR text) {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start),
                                            reinterpret_cast<LPARAM>(text)));
    }
    BOOL LimitText(int limit) {
        return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(limit)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
};

// A list of texts with the same index rules as the combo box: items count from 0, and LB_ERR, -1,
// marks a failure or no selection.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
  public:
    int AddString(LPCTSTR text) {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // The items behind the deleted one move down, as in the combo box.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // Here too -1 clears the selection and is answered with -1.
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    void GetText(int index, CString& text) const;
};

// Owns an image list. Create makes the list, Add puts images in, and a control gets only the
// handle through its SetImageList.
class CImageList {
  public:
    CImageList() = default;
    ~CImageList();
    // Two objects with one handle would both destroy it, so copying is ruled out.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    BOOL Create(int width, int height, UINT flags, int initial, int grow);
    BOOL Create(UINT bitmapId, int width, int grow, COLORREF mask);
    // CBitmap is defined further down, hence the class keyword in the parameter. The result is the
    // index of the first image added, or -1.
    int Add(class CBitmap* bitmap, COLORREF mask);
    int Add(class CBitmap* bitmap, class CBitmap* mask);
    int Add(HICON icon);
    int GetImageCount() const;
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return handle; }
    operator HIMAGELIST() const { return handle; }
    // Follows the private handle for callers that read the member directly. The methods work on
    // the private one, so writing here does not change the list in use.
    HIMAGELIST m_hImageList = nullptr;

  private:
    HIMAGELIST handle = nullptr;
};

// Owns one GDI object of whatever kind and deletes it in the destructor. An object still selected
// into a device context cannot be deleted properly, so select it out before this one goes.
class CGdiObject : public CObject {
  public:
    HGDIOBJ m_hObject = nullptr;
    ~CGdiObject() override;
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
};

// Adds loading from the program's resources; ownership comes from the base class.
class CBitmap : public CGdiObject {
  public:
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCTSTR name);
    // Fills in the size and colour format and gives the number of bytes written, 0 on failure.
    // Creating an image list from a resource takes the height from here.
    int GetBitmap(BITMAP* bitmap) const;
    // The base holds an untyped handle, so the cast is right only while a bitmap is attached.
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

// Plays two parts: an object that was attached, created or loaded owns its menu and destroys it,
// while one from FromHandle or GetSubMenu only names a menu and leaves it alone. Items are
// addressed by command id or by position, as the flags say.
class CMenu : public CObject {
  public:
    HMENU m_hMenu = nullptr;
    CMenu() = default;
    ~CMenu() override;
    // A copy would destroy the same menu a second time.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    static CMenu* FromHandle(HMENU menu);
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL Attach(HMENU menu);
    // Needed when the menu passes to another owner, for example a window it is set on, which
    // destroys it along with itself.
    HMENU Detach();
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCTSTR name);
    // FALSE when there is nothing to destroy or the object is a temporary.
    BOOL DestroyMenu();
    // The result is a temporary, or null where the item opens no submenu. The submenu belongs to
    // this menu and goes with it.
    CMenu* GetSubMenu(int position) const;
    UINT GetMenuItemCount() const;
    // An item that opens a submenu has no command id and gives 0xFFFFFFFF.
    UINT GetMenuItemID(int position) const;
    // The flags say what the id is: MF_BYCOMMAND, which is 0, searches submenus for the command,
    // and MF_BYPOSITION counts items of this menu from 0.
    UINT GetMenuState(UINT id, UINT flags) const;
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    // The defaults suit a separator, which has neither id nor text. With MF_POPUP the id is
    // instead the handle of the submenu, hence the pointer-sized type.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    // Destroys the item's submenu too. RemoveMenu only takes the item out, and the submenu must
    // then be kept in use or destroyed by the caller.
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags);
    UINT CheckMenuItem(UINT id, UINT check);
    UINT EnableMenuItem(UINT id, UINT enable);
    // The position is in screen coordinates. With TPM_RETURNCMD the result is the chosen command's
    // id, 0 for none, and not just TRUE or FALSE.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

// A list view. Rows and columns count from 0; column 0 is the item itself and higher ones are its
// subitems, so a row is inserted first and the other cells are set afterwards with SetItemText.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
  public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    int InsertColumn(int column, const LVCOLUMNA* info);
    BOOL DeleteColumn(int column) {
        return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, column));
    }
    int GetColumnWidth(int column) const {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
    }
    BOOL SetColumnWidth(int column, int width) {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width));
    }
    // Gives the row's actual index, which may differ from the one asked for in a sorted list, or
    // -1 on failure.
    int InsertItem(int item, LPCTSTR text);
    int InsertItem(int item, LPCTSTR text, int image);
    int InsertItem(const LVITEMA* item) {
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image,
                   LPARAM data);
    // The structure carries the row, and its mask says which fields are taken; fields outside the
    // mask keep their value.
    BOOL SetItem(const LVITEMA* item) {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The caller sets the mask and the row before the call. For text it must also supply a buffer
    // and its size.
    BOOL GetItem(LVITEMA* item) const {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPTSTR text, int size) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    // Only the bits in the mask are reported; the others come back as 0.
    UINT GetItemState(int item, UINT mask) const {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // Searches after the given row, not including it, so -1 begins at row 0. Gives -1 when no
    // further row has the flags, which ends a loop.
    int GetNextItem(int item, int flags) const {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), flags));
    }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    // Positions are 1-based row numbers, 0 at the end, as the class library hands them out.
    using POSITION = void*;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& position) const;
    BOOL DeleteItem(int item) {
        return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // The 0 sent first means no mask, so the whole extended style is replaced. To add one bit,
    // combine it with GetExtendedStyle. The former style comes back.
    DWORD SetExtendedStyle(DWORD style) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
    }
    DWORD GetExtendedStyle() const {
        return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    }
    CImageList* SetImageList(CImageList* list, int kind);
    // Gives the bare handle and not the CImageList object, and does not pass on the duty to
    // destroy it.
    HIMAGELIST GetImageList(int kind) const {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
    }
    int GetHotItem() const { return static_cast<int>(SendMessage(LVM_GETHOTITEM)); }
    int SetHotItem(int item) {
        return static_cast<int>(SendMessage(LVM_SETHOTITEM, static_cast<WPARAM>(item)));
    }
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    // The row goes in the second parameter, unlike in SetHotItem. The mark is where a range
    // selection starts; moving it selects nothing.
    int SetSelectionMark(int item) {
        return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, item));
    }
    // With partial TRUE a row that shows in part is enough and the list does not scroll.
    BOOL EnsureVisible(int item, BOOL partial) {
        return static_cast<BOOL>(
            SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partial));
    }
};

// A row of tabs. It only shows and tracks them: the program itself must show the page that belongs
// to the selected one.
class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
  public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    LONG InsertItem(int item, LPCTSTR text);
    LONG InsertItem(int item, LPCTSTR text, int image);
    LONG InsertItem(int item, TCITEMA* info) {
        return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(item),
                                             reinterpret_cast<LPARAM>(info)));
    }
    LONG InsertItem(UINT mask, int item, LPCTSTR text, int image, LPARAM data);
    // The mask in the structure is set by the caller and chooses what is filled in.
    BOOL GetItem(int item, TCITEMA* info) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
    }
    BOOL SetItem(int item, TCITEMA* info) {
        return static_cast<BOOL>(
            SendMessage(TCM_SETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
    }
    BOOL DeleteItem(int item) {
        return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Gives the tab selected before, or -1. The parent gets no selection-change notification for
    // this, so the caller must switch the page itself.
    int SetCurSel(int item) {
        return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item)));
    }
    int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
    BOOL GetItemRect(int item, LPRECT rect) const {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item),
                                             reinterpret_cast<LPARAM>(rect)));
    }
    // Changes the rectangle in place. With larger TRUE it turns a page area into the window area
    // needed around it; with FALSE it turns the window area into the page area left below the
    // tabs.
    void AdjustRect(BOOL larger, LPRECT rect) {
        SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
    }
    // Returns null whatever list was set before.
    CImageList* SetImageList(CImageList* list);
    // Owner-drawn tabs draw here when painted, one call per tab.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
};

// A progress bar: set the range, then move the position by value, by an amount or by the fixed
// step.
class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
  public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Both limits are packed into one 32-bit value, the low limit in the low word: 0 and 100 give
    // 0x00640000. Limits that do not fit a short need SetRange32.
    void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
    void SetRange32(int low, int high) {
        SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high);
    }
    void GetRange(int& low, int& high) const;
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // Gives the former position, as OffsetPos and StepIt do.
    int SetPos(int position) {
        return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
    }
    int OffsetPos(int delta) {
        return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta)));
    }
    // The amount StepIt moves by; the former step comes back.
    int SetStep(int step) {
        return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
    }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

// A pair of arrows that changes a number, often shown in a buddy window next to it.
class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
  public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The order is the reverse of the progress bar's: the high limit goes in the low word, so 0
    // and 100 give 0x00000064. Swapping them would turn the arrows' direction round.
    void SetRange(short low, short high) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(high, low)); }
    void SetRange32(int low, int high) {
        SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    }
    // The control writes straight into the caller's variables, so their addresses are sent as the
    // two parameters.
    void GetRange32(int& low, int& high) const {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                    reinterpret_cast<LPARAM>(&high));
    }
    // Uses the 32-bit message, so positions outside the range of a short arrive whole. The former
    // position comes back.
    int SetPos(int position) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, position)); }
    // The 16-bit message holds the position in the low word alone; use GetPos32 for larger or
    // negative positions.
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
    int GetPos32() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
};

// A tooltip window serving many tools. A tool is known by its window and id, so several areas of
// one window need different ids.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
  public:
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = 0);
    // The rectangle is the tool's area in the client coordinates of its window.
    BOOL AddTool(CWnd* window, LPCTSTR text = nullptr, LPCRECT rect = nullptr, UINT_PTR id = 0);
    BOOL AddTool(CWnd* window, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR id = 0);
    void UpdateTipText(UINT textId, CWnd* window, UINT_PTR id = 0);
    void DelTool(CWnd* window, UINT_PTR id = 0);
    // Switches all tips on or off without removing the tools.
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate)); }
    void RelayEvent(LPMSG) {}
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
};

// A bar of text panes. SetIndicators lays out the panes and gives them ids; SetPaneText and
// GetPaneText then work by index, which CommandToIndex finds from an id.
class CStatusBar : public CWnd {
    DECLARE_DYNAMIC(CStatusBar)
  public:
    using CWnd::Create;
    using CWnd::CreateEx;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 59393);
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE,
                  UINT id = 59393);
    // Pane texts from the string table (ID_SEPARATOR, 0, leaves a pane empty).
    BOOL SetIndicators(const UINT* ids, int count);
    // The update parameter is ignored: the text is sent at once either way.
    BOOL SetPaneText(int pane, LPCTSTR text, BOOL update = TRUE);
    CString GetPaneText(int pane) const;
    int CommandToIndex(UINT id) const;

  private:
    // The pane ids, with the place in the vector being the pane's index. Each successful
    // SetIndicators replaces them all, while SetPaneText leaves them as they are.
    std::vector<UINT> indicators;
};
inline constexpr UINT ID_SEPARATOR = 0;
