// The text view's picture of a window: its control tree as lines of text, one control after
// another in tab order, as a person reads a dialog from top to bottom. Pure: the same snapshot
// gives the same lines, so the layout is tested without a terminal.
#pragma once

#include <string>
#include <vector>

#include "afx/controls/automation.h"
#include "render/text_screen.h"

namespace render {

struct TextLayoutOptions {
    int width = 80;    // lines are cut to this many characters
    int listRows = 8;  // rows of a list shown at most (around its selection)
};

// A text without the '&' that marks its mnemonic ("&&" is one '&').
std::string Plain(const std::string& text);
// Cut to `width` characters (UTF-8 aware), or padded with spaces to it when `pad`.
std::string Fit(const std::string& text, int width, bool pad = false);

// The window's lines: its caption, then each shown control; the focused control is marked
// with '>' in the first column, a disabled one ends in "(disabled)".
std::vector<std::string> LayoutWindow(const afx::ControlSnapshot& window,
                                      const TextLayoutOptions& options = {});

// The same in at most `rows` lines where room allows: the lists show more rows than
// `options.listRows`, as many as fit. A window that needs more lines than `rows` anyway is laid
// out as LayoutWindow does. Its lines down to its first tab control's, or its caption alone, are
// the block's fixed lines; the focused control's line is its focus.
ScreenBlock LayoutWindowInRows(const afx::ControlSnapshot& window, const TextLayoutOptions& options,
                               int rows);

// A message box drawn as a frame below the window: caption, text, buttons.
std::vector<std::string> LayoutMessageBox(const afx::ControlSnapshot& box,
                                          const TextLayoutOptions& options = {});

}  // namespace render
