// The text view's screen: what is drawn when the windows need more rows than the terminal has.
// The lines a person finds their way by (a window's caption, its menu bar, its tab line) and
// the line they act on (the focused control, the open menu's selection) always stay; the rest
// scrolls. Pure, so a small terminal is tested without one.
#pragma once

#include <string>
#include <vector>

namespace render {

// A window drawn as lines, and which of them matter when they do not all fit.
struct ScreenBlock {
    std::vector<std::string> lines;
    int fixed = 1;   // leading lines that never scroll (caption, menu bar, tab line)
    int focus = -1;  // the line a person acts on; -1 for none
};

// At most `rows` lines of `block`: its fixed lines, then the part of the rest that holds the
// focus. With fewer rows than fixed lines, the focus takes the last row.
std::vector<std::string> FitRows(const ScreenBlock& block, int rows);

// The whole screen, at most `height` lines: `above` (a modal window or the open menu, when
// there is one) first, then the main window, then the key hint shortened to `width`. The main
// window keeps its fixed lines while `above` still gets rows of its own.
std::vector<std::string> ComposeScreen(const ScreenBlock* above, const ScreenBlock& main, int width,
                                       int height);

// Rows the hint and the gap before it take on a screen `height` rows high.
int FooterRows(int height);

// The keys a person has, as many as fit in `width` characters, never cut inside a word.
std::string KeyHelpLine(int width);

}  // namespace render
