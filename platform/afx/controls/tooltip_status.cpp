// Tooltips (the tools and their texts) and status bars (pane texts; the window text is pane 0).
#include <cstring>

#include "afx/controls/control_base.h"
#include "afx/controls/control_input.h"
#include "afx/controls/control_look.h"
#include "afx/controls/control_procedures.h"
#include "afx/controls/control_state.h"

namespace afx::detail {
namespace {

// Answers the window messages of two controls, tooltips and status bars, from state kept for the
// window. Both procedures first pass the message to KeepControlState, then read or change the
// state, mostly inside WithControlState callbacks, and give messages they don't settle to
// DefWindowProcA. A tool's text is resolved to a plain string when its message arrives, and the
// result is also handed to the tool's own window. The text of pane 0 and the window text follow
// each other in both directions, through SB_SETTEXTA and WM_SETTEXT.
std::string ToolText(const TOOLINFOA* info) {
    if (info->lpszText == nullptr) {
        return {};
    }
    // This value is a marker and not an address, so it has to be caught before the text is read as
    // a string. The owner is not asked for the text; the tool is kept with an empty one.
    if (info->lpszText == LPSTR_TEXTCALLBACKA) {
        return {};
    }
    // A pointer whose upper bits are zero carries a string table id in its low 16 bits. An id with
    // no string gives an empty text.
    if (IS_INTRESOURCE(info->lpszText)) {
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpszText));
        return win32::FindStringResource(info->hinst, id).value_or(std::string());
    }
    return info->lpszText;
}

}  // namespace

LRESULT ToolTipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Holds a TOOLINFOA only for the tool messages below; for others lParam may be something else,
    // so info must not be read outside that case.
    const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
    KeepControlState<ToolTipState>(window, message);
    switch (message) {
        case TTM_ACTIVATE:
            WithControlState<ToolTipState>(window,
                                           [&](ToolTipState& tip) { tip.active = wParam != 0; });
            return 0;
        case TTM_ADDTOOLA:
        case TTM_UPDATETIPTEXTA:
        case TTM_DELTOOLA: {
            if (info == nullptr) {
                return FALSE;
            }
            const std::string text = ToolText(info);
            bool done = false;
            WithControlState<ToolTipState>(window, [&](ToolTipState& tip) {
                // A tool is identified by the pair of owner window and id, so two windows may use
                // the same id. Adding a pair that is already listed replaces its text and makes no
                // second entry.
                for (auto tool = tip.tools.begin(); tool != tip.tools.end(); ++tool) {
                    if (tool->window == info->hwnd && tool->id == info->uId) {
                        if (message == TTM_DELTOOLA) {
                            // Erasing invalidates the loop's iterator; the return below leaves
                            // before it is used again.
                            tip.tools.erase(tool);
                        } else {
                            tool->text = text;
                        }
                        done = true;
                        return;
                    }
                }
                // Reached when no tool matched. Only an add may go on from here; an update or
                // delete of an unknown tool leaves done false and answers FALSE.
                if (message == TTM_ADDTOOLA) {
                    tip.tools.push_back(ToolTipTool{info->hwnd, info->uId, text});
                    done = true;
                }
            });
            // The tool's window shows its tip in the automation and the renderers.
            const HWND tool =
                (info->uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(info->uId) : info->hwnd;
            // With TTF_IDISHWND uId is itself a window handle; otherwise the tip goes to the owner
            // window. Deleting a tool sends an empty text, which takes the place of the old tip.
            if (done && IsWindow(tool)) {
                KeepControlTooltip(tool, message == TTM_DELTOOLA ? std::string() : text);
            }
            return done ? TRUE : FALSE;
        }
        case TTM_GETTOOLCOUNT: {
            const auto tip = ReadControlState<ToolTipState>(window);
            return tip ? static_cast<LRESULT>(tip->tools.size()) : 0;
        }
        // Accepted and ignored: neither message changes the stored state.
        case TTM_RELAYEVENT:
        case TTM_SETDELAYTIME:
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT StatusBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeepControlState<StatusBarState>(window, message);
    switch (message) {
        case SB_SETPARTS: {
            const int count = static_cast<int>(wParam);
            // The upper limit matches SB_SETTEXTA, which takes the pane from one byte and so can
            // reach panes 0 to 255.
            if (count <= 0 || count > 256) {
                return FALSE;
            }
            WithControlState<StatusBarState>(window, [&](StatusBarState& bar) {
                // Resizing keeps the texts of the panes that remain. Going from 3 parts to 2 drops
                // the third text; going to 4 adds an empty one.
                bar.panes.resize(static_cast<std::size_t>(count));
                bar.rights.resize(static_cast<std::size_t>(count));
                const int* rights = reinterpret_cast<const int*>(lParam);
                // A null array changes the number of panes but leaves the right edges as the
                // resize left them.
                for (int i = 0; rights != nullptr && i < count; ++i) {
                    bar.rights[static_cast<std::size_t>(i)] = rights[i];
                }
            });
            return TRUE;
        }
        case SB_GETPARTS: {
            LRESULT count = 0;
            WithControlState<StatusBarState>(window, [&](StatusBarState& bar) {
                count = static_cast<LRESULT>(bar.panes.size());
                int* rights = reinterpret_cast<int*>(lParam);
                // wParam is the room in the caller's array, so no more edges than that are
                // written. The answer is still the full pane count, which lets a caller ask for it
                // with a null array.
                for (std::size_t i = 0; rights != nullptr && i < bar.rights.size() &&
                                        i < static_cast<std::size_t>(wParam);
                     ++i) {
                    rights[i] = bar.rights[i];
                }
            });
            return count;
        }
        case SB_SETTEXTA: {
            // The low byte is the pane index; the bits above it, where the drawing style travels,
            // are dropped.
            const std::size_t pane = LOBYTE(wParam);
            const char* text = reinterpret_cast<const char*>(lParam);
            bool done = false;
            WithControlState<StatusBarState>(window, [&](StatusBarState& bar) {
                if (pane < bar.panes.size()) {
                    bar.panes[pane] = text != nullptr ? text : "";
                    done = true;
                }
            });
            // Pane 0 doubles as the window text, so the model has to be told of its change too.
            if (done && pane == 0) {
                SetModelText(window, text != nullptr ? text : "");
            }
            InvalidateRect(window, nullptr, FALSE);
            return done ? TRUE : FALSE;
        }
        case SB_GETTEXTA:
        case SB_GETTEXTLENGTHA: {
            LRESULT length = 0;
            WithControlState<StatusBarState>(window, [&](StatusBarState& bar) {
                if (wParam >= bar.panes.size()) {
                    return;
                }
                const std::string& text = bar.panes[wParam];
                length = static_cast<LRESULT>(text.size());
                if (message == SB_GETTEXTA && lParam != 0) {
                    // Copies the terminating zero as well. The message carries no buffer size, so
                    // the caller must provide the length plus one byte, which SB_GETTEXTLENGTHA
                    // lets it find out first.
                    std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
                }
            });
            return length;
        }
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            WithControlState<StatusBarState>(window, [&](StatusBarState& bar) {
                if (!bar.panes.empty()) {
                    bar.panes[0] = text != nullptr ? text : "";
                }
            });
            // Leaves the switch instead of returning, so that DefWindowProcA also stores the
            // window text.
            break;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail
