/*
 * Draws a progress bar filled with a colour gradient and answers the progress bar messages for it.
 * The window procedure holds no values itself: messages that read or set the bar go through
 * Update, which works on the window's state record, keeps the position inside the range and
 * invalidates the window after a visible change. The WM_PAINT that follows reads the record again
 * and draws everything from it. The record is set up at WM_NCCREATE, and the class has to be
 * registered before a window of it is created.
 */
#include "gradient_bar.h"

#include <algorithm>
#include <cstdio>

#include "afx/controls/control_base.h"
#include "afx/controls/control_state.h"
#include "afx/gdi.h"

namespace {

using afx::GradientBarState;

// Changes the record and repaints only when the visible state changed: the Signal page sets its
// bars ten times a second, mostly to the value they show already.
template <class Change>
LRESULT Update(HWND window, Change change) {
    LRESULT answer = 0;
    bool changed = false;
    afx::WithControlState<GradientBarState>(window, [&](GradientBarState& bar) {
        const GradientBarState before = bar;
        answer = change(bar);
        // The clamp runs after the change and leaves `answer` alone, so a setter still returns the
        // old position. std::clamp needs its lower bound first, hence min and max for a range
        // given backwards. A new range can move the position too: 80 becomes 50 when 0 to 100
        // shrinks to 0 to 50.
        bar.position =
            std::clamp(bar.position, std::min(bar.low, bar.high), std::max(bar.low, bar.high));
        // The step is left out because it is not drawn. A new field that Paint uses has to be
        // compared here, or changing it will not repaint the bar.
        changed = before.position != bar.position || before.low != bar.low ||
                  before.high != bar.high || before.startColor != bar.startColor ||
                  before.endColor != bar.endColor || before.backColor != bar.backColor ||
                  before.showPercent != bar.showPercent;
    });
    if (changed) {
        InvalidateRect(window, nullptr, FALSE);
    }
    return answer;
}

// The difference is taken in int, so a channel that falls gives a negative step instead of
// wrapping. From 0 to 255, step 5 of 15 gives 85.
BYTE Blend(BYTE from, BYTE to, int step, int steps) {
    return static_cast<BYTE>(from + (to - from) * step / std::max(1, steps));
}

// The background, then the fill in bands from the start colour to the end colour, and the
// percentage when asked. Vertical bars fill from the bottom.
void Paint(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    const GradientBarState bar =
        afx::ReadControlState<GradientBarState>(window).value_or(GradientBarState{});
    RECT client{};
    GetClientRect(window, &client);
    const HBRUSH back = CreateSolidBrush(bar.backColor);
    FillRect(dc, &client, back);
    DeleteObject(back);
    const bool vertical = (afx::StyleOf(window) & PBS_VERTICAL) != 0;
    // At least 1, so that a range with equal ends does not divide by zero; the position then
    // equals `low` and nothing is filled.
    const int span = std::max(1, bar.high - bar.low);
    const int length = vertical ? client.bottom : client.right;
    const int filled = (bar.position - bar.low) * length / span;
    constexpr int kBands = 16;
    for (int band = 0; band < kBands && filled > 0; ++band) {
        // Each band ends where the next begins, and FillRect leaves out the right and bottom
        // edges, so bands do not overlap or leave gaps. With 100 pixels filled, the first covers 0
        // to 6 and the last 93 to 100.
        const int from = filled * band / kBands;
        const int to = filled * (band + 1) / kBands;
        // Dividing by kBands - 1 gives band 15 exactly the end colour. The gradient is fitted to
        // the filled part, so the tip has that colour at every position.
        const COLORREF color =
            RGB(Blend(GetRValue(bar.startColor), GetRValue(bar.endColor), band, kBands - 1),
                Blend(GetGValue(bar.startColor), GetGValue(bar.endColor), band, kBands - 1),
                Blend(GetBValue(bar.startColor), GetBValue(bar.endColor), band, kBands - 1));
        const RECT part = vertical ? RECT{0, client.bottom - to, client.right, client.bottom - from}
                                   : RECT{from, 0, to, client.bottom};
        const HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &part, brush);
        DeleteObject(brush);
    }
    if (bar.showPercent) {
        char text[8];
        // Measured from `low`: position 45 in 20 to 70 shows 50%.
        std::snprintf(text, sizeof text, "%d%%", (bar.position - bar.low) * 100 / span);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(window, &paint);
}

LRESULT GradientBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
        case WM_NCDESTROY:
            // Both messages must go on to DefWindowProcA; its nonzero answer to WM_NCCREATE lets
            // the creation continue.
            afx::KeepControlState(window, message, GradientBarState{});
            break;
        case PBM_SETRANGE:
            return Update(window, [&](GradientBarState& bar) {
                const LRESULT previous =
                    MAKELRESULT(static_cast<WORD>(bar.low), static_cast<WORD>(bar.high));
                // The limits arrive as two unsigned 16-bit words, so this message can set 0 to
                // 65535 at most.
                bar.low = LOWORD(static_cast<DWORD_PTR>(lParam));
                bar.high = HIWORD(static_cast<DWORD_PTR>(lParam));
                return previous;
            });
        case PBM_SETRANGE32:
            return Update(window, [&](GradientBarState& bar) {
                const LRESULT previous =
                    MAKELRESULT(static_cast<WORD>(bar.low), static_cast<WORD>(bar.high));
                // Here the limits are full ints, but the answer still packs the old ones into 16
                // bits each: an old high of 70000 is returned as 4464.
                bar.low = static_cast<int>(wParam);
                bar.high = static_cast<int>(lParam);
                return previous;
            });
        case PBM_GETRANGE:
            return Update(window, [&](GradientBarState& bar) -> LRESULT {
                if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                    range->iLow = bar.low;
                    range->iHigh = bar.high;
                }
                return wParam != 0 ? bar.low : bar.high;
            });
        case PBM_SETPOS:
            return Update(window, [&](GradientBarState& bar) {
                return std::exchange(bar.position, static_cast<int>(wParam));
            });
        case PBM_DELTAPOS:
            return Update(window, [&](GradientBarState& bar) {
                const int previous = bar.position;
                // The cast to int lets a negative delta move the bar back. Update then stops it at
                // the ends: 95 plus 10 in 0 to 100 stores 100 and returns 95.
                bar.position += static_cast<int>(wParam);
                return previous;
            });
        case PBM_SETSTEP:
            return Update(window, [&](GradientBarState& bar) {
                return std::exchange(bar.step, static_cast<int>(wParam));
            });
        case PBM_STEPIT:
            return Update(window, [&](GradientBarState& bar) {
                const int previous = bar.position;
                bar.position += bar.step;
                return previous;
            });
        case PBM_GETPOS:
            return Update(window, [&](GradientBarState& bar) { return bar.position; });
        case GBM_SETSTARTCOLOR:
            return Update(window, [&](GradientBarState& bar) {
                return std::exchange(bar.startColor, static_cast<DWORD>(wParam));
            });
        case GBM_SETENDCOLOR:
            return Update(window, [&](GradientBarState& bar) {
                return std::exchange(bar.endColor, static_cast<DWORD>(wParam));
            });
        case GBM_SETBKCOLOR:
            return Update(window, [&](GradientBarState& bar) {
                return std::exchange(bar.backColor, static_cast<DWORD>(wParam));
            });
        case GBM_SHOWPERCENT:
            return Update(window, [&](GradientBarState& bar) {
                return std::exchange(bar.showPercent, wParam != 0) ? 1 : 0;
            });
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint covers the whole bar
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterGradientBarClass() {
    // The initialiser of a local static runs once, so later calls do nothing.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_GLOBALCLASS;
        windowClass.lpfnWndProc = &GradientBarProcedure;
        windowClass.lpszClassName = afx::GRADIENTBAR_CLASSA;
        RegisterClassA(&windowClass);
        return true;
    }();
    (void)registered;
}
