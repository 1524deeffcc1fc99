/*
 * Plots a scrolling line of values, one pixel apart, over a grid with labels. The state record
 * holds the look, the points and a capacity that follows the client width. Appending a value
 * clamps it, stores it at the back and trims the oldest from the front; nothing is drawn then,
 * only invalidated, and WM_PAINT redraws the whole chart from a copy of the record. CStripChart
 * wraps the two private messages, whose pointers are read while SendMessage waits.
 */
#include "strip_chart.h"

#include <algorithm>

#include "afx/gdi.h"

namespace {

using afx::StripChartState;

// One value per pixel across the plot.
int CapacityOf(HWND window) {
    // Never below 1, so a chart with no width still keeps its newest value.
    RECT client{};
    GetClientRect(window, &client);
    return std::max<int>(1, client.right - client.left);
}

// Drops the oldest values from the front until `capacity` remain: 303 points with a capacity of
// 300 lose the first 3. It has to run after each change that adds points or lowers the capacity,
// because Paint places one point per pixel.
void Trim(StripChartState& chart) {
    const auto capacity = static_cast<std::size_t>(std::max(1, chart.capacity));
    if (chart.points.size() > capacity) {
        chart.points.erase(chart.points.begin(),
                           chart.points.end() - static_cast<std::ptrdiff_t>(capacity));
    }
}

// The grid, the labels and titles, then the plot as a line through the values, the newest at
// the right edge.
void Paint(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    const StripChartState chart =
        afx::ReadControlState<StripChartState>(window).value_or(StripChartState{});
    RECT client{};
    GetClientRect(window, &client);
    const HBRUSH back = CreateSolidBrush(chart.backColor);
    FillRect(dc, &client, back);
    DeleteObject(back);
    const HPEN grid = CreatePen(PS_DOT, 1, chart.gridColor);
    const HGDIOBJ oldPen = SelectObject(dc, grid);
    for (int line = 1; line <= chart.horizontalLines; ++line) {
        // Dividing by the count plus one spaces the lines evenly and keeps them off the borders: 3
        // lines in a height of 200 fall at 50, 100 and 150.
        const int y = client.bottom * line / (chart.horizontalLines + 1);
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
    }
    for (int line = 1; line <= chart.verticalLines; ++line) {
        const int x = client.right * line / (chart.verticalLines + 1);
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, client.bottom);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, chart.gridColor);
    RECT text = client;
    DrawTextA(dc, chart.topLabel.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
    DrawTextA(dc, chart.bottomLabel.c_str(), -1, &text, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    DrawTextA(dc, chart.yTitle.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawTextA(dc, chart.xTitle.c_str(), -1, &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    const HPEN plot = CreatePen(PS_SOLID, 1, chart.plotColor);
    // Selecting the plot pen also takes the grid pen out of the device context, which has to
    // happen before that pen is deleted.
    SelectObject(dc, plot);
    // The fallback of 1.0 avoids a division by zero when the range is empty.
    const double span = chart.high > chart.low ? chart.high - chart.low : 1.0;
    const int count = static_cast<int>(chart.points.size());
    for (int i = 0; i < count; ++i) {
        // Right-aligned: 100 points in a width of 300 take x 200 to 299, and the free space stays
        // on the left until the chart is full.
        const int x = client.right - count + i;
        const double share = (chart.points[static_cast<std::size_t>(i)] - chart.low) / span;
        // Window y grows downwards, so the share is subtracted from the bottom: 25 in a range of 0
        // to 100 and a height of 200 gives y 150.
        const int y = client.bottom - static_cast<int>(share * client.bottom);
        if (i == 0) {
            MoveToEx(dc, x, y, nullptr);
        } else {
            LineTo(dc, x, y);
        }
    }
    // A pen must not be deleted while it is selected, so the original one goes back first.
    SelectObject(dc, oldPen);
    DeleteObject(plot);
    DeleteObject(grid);
    EndPaint(window, &paint);
}

LRESULT StripChartProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            StripChartState initial;
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // The creation width includes the borders, so it is only a first capacity; WM_SIZE
            // replaces it with the client width.
            initial.capacity = create != nullptr ? std::max(1, create->cx) : 1;
            afx::KeepControlState(window, message, std::move(initial));
            break;
        }
        case WM_NCDESTROY:
            afx::KeepControlState(window, message, StripChartState{});
            break;
        case WM_SIZE: {
            const int capacity = CapacityOf(window);
            afx::WithControlState<StripChartState>(window, [&](StripChartState& chart) {
                // A narrower chart loses its oldest values for good; widening it later only makes
                // room for new ones. No InvalidateRect is needed, since the class styles
                // CS_HREDRAW and CS_VREDRAW repaint on a size change.
                chart.capacity = capacity;
                Trim(chart);
            });
            break;
        }
        case SCM_SETLOOK:
            if (const auto* look = reinterpret_cast<const StripChartState*>(lParam)) {
                afx::WithControlState<StripChartState>(window, [&](StripChartState& chart) {
                    // The sender's record is copied, then given this chart's own capacity and
                    // points before it replaces the old one, so a new look does not clear the
                    // plot.
                    StripChartState next = *look;
                    next.capacity = chart.capacity;
                    next.points = std::move(chart.points);
                    chart = std::move(next);
                });
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case SCM_APPENDVALUE:
            if (const auto* value = reinterpret_cast<const double*>(lParam)) {
                afx::WithControlState<StripChartState>(window, [&](StripChartState& chart) {
                    // Clamped to the range in force as the value arrives: 120 in 0 to 100 is
                    // stored as 100. min and max keep the bounds in the order std::clamp requires.
                    chart.points.push_back(std::clamp(*value, std::min(chart.low, chart.high),
                                                      std::max(chart.low, chart.high)));
                    Trim(chart);
                });
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterStripChartClass() {
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        windowClass.lpfnWndProc = &StripChartProcedure;
        windowClass.lpszClassName = afx::STRIPCHART_CLASSA;
        RegisterClassA(&windowClass);
        return true;
    }();
    (void)registered;
}

BOOL CStripChart::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added here, so callers need not pass it, and `id` becomes the child's control
    // id.
    return CreateEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, afx::STRIPCHART_CLASSA, "",
                    style | WS_CHILD, rect, parent, id);
}

void CStripChart::SetLook(const afx::StripChartState& look) {
    SendMessage(SCM_SETLOOK, 0, reinterpret_cast<LPARAM>(&look));
}

void CStripChart::AppendPoint(double value) {
    SendMessage(SCM_APPENDVALUE, 0, reinterpret_cast<LPARAM>(&value));
}
