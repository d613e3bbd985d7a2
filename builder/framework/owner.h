// The window that owns every message box and common dialog of the builder:
// the main window, which sets it when it opens (main_window.cpp). Kept apart
// so that Create, profiles and panels need not know the main window.
#pragma once

#include <windows.h>

extern HWND g_mainWindow;
