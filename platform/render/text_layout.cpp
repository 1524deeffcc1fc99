/*
 * Turns a tree of control snapshots into lines of text for a terminal. One Layout object collects
 * the lines of a pass: Control walks the tree depth first and picks a drawing by window class, and
 * Add puts each line in the list, cut to the width. Mark has to run just before a control's first
 * Add, because it records the index that line is about to get. LayoutBlock makes one pass and
 * hands the result over as a ScreenBlock; LayoutWindowInRows repeats the pass with larger list
 * limits. The message box shares the collector but builds its own frame.
 */
#include "render/text_layout.h"

#include <strings.h>
#include <algorithm>

#include "afx/controls/control_base.h"
#include "afx/controls/control_state.h"

namespace render {

namespace {

// Case does not matter in window class names: "Button" and "BUTTON" are one class.
bool IsClass(const afx::ControlSnapshot& control, const char* name) {
    return ::strcasecmp(control.className.c_str(), name) == 0;
}

std::string FirstCell(const std::vector<std::string>& row) {
    return row.empty() ? std::string() : row.front();
}

bool Selected(const afx::ControlSnapshot& control, int row) {
    return std::find(control.selection.begin(), control.selection.end(), row) !=
           control.selection.end();
}

// The grid kit's window class: its grids publish their cells as a list control's rows (the
// first row holds the column titles), so they are drawn as lists.
constexpr const char* kGridClassName = "MFCGridCtrl";

constexpr int kMaxColumn = 30;  // characters of a list column that is not the last

// Characters, not bytes, of UTF-8 text.
int Length(const std::string& text) {
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the other bytes counts characters:
    // "é" is C3 A9, and only C3 counts.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A list column a person cannot see: one of width 0 (a program keeps a key or a sort value
// there).
bool Hidden(const afx::ControlSnapshot& control, std::size_t column) {
    // A column without a recorded width counts as shown, so a control that publishes no widths
    // keeps all its columns.
    return column < control.columnWidths.size() && control.columnWidths[column] == 0;
}

// Rows around the selection, at most `rows` of them.
std::pair<int, int> VisibleRows(const afx::ControlSnapshot& control, int rows) {
    const int count = static_cast<int>(control.items.size());
    // The focused item wins over the selection; with neither, the window of rows starts from the
    // top.
    const int anchor = control.focusItem >= 0       ? control.focusItem
                       : !control.selection.empty() ? control.selection.front()
                                                    : 0;
    // The anchor goes to the middle, then the range is pushed back inside the list. With 50 items
    // and 8 rows, anchor 20 gives 16 up to but not including 24, and anchor 49 gives 42 to 50. A
    // list shorter than `rows` starts at 0, and an empty one gives {0, 0}.
    int first = std::max(0, std::min(anchor - rows / 2, count - rows));
    return {first, std::min(count, first + rows)};
}

// The state of one layout pass. It only grows, so each attempt at a layout needs a new object.
class Layout {
  public:
    explicit Layout(const TextLayoutOptions& options) : options(options) {}

    void Control(const afx::ControlSnapshot& control, int depth) {
        // Returning before the children are reached drops the whole subtree of a hidden control.
        if (!control.visible) {
            return;
        }
        const DWORD style = afx::StyleOf(control.window);
        // Two spaces at depth 0 and two more for each level. It is never shorter than two, so the
        // mark can replace its first space without moving the text.
        const std::string indent(static_cast<std::size_t>(2 + depth * 2), ' ');
        const char mark = control.focused ? '>' : ' ';
        // A tooltip shows where the person is, as hovering would show it.
        const std::string tail =
            std::string(control.enabled ? "" : "  (disabled)") +
            (control.focused && !control.tooltip.empty() ? "  -- " + control.tooltip : "");
        // Draws a one-line control. Mark comes before Add so that the recorded focus is this
        // line's index and not the next one's.
        const auto line = [&](const std::string& body) {
            Mark(control);
            Add(std::string(1, mark) + indent.substr(1) + body + tail);
        };
        if (IsClass(control, WC_BUTTONA)) {
            // Button types are numbers in the low bits of the style, not separate flags, so they
            // are masked out and compared whole.
            switch (style & BS_TYPEMASK) {
                case BS_CHECKBOX:
                case BS_AUTOCHECKBOX:
                case BS_3STATE:
                case BS_AUTO3STATE:
                    line(std::string(control.checked == BST_CHECKED         ? "[x] "
                                     : control.checked == BST_INDETERMINATE ? "[-] "
                                                                            : "[ ] ") +
                         Plain(control.text));
                    break;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    line(std::string(control.checked == BST_CHECKED ? "(*) " : "( ) ") +
                         Plain(control.text));
                    break;
                case BS_GROUPBOX:
                    line("-- " + Plain(control.text) + " --");
                    break;
                default:
                    line("[ " + Plain(control.text) + " ]");
                    break;
            }
        } else if (IsClass(control, WC_STATICA)) {
            // A static without text takes no line, but its children are still visited below.
            if (!control.text.empty()) {
                line(Plain(control.text));
            }
        } else if (IsClass(control, WC_EDITA)) {
            // The text is content and not a label, so it does not go through Plain: "a&b" keeps
            // its '&'. The byte count is never below the character count, so Fit only pads here; a
            // long line is cut later by Add.
            line("[" +
                 Fit(control.text, std::max(20, static_cast<int>(control.text.size())), true) +
                 "]");
        } else if (IsClass(control, WC_COMBOBOXA)) {
            // A selection that is missing or outside the items falls back to the control's own
            // text, so the item lookup below never goes out of range.
            const int selected = control.selection.empty() ? -1 : control.selection.front();
            const std::string shown =
                selected >= 0 && selected < static_cast<int>(control.items.size())
                    ? FirstCell(control.items[static_cast<std::size_t>(selected)])
                    : control.text;
            // The whole choice where the line has room: a cut one reads as another.
            line("<" + Fit(shown, std::max(20, Length(shown)), true) + " v>");
            if (control.dropped) {
                // The open list: every item, as a person sees it drop down.
                for (std::size_t i = 0; i < control.items.size(); ++i) {
                    const bool chosen = static_cast<int>(i) == selected;
                    // The item lines are added without Mark, so the block's focus stays on the
                    // combo box's own line above them.
                    Add(indent + (chosen ? "|>" : "| ") + FirstCell(control.items[i]));
                }
            }
        } else if (IsClass(control, WC_TABCONTROLA)) {
            std::string tabs;
            for (std::size_t i = 0; i < control.items.size(); ++i) {
                // `itemEnabled` may be shorter than the items; a tab without an entry counts as
                // enabled.
                const bool disabled = i < control.itemEnabled.size() && !control.itemEnabled[i];
                const std::string text =
                    Plain(FirstCell(control.items[i])) + (disabled ? " (disabled)" : "");
                // Both forms add three characters to the text, so the strip keeps its length when
                // the selection moves: "|*General*| Log |".
                tabs +=
                    Selected(control, static_cast<int>(i)) ? "|*" + text + "*" : "| " + text + " ";
            }
            line(tabs + "|");
            // Only the first tab control sets this, right after its line was added, so that line
            // is the last one. A later or nested tab strip scrolls with the rest.
            if (tabLine < 0) {
                tabLine = static_cast<int>(lines.size()) - 1;
            }
        } else if (IsClass(control, WC_LISTBOXA) || IsClass(control, WC_LISTVIEWA) ||
                   IsClass(control, kGridClassName)) {
            List(control, indent, mark, tail);
        } else if (IsClass(control, PROGRESS_CLASSA) && control.position && control.range) {
            // A span of at least 1 avoids a division by zero for an empty range. In a range of 0
            // to 200, position 50 fills 50 * 20 / 200 = 5 of the 20 cells and reads 25%.
            const int low = control.range->first;
            const int span = std::max(1, control.range->second - low);
            const int filled = std::clamp((*control.position - low) * 20 / span, 0, 20);
            line("[" + std::string(static_cast<std::size_t>(filled), '#') +
                 std::string(static_cast<std::size_t>(20 - filled), '-') + "] " +
                 std::to_string((*control.position - low) * 100 / span) + "%");
        } else if (IsClass(control, afx::GRADIENTBAR_CLASSA) && control.position && control.range) {
            line(Bar(*control.position, control.range->first, control.range->second));
        } else if (IsClass(control, afx::STRIPCHART_CLASSA) && control.range) {
            // The chart has several lines and does not use `line`, so it marks its own first row
            // as the focus.
            Mark(control);
            // The 4 is the two spaces of indent at depth 0 plus the two borders of the chart;
            // deeper levels take two more each.
            for (const std::string& row : Chart(control, options.width - 4 - depth * 2)) {
                Add(indent + row);
            }
        } else if (IsClass(control, UPDOWN_CLASSA) && control.position) {
            line("<-/+> " + std::to_string(*control.position));
        } else if (IsClass(control, kDialogClassName)) {
            // A page inside the window: its controls follow at the same depth.
            for (const afx::ControlSnapshot& child : control.children) {
                Control(child, depth);
            }
            // Without this return the loop below would draw the page's children a second time, one
            // level deeper.
            return;
        }
        for (const afx::ControlSnapshot& child : control.children) {
            Control(child, depth + 1);
        }
    }

    // A bar with no percentage text: the utility's own bars show only their fill.
    static std::string Bar(int position, int low, int high) {
        const int span = std::max(1, high - low);
        // The clamp keeps both repeat counts between 0 and 20, so a position outside the range
        // cannot turn one negative. In 0 to 100, position 75 gives 15 '#' and 5 '-'.
        const int filled = std::clamp((position - low) * 20 / span, 0, 20);
        return "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(20 - filled), '-') + "]";
    }

    // A strip chart as a few rows of block characters: the newest values on the right, each
    // column one value, eight steps a row.
    static std::vector<std::string> Chart(const afx::ControlSnapshot& control, int width) {
        static const char* const kBlocks[] = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                              "\u2585", "\u2586", "\u2587", "\u2588"};
        constexpr int kRows = 4;
        // At least 10 columns even when the width passed in is small or negative; Add then cuts
        // what does not fit.
        const int columns = std::clamp(width, 10, 60);
        const double low = control.range->first;
        const double span = std::max(1, control.range->second - control.range->first);
        const int count = static_cast<int>(control.samples.size());
        // Each row starts with its left border; row 0 is the top of the chart.
        std::vector<std::string> rows(kRows, "|");
        for (int column = 0; column < columns; ++column) {
            // Right-aligned: the last column is the newest value.
            const int index = count - columns + column;
            // The value's height in eighths of a row, 0 to 32, rounded to the nearest. A negative
            // index means there are fewer samples than columns: with 25 samples in 60 columns, the
            // first 35 stay blank.
            const int eighths =
                index < 0
                    ? 0
                    : std::clamp(static_cast<int>(
                                     (control.samples[static_cast<std::size_t>(index)] - low) /
                                         span * kRows * 8 +
                                     0.5),
                                 0, kRows * 8);
            for (int row = 0; row < kRows; ++row) {
                // Each row takes what is left above the rows below it. In a range of 0 to 8, value
                // 5 is 20 eighths: the bottom two rows are full (8 each), the next is half full
                // (4) and the top one is empty.
                const int level = std::clamp(eighths - (kRows - 1 - row) * 8, 0, 8);
                rows[static_cast<std::size_t>(row)] += kBlocks[level];
            }
        }
        for (std::string& row : rows) {
            row += "|";
        }
        // The count is of all the samples, not just those that had a column.
        rows.push_back("+" + std::string(static_cast<std::size_t>(columns), '-') + "+ " +
                       std::to_string(count) + " samples");
        return rows;
    }

