// CCoolMenuManager: pictures beside menu items, taken from toolbar resources by command id. It
// hooks the window that owns the menus; whenever one of its popups opens (WM_INITMENUPOPUP,
// after the window's own handlers ran), every item whose command has a picture gets that
// picture's index in the menu model, where renderers draw it and the automation reads it.
// Nothing else of the window's menu handling changes.
#pragma once

#include <map>
#include <vector>

#include "coolmenu/subclass_wnd.h"

class CCoolMenuManager : public CSubclassWnd {
    DECLARE_DYNAMIC(CCoolMenuManager)
  public:
    CCoolMenuManager() = default;
    ~CCoolMenuManager() override;

    // Settings the drawing follows: pictures at all, disabled pictures in colour.
    BOOL m_bShowButtons = TRUE;
    BOOL m_bAutoAccel = TRUE;
    BOOL m_bUseDrawState = FALSE;
    BOOL m_bDrawDisabledButtonsInColor = FALSE;

    // Hooks the frame or dialog whose menus get pictures (null: unhooks).
    virtual void Install(CWnd* window);
    // Adds the pictures of toolbar `id` (its commands, and the bitmap of the same id, one
    // picture per button from the left); FALSE, with nothing added, when either is missing.
    virtual BOOL LoadToolbar(UINT id);
    virtual BOOL LoadToolbars(const UINT* ids, int count);
    // Forgets every picture.
    virtual void Destroy();

    // The picture of a command (an index over the toolbars in the order they were loaded), or
    // -1; and how many pictures there are.
    int GetButtonIndex(UINT command) const;
    int GetImageCount() const { return imageCount; }
    CSize GetButtonSize() const { return buttonSize; }
    // Puts the pictures beside the items of `menu` and its popups (without pictures shown,
    // takes them away).
    void ConvertMenu(HMENU menu) const;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    std::map<UINT, int> images;  // command -> picture
    std::vector<HBITMAP> bitmaps;
    int imageCount = 0;
    CSize buttonSize;
};
