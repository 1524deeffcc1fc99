// The end of a main window: its thread's message loop ends with it, as the class library does
// for a main frame and, here, for a dialog that is a program's main window (the tray program's).
#pragma once

class CWnd;

// Called from the window's WM_NCDESTROY: when it is its thread's or the application's main
// window, that is cleared, and the thread's message loop (and so the application's Run) ends.
void AfxMainWindowGone(CWnd* window);