    void List(const afx::ControlSnapshot& control, const std::string& indent, char mark,
              const std::string& tail) {
        // Columns and widths come from all the items, not only the rows in view, so the table does
        // not shift as the selection moves.
        const std::vector<std::size_t> shown = ShownColumns(control);
        const std::vector<int> widths = ColumnWidths(control, shown);
        // The leading space lines the titles up with the cells, which follow "| ". A list without
        // titles gets a plain rule instead.
        const std::string header = control.columns.empty()
                                       ? std::string(20, '-')
                                       : " " + Columns(Cells(control.columns, shown), widths);
        // The block's focus is the title line, not the selected row.
        Mark(control);
        Add(std::string(1, mark) + indent.substr(1) + "+" + header + tail);
        const auto [first, last] = VisibleRows(control, options.listRows);
        // The "..." lines come on top of the row limit: with the title line, a list can take up to
        // `listRows` + 3 lines.
        if (first > 0) {
            Add(indent + "| ...");
        }
        for (int row = first; row < last; ++row) {
            const std::vector<std::string>& cells = control.items[static_cast<std::size_t>(row)];
            const bool selected = Selected(control, row);
            Add(indent + (selected ? "|>" : "| ") + Columns(Cells(cells, shown), widths));
        }
        if (last < static_cast<int>(control.items.size())) {
            Add(indent + "| ...");
        }
        if (control.items.empty()) {
            Add(indent + "| (empty)");
        }
    }

