// Tooltips (the tools and their texts) and status bars (pane texts; the window text is pane 0).
#include <cstring>

#include "afx/controls/control_input.h"
#include "afx/controls/control_model.h"
#include "afx/controls/control_procedures.h"

namespace afx::detail {
namespace {

std::string ToolText(const TOOLINFOA* info) {
    if (info->lpszText == nullptr) {
        return {};
    }
    if (info->lpszText == LPSTR_TEXTCALLBACKA) {
        return {};
    }
    if (IS_INTRESOURCE(info->lpszText)) {
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpszText));
        return win32::FindStringResource(info->hinst, id).value_or(std::string());
    }
    return info->lpszText;
}

}  // namespace

LRESULT ToolTipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
    switch (message) {
        case WM_NCCREATE:
            RunCreationHook(window);
            AddControlModel(window, ControlKind::ToolTip);
            break;
        case WM_NCDESTROY:
            RemoveControlModel(window);
            break;
        case TTM_ACTIVATE:
            WithControlModel(window, [&](ControlModel& model) { model.active = wParam != 0; });
            return 0;
        case TTM_ADDTOOLA:
        case TTM_UPDATETIPTEXTA:
        case TTM_DELTOOLA: {
            if (info == nullptr) {
                return FALSE;
            }
            const std::string text = ToolText(info);
            bool done = false;
            WithControlModel(window, [&](ControlModel& model) {
                for (auto tool = model.tools.begin(); tool != model.tools.end(); ++tool) {
                    if (tool->window == info->hwnd && tool->id == info->uId) {
                        if (message == TTM_DELTOOLA) {
                            model.tools.erase(tool);
                        } else {
                            tool->text = text;
                        }
                        done = true;
                        return;
                    }
                }
                if (message == TTM_ADDTOOLA) {
                    model.tools.push_back(ControlTool{info->hwnd, info->uId, text});
                    done = true;
                }
            });
            return done ? TRUE : FALSE;
        }
        case TTM_GETTOOLCOUNT: {
            LRESULT count = 0;
            WithControlModel(window, [&](ControlModel& model) {
                count = static_cast<LRESULT>(model.tools.size());
            });
            return count;
        }
        case TTM_RELAYEVENT:
        case TTM_SETDELAYTIME:
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT StatusBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            RunCreationHook(window);
            AddControlModel(window, ControlKind::StatusBar);
            WithControlModel(window, [](ControlModel& model) { model.items.resize(1); });
            break;
        case WM_NCDESTROY:
            RemoveControlModel(window);
            break;
        case SB_SETPARTS: {
            const int count = static_cast<int>(wParam);
            if (count <= 0 || count > 256) {
                return FALSE;
            }
            WithControlModel(window, [&](ControlModel& model) {
                model.items.resize(static_cast<std::size_t>(count));
                model.columns.resize(static_cast<std::size_t>(count));
                const int* rights = reinterpret_cast<const int*>(lParam);
                for (int i = 0; rights != nullptr && i < count; ++i) {
                    model.columns[static_cast<std::size_t>(i)].width = rights[i];
                }
            });
            return TRUE;
        }
        case SB_GETPARTS: {
            LRESULT count = 0;
            WithControlModel(window, [&](ControlModel& model) {
                count = static_cast<LRESULT>(model.items.size());
                int* rights = reinterpret_cast<int*>(lParam);
                for (std::size_t i = 0; rights != nullptr && i < model.columns.size() &&
                                        i < static_cast<std::size_t>(wParam);
                     ++i) {
                    rights[i] = model.columns[i].width;
                }
            });
            return count;
        }
        case SB_SETTEXTA: {
            const std::size_t pane = LOBYTE(wParam);
            const char* text = reinterpret_cast<const char*>(lParam);
            bool done = false;
            WithControlModel(window, [&](ControlModel& model) {
                if (pane < model.items.size()) {
                    model.items[pane].cells.assign(1, text != nullptr ? text : "");
                    done = true;
                }
            });
            if (done && pane == 0) {
                SetModelText(window, text != nullptr ? text : "");
            }
            InvalidateRect(window, nullptr, FALSE);
            return done ? TRUE : FALSE;
        }
        case SB_GETTEXTA:
        case SB_GETTEXTLENGTHA: {
            LRESULT length = 0;
            WithControlModel(window, [&](ControlModel& model) {
                if (wParam >= model.items.size() || model.items[wParam].cells.empty()) {
                    return;
                }
                const std::string& text = model.items[wParam].cells[0];
                length = static_cast<LRESULT>(text.size());
                if (message == SB_GETTEXTA && lParam != 0) {
                    std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
                }
            });
            return length;
        }
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            WithControlModel(window, [&](ControlModel& model) {
                if (!model.items.empty()) {
                    model.items[0].cells.assign(1, text != nullptr ? text : "");
                }
            });
            break;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace afx::detail
