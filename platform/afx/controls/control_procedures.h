// The window procedures of the controls, registered by RegisterControlClasses. Internal.
#pragma once

#include <string>

#include "win32/types.h"

namespace afx::detail {

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ToolTipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StatusBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PopupMenuProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sets a window's text in the model without the control's own reaction (no EN_CHANGE).
void SetModelText(HWND window, const std::string& text);
std::string ModelText(HWND window);

}  // namespace afx::detail