    // The columns a person sees, in order.
    static std::vector<std::size_t> ShownColumns(const afx::ControlSnapshot& control) {
        // Rows may have more cells than there are titles, and a list may have no titles at all, so
        // the longest of them sets the count.
        std::size_t count = control.columns.size();
        for (const std::vector<std::string>& cells : control.items) {
            count = std::max(count, cells.size());
        }
        std::vector<std::size_t> shown;
        for (std::size_t column = 0; column < count; ++column) {
            if (!Hidden(control, column)) {
                shown.push_back(column);
            }
        }
        return shown;
    }

    static std::vector<std::string> Cells(const std::vector<std::string>& row,
                                          const std::vector<std::size_t>& shown) {
        std::vector<std::string> cells;
        for (const std::size_t column : shown) {
            // A short row gets empty cells. The result has to match `shown` in length, since
            // Columns looks up widths by the same index.
            cells.push_back(column < row.size() ? row[column] : std::string());
        }
        return cells;
    }

    // Each column as wide as its widest text, header included, up to kMaxColumn characters, so
    // a list reads as a table.
    static std::vector<int> ColumnWidths(const afx::ControlSnapshot& control,
                                         const std::vector<std::size_t>& shown) {
        std::vector<int> widths;
        for (const std::size_t column : shown) {
            int width = column < control.columns.size() ? Length(control.columns[column]) : 0;
            for (const std::vector<std::string>& cells : control.items) {
                if (column < cells.size()) {
                    width = std::max(width, Length(cells[column]));
                }
            }
            // A longer text still counts only up to the limit; Columns then cuts it, unless it is
            // in the last column.
            widths.push_back(std::min(width, kMaxColumn));
        }
        return widths;
    }

