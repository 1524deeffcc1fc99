/*
 * Draws a Scene with FLTK in the classic grey style and returns the regions a mouse click can hit.
 * PaintScene runs one Painter, which lays down the background, the menu bar, pictures and popup
 * items, then the controls in scene order, and a frame last. The code that draws a thing also
 * records its HitRegion, so picture and clicks share one set of coordinates. Those are window
 * coordinates with the controls shifted down by top, the height of the menu bar. The drawing calls
 * need FLTK's current window, so PaintScene belongs inside a draw() method.
 */
#include "render/gui_paint.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "render/gui_pictures.h"
#include "render/text_layout.h"

namespace render {

namespace {

constexpr int kFontSize = 11;
constexpr int kRowHeight = 16;
constexpr int kHeaderHeight = 18;
constexpr int kComboHeight = 21;  // a closed combo box; its rectangle holds the dropped list too
const Fl_Color kSelection = fl_rgb_color(10, 36, 106);
const Fl_Color kWindow = FL_WHITE;
const Fl_Color kGreyText = fl_rgb_color(128, 128, 128);

// A COLORREF keeps red in its lowest byte and blue in its third: 0x00FF0000 is blue,
// fl_rgb_color(0, 0, 255).
Fl_Color ColorOf(COLORREF color) {
    return fl_rgb_color(static_cast<uchar>(color & 0xFF), static_cast<uchar>((color >> 8) & 0xFF),
                        static_cast<uchar>((color >> 16) & 0xFF));
}

int Width(const RECT& rect) {
    return static_cast<int>(rect.right - rect.left);
}
int Height(const RECT& rect) {
    return static_cast<int>(rect.bottom - rect.top);
}

// Text drawn as given: no '@' symbols (draw_symbols 0), no mnemonic '&'.
void Text(const std::string& text, int x, int y, int w, int h, Fl_Align align, Fl_Color color) {
    fl_color(color);
    fl_draw(Plain(text).c_str(), x, y, w, h, align, nullptr, 0);
}

// FLTK's line style outlives the call, so it is set back to solid; otherwise the lines drawn next
// would be dotted.
void FocusRect(int x, int y, int w, int h) {
    fl_color(FL_BLACK);
    fl_line_style(FL_DOT);
    fl_rect(x, y, w, h);
    fl_line_style(0);
}

std::string FirstCell(const std::vector<std::string>& row) {
    return row.empty() ? std::string() : row.front();
}

bool Selected(const afx::ControlSnapshot& control, int row) {
    return std::find(control.selection.begin(), control.selection.end(), row) !=
           control.selection.end();
}

// Made for a single Paint(): it keeps a reference to the scene, which must outlive it, and
// collects regions that Paint() then gives away.
class Painter {
  public:
    Painter(const Scene& scene, int top) : scene(scene), top(top) {}

    std::vector<HitRegion> Paint() {
        // Set before anything else, since fl_width measures in the current font and the menu bar
        // and labels are sized by it.
        fl_font(FL_HELVETICA, kFontSize);
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(0, 0, scene.width, scene.height + top);
        if (top > 0) {
            MenuBar();
        }
        Drawn(scene.painted, 0, top, false);
        if (scene.popupMenu) {
            PopupMenu();
        }
        // Later controls cover earlier ones, and their regions follow in the same order. The
        // position i is what a combo box's region hands back.
        for (std::size_t i = 0; i < scene.controls.size(); ++i) {
            Control(scene.controls[i], static_cast<int>(i));
        }
        // The window's own raised edge, which tells a message box from the window below it
        // where no window manager frames them.
        fl_draw_box(FL_UP_FRAME, 0, 0, scene.width, scene.height + top, FL_BACKGROUND_COLOR);
        // A member is not moved from implicitly, so without std::move the vector would be copied.
        return std::move(regions);
    }

