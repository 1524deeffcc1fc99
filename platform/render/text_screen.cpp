/*
 * Chooses which lines of one or two blocks a terminal of a given height shows. ComposeScreen sets
 * rows aside for the footer, lets the block above take its share, and gives the main window what
 * is left; FitRows does the cutting for both.
 */
#include "render/text_screen.h"

#include <algorithm>

#include "render/text_layout.h"

namespace render {

std::vector<std::string> FitRows(const ScreenBlock& block, int rows) {
    const int count = static_cast<int>(block.lines.size());
    if (rows <= 0) {
        return {};
    }
    if (count <= rows) {
        return block.lines;
    }
    const int fixed = std::clamp(block.fixed, 0, count);
    const int focus = block.focus < count ? block.focus : -1;
    // No room to scroll: the leading lines fill the screen, and a focus beyond them replaces the
    // last one.
    if (fixed >= rows) {
        std::vector<std::string> lines(block.lines.begin(), block.lines.begin() + rows);
        if (focus >= rows) {
            lines.back() = block.lines[static_cast<std::size_t>(focus)];
        }
        return lines;
    }
    const int body = rows - fixed;
    int start = fixed;
    // With 40 lines, 3 of them fixed, and 13 rows, the body has 10. Focus 20 starts it at 20 - 3 =
    // 17; focus 38 would give 35 but is held at 30, so the body stays full.
    if (focus >= start + body) {
        // A third of the room above the focus, so what follows it (a list's rows) shows too.
        start = std::max(fixed, std::min(focus - body / 3, count - body));
    }
    std::vector<std::string> lines(block.lines.begin(), block.lines.begin() + fixed);
    lines.insert(lines.end(), block.lines.begin() + start, block.lines.begin() + start + body);
    return lines;
}

int FooterRows(int height) {
    return height >= 12 ? 2 : std::min(std::max(height, 0), 1);
}

std::vector<std::string> ComposeScreen(const ScreenBlock* above, const ScreenBlock& main, int width,
                                       int height) {
    const int footer = FooterRows(height);
    const int room = std::max(0, height - footer);
    std::vector<std::string> lines;
    int mainRows = room;
    if (above != nullptr) {
        // The main window's fixed lines stay while the block above keeps three rows.
        const int kept = std::clamp(std::min(main.fixed, room - 3), 0, room);
        // A blank line goes between the blocks only if the upper one fits whole with a row to
        // spare.
        const int gap = room - kept > static_cast<int>(above->lines.size()) ? 1 : 0;
        lines = FitRows(*above, room - kept - gap);
        if (gap != 0) {
            lines.push_back("");
        }
        // Counts the lines really used, so rows a short upper block leaves over go to the main
        // window.
        mainRows = room - static_cast<int>(lines.size());
    }
    for (std::string& line : FitRows(main, mainRows)) {
        lines.push_back(std::move(line));
    }
    if (footer == 2) {
        lines.push_back("");
    }
    if (footer > 0) {
        lines.push_back(KeyHelpLine(width));
    }
    return lines;
}

std::string KeyHelpLine(int width) {
    // Longest first; each drops what a person needs least.
    static const char* const kHints[] = {
        ("Tab/Shift-Tab: move  Enter/Space: press  Arrows: choose  type to edit  Esc: cancel  "
         "F10: menu"),
        "Tab: move  Enter: press  Arrows: choose  Esc: cancel  F10: menu",
        "Tab: move  Enter: press  Esc: cancel  F10: menu",
        "Tab  Enter  Esc: cancel  F10: menu",
        "Esc: cancel  F10: menu",
        "F10: menu",
    };
    for (const char* hint : kHints) {
        if (static_cast<int>(std::char_traits<char>::length(hint)) <= width) {
            return hint;
        }
    }
    return Fit(kHints[std::size(kHints) - 1], std::max(width, 0));
}

}  // namespace render