    // Cells side by side in their columns' widths; the last has the rest of the line.
    static std::string Columns(const std::vector<std::string>& cells,
                               const std::vector<int>& widths) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cells "eth0" and "up" with widths 6 and 2 give "eth0   | up". The last cell is
            // neither padded nor cut here; Add cuts the finished line.
            line += (i == 0 ? "" : " | ") +
                    (i + 1 < cells.size() ? Fit(cells[i], widths[i], true) : cells[i]);
        }
        return line;
    }

    void Add(const std::string& text) { lines.push_back(Fit(text, options.width)); }
    // The next line is the focused control's.
    void Mark(const afx::ControlSnapshot& control) {
        if (control.focused) {
            focus = static_cast<int>(lines.size());
        }
    }

    // Held by reference, so the options have to outlive the layout.
    const TextLayoutOptions& options;
    std::vector<std::string> lines;
    int focus = -1;
    int tabLine = -1;  // the first tab control's line
};

}  // namespace

std::string Plain(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character as it is, so the second '&' of a pair is not
        // read as another mark: "&Open" gives "Open" and "A&&B" gives "A&B". A single '&' at the
        // very end stays.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        plain.push_back(text[i]);
    }
    return plain;
}

// `count` goes by characters and `end` by bytes. The inner loop takes a character's continuation
// bytes along with its first, so a cut never splits one: "é" padded to 3 is "é" and two spaces. A
// width of 0 or less gives an empty text.
std::string Fit(const std::string& text, int width, bool pad) {
    int count = 0;
    std::size_t end = 0;
    while (end < text.size() && count < width) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        ++count;
    }
    std::string fitted = text.substr(0, end);
    if (pad && count < width) {
        fitted.append(static_cast<std::size_t>(width - count), ' ');
    }
    return fitted;
}