  private:
    void MenuBar() {
        int x = 4;
        for (std::size_t i = 0; i < scene.menu.size(); ++i) {
            const afx::MenuSnapshot& popup = scene.menu[i];
            // Seven pixels of margin on both sides: a 30 pixel text makes an item 44 wide, and
            // with x starting at 4 the next begins at 48.
            const int w = static_cast<int>(fl_width(Plain(popup.text).c_str())) + 14;
            Text(popup.text, x, 0, w, top, FL_ALIGN_CENTER, popup.enabled ? FL_BLACK : kGreyText);
            HitRegion region;
            region.kind = HitRegion::Kind::MenuPopup;
            region.x = x;
            region.w = w;
            region.h = top;
            region.popup = static_cast<int>(i);
            regions.push_back(region);
            x += w;
        }
        fl_color(fl_rgb_color(128, 128, 128));
        fl_line(0, top - 1, scene.width, top - 1);
    }

    // A popup menu of TrackPopupMenu: its items top down, a click on one chooses it by position
    // (as `simhost ui menu POPUP COMMAND` does); separators and greyed items take no click.
    void PopupMenu() {
        int y = 2;
        for (std::size_t i = 0; i < scene.menuItems.size(); ++i) {
            const win32::MenuItemModel& item = scene.menuItems[i];
            if ((item.state & MF_SEPARATOR) != 0) {
                fl_color(kGreyText);
                fl_line(2, y + 3, scene.width - 3, y + 3);
                fl_color(FL_WHITE);
                fl_line(2, y + 4, scene.width - 3, y + 4);
                y += kMenuSeparatorHeight;
                continue;
            }
            const bool enabled = (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
            // Drops the shortcut after the tab, so that Open, a tab and Ctrl+O show as Open.
            // Without a tab, find gives npos and the whole text stays.
            const std::string text = item.text.substr(0, item.text.find('\t'));
            if (!enabled) {  // the classic engraved grey
                // The white copy, one pixel right and down, goes first so that the grey text lies
                // on top of it.
                Text(text, kMenuTextLeft + 1, y + 1, scene.width - kMenuTextLeft, kMenuItemHeight,
                     FL_ALIGN_LEFT | FL_ALIGN_INSIDE, FL_WHITE);
            }
            Text(text, kMenuTextLeft, y, scene.width - kMenuTextLeft, kMenuItemHeight,
                 FL_ALIGN_LEFT | FL_ALIGN_INSIDE, enabled ? FL_BLACK : kGreyText);
            if ((item.state & MF_CHECKED) != 0) {
                fl_color(FL_BLACK);
                fl_line(8, y + 9, 10, y + 12);
                fl_line(10, y + 12, 15, y + 6);
            }
            if (enabled && item.popup == nullptr) {
                HitRegion region;
                region.y = y;
                region.w = scene.width;
                region.h = kMenuItemHeight;
                // Separators count in the position: after one item and one separator, the next
                // item is 2.
                region.action = Of(KeyAction::Kind::Select, static_cast<int>(i));
                region.action.control = scene.window;
                regions.push_back(std::move(region));
            }
            y += kMenuItemHeight;
        }
    }

    // Pictures (and, with `texts`, texts) a window or its owner drew into it, at `x`, `y`.
    // False when nothing of them could be drawn.
    static bool Drawn(const std::vector<afx::DrawnItem>& items, int x, int y, bool texts) {
        bool any = false;
        for (const afx::DrawnItem& item : items) {
            const int ix = x + static_cast<int>(item.rect.left);
            const int iy = y + static_cast<int>(item.rect.top);
            if (item.pixels) {
                // The item's colour has two uses: for a transparent picture it is the colour left
                // out, for a text the ink.
                const std::optional<COLORREF> key =
                    item.transparent ? std::optional<COLORREF>(item.color) : std::nullopt;
                // DrawPixels stands before any in the ||, so it runs for later pictures too; the
                // other way round, the first success would skip them.
                any = DrawPixels(item.pixels, ix, iy, Width(item.rect), Height(item.rect), true,
                                 key) ||
                      any;
            } else if (texts && !item.text.empty()) {
                fl_color(fl_rgb_color(item.color & 0xFF, (item.color >> 8) & 0xFF,
                                      (item.color >> 16) & 0xFF));
                fl_draw(Plain(item.text).c_str(), ix, iy, Width(item.rect), Height(item.rect),
                        FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
                any = true;
            }
        }
        return any;
    }

    // Records what a click inside the rectangle does. The target window is filled in here, so
    // callers pass only the kind and index from Of().
    void Input(const SceneControl& drawn, int x, int y, int w, int h, KeyAction action) {
        if (drawn.insideDisabled) {
            return;  // a person's click there is lost, as the model would refuse it
        }
        action.control = drawn.control.window;
        HitRegion region;
        region.x = x;
        region.y = y;
        region.w = w;
        region.h = h;
        region.action = std::move(action);
        regions.push_back(std::move(region));
    }
    static KeyAction Of(KeyAction::Kind kind, int index = -1) {
        KeyAction action;
        action.kind = kind;
        action.index = index;
        return action;
    }

    // Draws one control inside its own clip and records its clicks. A case may replace the clip,
    // as ComboBox does, but must leave exactly one pushed, which the end of the function pops.
    void Control(const SceneControl& drawn, int index) {
        const afx::ControlSnapshot& c = drawn.control;
        const int x = static_cast<int>(drawn.rect.left);
        const int y = static_cast<int>(drawn.rect.top) + top;
        const int w = Width(drawn.rect);
        const int h = Height(drawn.rect);
        const bool enabled = c.enabled && !drawn.insideDisabled;
        // The colours the parent chose at the control's latest paint (WM_CTLCOLOR*).
        const Fl_Color ink = !enabled ? kGreyText : c.textColor ? ColorOf(*c.textColor) : FL_BLACK;
        fl_push_clip(x, y, w, h);
        // An edit box is left out because its case passes the same colour to its own box.
        if (c.backColor && drawn.kind != SceneKind::Edit) {
            fl_color(ColorOf(*c.backColor));
            fl_rectf(x, y, w, h);
        }
        switch (drawn.kind) {
            case SceneKind::PushButton:
            case SceneKind::OwnerDrawnButton: {
                const bool pushed = c.checked == BST_CHECKED && drawn.kind == SceneKind::PushButton;
                if (drawn.defaultButton) {
                    fl_color(FL_BLACK);
                    // The black ring of the default button takes one pixel on all sides, so a 75
                    // by 23 button leaves 73 by 21 for the box.
                    fl_rect(x, y, w, h);
                    fl_draw_box(pushed ? FL_DOWN_BOX : FL_UP_BOX, x + 1, y + 1, w - 2, h - 2,
                                FL_BACKGROUND_COLOR);
                } else {
                    fl_draw_box(pushed ? FL_DOWN_BOX : FL_UP_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
                }
                // An owner-drawn face as its owner drew it; a button's own picture centred.
                const bool faceDrawn = drawn.kind == SceneKind::OwnerDrawnButton &&
                                       Drawn(drawn.ownerDrawn, x, y, true);
                // An owner-drawn face that drew nothing falls back to the button's picture, and
                // failing that to its text.
                const bool pictureDrawn =
                    !faceDrawn && DrawPicture(drawn.image, x + 2, y + 2, w - 4, h - 4, false);
                if (!faceDrawn && !pictureDrawn) {
                    Text(c.text, x + 2, y, w - 4, h, FL_ALIGN_CENTER | FL_ALIGN_WRAP, ink);
                }
                if (c.focused) {
                    FocusRect(x + 4, y + 4, w - 8, h - 8);
                }
                Input(drawn, x, y, w, h, Of(KeyAction::Kind::Click));
                break;
            }
            case SceneKind::CheckBox:
            case SceneKind::RadioButton: {
                const int box = 13;
                const int by = y + (h - box) / 2;
                if (drawn.kind == SceneKind::CheckBox) {
                    fl_draw_box(FL_DOWN_BOX, x, by, box, box,
                                enabled ? kWindow : FL_BACKGROUND_COLOR);
                    if (c.checked != BST_UNCHECKED) {
                        // A state other than checked and unchecked, such as BST_INDETERMINATE,
                        // gets a grey mark.
                        fl_color(c.checked == BST_CHECKED ? ink : kGreyText);
                        // Three copies, one pixel apart, make the thin strokes into a thick tick.
                        for (int d = 0; d < 3; ++d) {
                            fl_line(x + 3, by + 5 + d, x + 5, by + 7 + d);
                            fl_line(x + 5, by + 7 + d, x + 9, by + 3 + d);
                        }
                    }
                } else {
                    fl_color(kWindow);
                    fl_pie(x, by, box, box, 0, 360);
                    fl_color(kGreyText);
                    // FLTK counts degrees counter-clockwise from three o'clock, so 45 to 225 is
                    // the upper left half; grey there and white on the lower right make the circle
                    // look sunken.
                    fl_arc(x, by, box, box, 45, 225);
                    fl_color(FL_WHITE);
                    fl_arc(x, by, box, box, 225, 405);
                    if (c.checked == BST_CHECKED) {
                        fl_color(ink);
                        fl_pie(x + 4, by + 4, 5, 5, 0, 360);
                    }
                }
                Text(c.text, x + box + 4, y, w - box - 4, h, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, ink);
                if (c.focused) {
                    // Fits the focus frame to the text but keeps it inside the control: with w 100
                    // the limit is 84, and a 50 pixel text gives 53.
                    const int tw = std::min(w - box - 3,
                                            static_cast<int>(fl_width(Plain(c.text).c_str())) + 3);
                    FocusRect(x + box + 2, y + 1, tw, h - 2);
                }
                Input(drawn, x, y, w, h, Of(KeyAction::Kind::Click));
                break;
            }
            case SceneKind::GroupBox: {
                // Starts 6 pixels down so that the frame's top edge runs through the middle of the
                // 13 pixel caption.
                fl_draw_box(FL_ENGRAVED_FRAME, x, y + 6, w, h - 6, FL_BACKGROUND_COLOR);
                const std::string plain = Plain(c.text);
                if (!plain.empty()) {
                    const int tw = static_cast<int>(fl_width(plain.c_str())) + 4;
                    // Blanks the frame behind the caption, with 2 pixels to spare before and after
                    // the text; without a caption the edge stays whole.
                    fl_color(FL_BACKGROUND_COLOR);
                    fl_rectf(x + 7, y, tw, 13);
                    Text(c.text, x + 9, y, tw, 13, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, ink);
                }
                break;
            }
            case SceneKind::Static: {
                // The low bits hold one type number, not separate flags, so they are masked and
                // compared whole; SS_SUNKEN lies outside the mask and can join any type.
                const DWORD type = drawn.style & SS_TYPEMASK;
                if (type == SS_ETCHEDFRAME) {
                    fl_draw_box(FL_ENGRAVED_FRAME, x, y, w, h, FL_BACKGROUND_COLOR);
                } else if (type == SS_BLACKRECT) {
                    fl_color(FL_BLACK);
                    fl_rectf(x, y, w, h);
                }
                if ((drawn.style & SS_SUNKEN) != 0) {
                    fl_draw_box(FL_THIN_DOWN_FRAME, x, y, w, h, FL_BACKGROUND_COLOR);
                }
                const Fl_Align align = type == SS_CENTER  ? FL_ALIGN_CENTER
                                       : type == SS_RIGHT ? FL_ALIGN_RIGHT
                                                          : FL_ALIGN_LEFT;
                Text(c.text, x, y, w, h, align | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_INSIDE,
                     ink);
                break;
            }
            case SceneKind::Picture:
                DrawPicture(drawn.image, x, y, w, h, false);
                break;
            case SceneKind::Edit: {
                const bool readOnly = (drawn.style & ES_READONLY) != 0;
                // The parent's colour wins; otherwise white marks a box that can be typed in, and
                // grey one that is disabled or read-only.
                fl_draw_box(FL_DOWN_BOX, x, y, w, h,
                            c.backColor            ? ColorOf(*c.backColor)
                            : enabled && !readOnly ? kWindow
                                                   : FL_BACKGROUND_COLOR);
                Text(c.text, x + 3, y, w - 6, h, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP,
                     ink);
                if (c.focused) {
                    const int cx = x + 3 + static_cast<int>(fl_width(c.text.c_str()));
                    fl_color(FL_BLACK);
                    fl_line(cx, y + 3, cx, y + h - 4);
                }
                Input(drawn, x, y, w, h, Of(KeyAction::Kind::Focus));
                break;
            }
            case SceneKind::ComboBox: {
                const int ch = std::min(h, kComboHeight);
                // Swaps the clip for one of the closed part alone; the pop after the switch then
                // removes this one, keeping pushes and pops even.
                fl_pop_clip();
                fl_push_clip(x, y, w, ch);
                fl_draw_box(FL_DOWN_BOX, x, y, w, ch, enabled ? kWindow : FL_BACKGROUND_COLOR);
                const int bw = 16;
                fl_draw_box(FL_UP_BOX, x + w - bw - 2, y + 2, bw, ch - 4, FL_BACKGROUND_COLOR);
                const int ax = x + w - bw / 2 - 2;
                const int ay = y + ch / 2 - 1;
                fl_color(ink);
                fl_polygon(ax - 4, ay - 2, ax + 4, ay - 2, ax, ay + 2);
                const int selected = c.selection.empty() ? -1 : c.selection.front();
                // An index with no matching item, or no selection at all, shows the control's own
                // text instead.
                const std::string shown =
                    selected >= 0 && selected < static_cast<int>(c.items.size())
                        ? FirstCell(c.items[static_cast<std::size_t>(selected)])
                        : c.text;
                if (c.focused) {
                    fl_color(kSelection);
                    fl_rectf(x + 3, y + 3, w - bw - 8, ch - 6);
                }
                fl_color(c.focused ? FL_WHITE : ink);
                fl_draw(shown.c_str(), x + 4, y, w - bw - 10, ch,
                        FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
                // Opening the list is no KeyAction, so this region bypasses Input() and has to
                // repeat its test for a disabled window.
                if (!drawn.insideDisabled) {
                    HitRegion region;
                    region.kind = HitRegion::Kind::DropList;
                    region.x = x;
                    region.y = y;
                    region.w = w;
                    region.h = ch;
                    region.control = index;
                    regions.push_back(region);
                }
                break;
            }
            case SceneKind::ListBox:
                List(drawn, x, y, w, h, false, ink);
                break;
            case SceneKind::ReportList:
                List(drawn, x, y, w, h,
                     (drawn.style & LVS_NOCOLUMNHEADER) == 0 && !c.columns.empty(), ink);
                break;
            case SceneKind::Tabs:
                Tabs(drawn, x, y, w, h);
                break;
            case SceneKind::Progress:
            case SceneKind::Bar: {
                fl_draw_box(FL_THIN_DOWN_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
                const auto [low, high] = c.range.value_or(std::pair<int, int>{0, 100});
                const int position = c.position.value_or(0);
                // An empty range would divide by zero; the bar then stays unfilled.
                if (high != low) {
                    // The share of the range covered, held between 0 and 1. In a bar 104 wide with
                    // range 0 to 200, position 50 gives 0.25 and fills 25 of the inner 100 pixels.
                    // A range that runs backwards works too, as both differences turn negative.
                    const double part =
                        std::clamp(static_cast<double>(position - low) / (high - low), 0.0, 1.0);
                    fl_color(kSelection);
                    fl_rectf(x + 2, y + 2, static_cast<int>((w - 4) * part), h - 4);
                }
                break;
            }
            case SceneKind::UpDown: {
                fl_draw_box(FL_UP_BOX, x, y, w, h / 2, FL_BACKGROUND_COLOR);
                // The lower half takes the odd pixel: a height of 21 splits into 10 and 11, and
                // the click regions below split alike.
                fl_draw_box(FL_UP_BOX, x, y + h / 2, w, h - h / 2, FL_BACKGROUND_COLOR);
                const int ax = x + w / 2;
                fl_color(ink);
                fl_polygon(ax - 3, y + h / 4 + 2, ax + 3, y + h / 4 + 2, ax, y + h / 4 - 1);
                fl_polygon(ax - 3, y + 3 * h / 4 - 1, ax + 3, y + 3 * h / 4 - 1, ax,
                           y + 3 * h / 4 + 2);
                // The index is a direction here, not an item: 1 for the upper half, -1 for the
                // lower.
                Input(drawn, x, y, w, h / 2, Of(KeyAction::Kind::Click, 1));
                Input(drawn, x, y + h / 2, w, h - h / 2, Of(KeyAction::Kind::Click, -1));
                break;
            }
            case SceneKind::StatusBar: {
                std::vector<std::string> panes;
                for (const auto& row : c.items) {
                    panes.push_back(FirstCell(row));
                }
                if (panes.empty()) {
                    // Guarantees at least one pane, which the division below relies on.
                    panes.push_back(c.text);
                }
                // The panes share one width, rounded down: 100 pixels for 3 panes give 33, and one
                // pixel stays free on the right.
                const int pw = w / static_cast<int>(panes.size());
                for (std::size_t i = 0; i < panes.size(); ++i) {
                    const int px = x + static_cast<int>(i) * pw;
                    fl_draw_box(FL_THIN_DOWN_FRAME, px + 1, y + 2, pw - 2, h - 3,
                                FL_BACKGROUND_COLOR);
                    fl_color(FL_BLACK);
                    fl_draw(panes[i].c_str(), px + 4, y + 2, pw - 8, h - 3,
                            FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
                }
                break;
            }
            case SceneKind::Dialog:
                fl_color(FL_BACKGROUND_COLOR);
                fl_rectf(x, y, w, h);
                Drawn(drawn.ownerDrawn, x, y, false);
                break;
            case SceneKind::Other:
                fl_draw_box(FL_THIN_DOWN_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
                Text(c.text, x + 2, y, w - 4, h, FL_ALIGN_CENTER | FL_ALIGN_WRAP, ink);
                Input(drawn, x, y, w, h, Of(KeyAction::Kind::Click));
                break;
        }
        fl_pop_clip();
    }

    // Shared by list boxes and report lists; a list without column widths becomes a single column
    // as wide as the inside of the box.
    void List(const SceneControl& drawn, int x, int y, int w, int h, bool header, Fl_Color ink) {
        const afx::ControlSnapshot& c = drawn.control;
        fl_draw_box(FL_DOWN_BOX, x, y, w, h, kWindow);
        const int inner = x + 2;
        int rowTop = y + 2;
        std::vector<int> widths = c.columnWidths;
        if (widths.empty()) {
            widths.push_back(w - 4);
        }
        if (header) {
            int cx = inner;
            for (std::size_t i = 0; i < c.columns.size() && i < widths.size(); ++i) {
                // A column of width 0 is hidden but keeps its place, so later cells still meet
                // their own columns.
                if (widths[i] > 0) {
                    fl_draw_box(FL_THIN_UP_BOX, cx, rowTop, widths[i], kHeaderHeight,
                                FL_BACKGROUND_COLOR);
                    fl_color(FL_BLACK);
                    fl_draw(c.columns[i].c_str(), cx + 4, rowTop, widths[i] - 8, kHeaderHeight,
                            FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
                }
                cx += widths[i];
            }
            rowTop += kHeaderHeight;
        }
        // Only rows that fit whole are drawn. A height of 100 leaves 96 inside the border, 6 rows
        // of 16; with the header 78 remain, which makes 4. The max keeps a tiny list from a
        // negative count.
        const int rows = std::max(0, (y + h - 2 - rowTop) / kRowHeight);
        const int first = FirstShownRow(c, rows);
        fl_push_clip(x + 2, rowTop, w - 4, y + h - 2 - rowTop);
        for (int row = first; row < static_cast<int>(c.items.size()) && row < first + rows; ++row) {
            const int ry = rowTop + (row - first) * kRowHeight;
            const bool chosen = Selected(c, row);
            if (chosen) {
                // Without the focus, a chosen row is grey and keeps its normal ink; white text
                // belongs to the blue bar only.
                fl_color(c.focused ? kSelection : FL_BACKGROUND_COLOR);
                fl_rectf(inner, ry, w - 4, kRowHeight);
            }
            const std::vector<std::string>& cells = c.items[static_cast<std::size_t>(row)];
            int cx = inner;
            for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
                if (widths[i] > 0) {
                    fl_color(chosen && c.focused ? FL_WHITE : ink);
                    fl_draw(cells[i].c_str(), cx + 4, ry, widths[i] - 8, kRowHeight,
                            FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
                }
                cx += widths[i];
            }
            if (c.focused && row == c.focusItem) {
                FocusRect(inner, ry, w - 4, kRowHeight);
            }
            // Hands back the row's index among all items, not its place on screen: with first at
            // 10, the second visible line is 11.
            Input(drawn, inner, ry, w - 4, kRowHeight, Of(KeyAction::Kind::Select, row));
        }
        fl_pop_clip();
    }

    void Tabs(const SceneControl& drawn, int x, int y, int w, int h) {
        const afx::ControlSnapshot& c = drawn.control;
        const int strip = drawn.tabs.empty() ? 0 : Height(drawn.tabs.front()) + 2;
        fl_draw_box(FL_UP_FRAME, x, y + strip, w, h - strip, FL_BACKGROUND_COLOR);
        for (std::size_t i = 0; i < drawn.tabs.size() && i < c.items.size(); ++i) {
            const RECT& tab = drawn.tabs[i];
            const bool chosen = Selected(c, static_cast<int>(i));
            // The list itemEnabled may be shorter than the items; a tab it does not cover counts
            // as enabled.
            const bool enabled = i >= c.itemEnabled.size() || c.itemEnabled[i];
            // The chosen tab grows 2 pixels to the left, right and top but ends level with the
            // others: for a 20 pixel tab, -2 + 23 and 0 + 21 both give 21. The tab rectangle is in
            // window coordinates already, so only top is added, not x or y.
            const int tx = static_cast<int>(tab.left) - (chosen ? 2 : 0);
            const int ty = static_cast<int>(tab.top) + top - (chosen ? 2 : 0);
            const int tw = Width(tab) + (chosen ? 4 : 0);
            const int th = Height(tab) + (chosen ? 3 : 1);
            fl_color(FL_BACKGROUND_COLOR);
            fl_rectf(tx, ty, tw, th);
            fl_color(FL_WHITE);
            fl_line(tx, ty + th - 1, tx, ty + 2);
            fl_line(tx + 2, ty, tx + tw - 3, ty);
            fl_color(kGreyText);
            fl_line(tx + tw - 1, ty + 2, tx + tw - 1, ty + th - 1);
            fl_color(enabled && c.enabled ? FL_BLACK : kGreyText);
            fl_draw(Plain(FirstCell(c.items[i])).c_str(), tx, ty, tw, th, FL_ALIGN_CENTER, nullptr,
                    0);
            if (chosen && c.focused) {
                FocusRect(tx + 3, ty + 3, tw - 6, th - 6);
            }
            Input(drawn, static_cast<int>(tab.left), static_cast<int>(tab.top) + top, Width(tab),
                  Height(tab), Of(KeyAction::Kind::Click, static_cast<int>(i)));
        }
    }

    const Scene& scene;
    const int top;
    std::vector<HitRegion> regions;
};

}  // namespace

std::vector<HitRegion> PaintScene(const Scene& scene, int top) {
    return Painter(scene, top).Paint();
}

// FLTK reads '@' in a label as the start of a symbol, and '@@' as a plain one: a@b becomes a@@b.
// Text() needs none of this, as it draws with symbols off.
std::string EscapeForLabel(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c;
        if (c == '@') {
            escaped += '@';
        }
    }
    return escaped;
}

// Widgets copy FL_NORMAL_SIZE when they are constructed, so this has to run before they are made.
// The selection colour equals kSelection, which keeps FLTK's own widgets in step with the painted
// ones.
void UseClassicLook() {
    Fl::scheme("none");
    Fl::background(212, 208, 200);
    Fl::set_color(FL_SELECTION_COLOR, 10, 36, 106);
    FL_NORMAL_SIZE = kFontSize;
}

}  // namespace render