namespace {

ScreenBlock LayoutBlock(const afx::ControlSnapshot& window, const TextLayoutOptions& options) {
    Layout layout(options);
    layout.Add("== " + window.text + " ==" + (window.enabled ? "" : "  (waiting)"));
    for (const afx::ControlSnapshot& child : window.children) {
        layout.Control(child, 0);
    }
    // The tab line stays with the caption and what is above it (a list that chooses what the
    // pages show): the page below it scrolls.
    const int fixed = layout.tabLine >= 0 ? layout.tabLine + 1 : 1;
    return {std::move(layout.lines), fixed, layout.focus};
}

}  // namespace

std::vector<std::string> LayoutWindow(const afx::ControlSnapshot& window,
                                      const TextLayoutOptions& options) {
    return LayoutBlock(window, options).lines;
}

ScreenBlock LayoutWindowInRows(const afx::ControlSnapshot& window, const TextLayoutOptions& options,
                               int rows) {
    ScreenBlock block = LayoutBlock(window, options);
    // With 40 rows and a first layout of 30 lines, the offers are 10, 5, 2 and 1 extra rows for
    // each list, and the first that fits is taken. When there is no room to spare, or no offer
    // fits, the first layout is returned, even if it is longer than `rows`.
    const int spare = rows - static_cast<int>(block.lines.size());
    // More rows for the lists, halving the offer until the window fits (a window with several
    // long lists shares the room among them).
    for (int extra = spare; extra > 0; extra /= 2) {
        TextLayoutOptions roomier = options;
        roomier.listRows = options.listRows + extra;
        ScreenBlock candidate = LayoutBlock(window, roomier);
        if (static_cast<int>(candidate.lines.size()) <= rows) {
            return candidate;
        }
    }
    return block;
}

std::vector<std::string> LayoutMessageBox(const afx::ControlSnapshot& box,
                                          const TextLayoutOptions& options) {
    Layout layout(options);
    // Between 20 and 60 characters of text; the 4 is for "| " and " |". The rule has two dashes
    // more than that to span the spaces beside the text.
    const int inner = std::max(20, std::min(options.width - 4, 60));
    const std::string rule = "+" + std::string(static_cast<std::size_t>(inner + 2), '-') + "+";
    layout.Add(rule);
    layout.Add("| " + Fit(box.text, inner, true) + " |");
    layout.Add(rule);
    std::string buttons;
    // Two passes over the children put the texts above the buttons, whatever their order in the
    // tree.
    for (const afx::ControlSnapshot& child : box.children) {
        if (IsClass(child, WC_STATICA) && !child.text.empty()) {
            layout.Add("| " + Fit(child.text, inner, true) + " |");
        }
    }
    for (const afx::ControlSnapshot& child : box.children) {
        if (IsClass(child, WC_BUTTONA)) {
            // Both forms are equally long, so the buttons stay in place when the focus moves
            // between them.
            buttons += child.focused ? ">[ " + Plain(child.text) + " ]< "
                                     : " [ " + Plain(child.text) + " ]  ";
        }
    }
    layout.Add("| " + Fit(buttons, inner, true) + " |");
    layout.Add(rule);
    return layout.lines;
}

}  // namespace render
