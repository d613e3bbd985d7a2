// The builder's texts and the system's wide-character functions. Paths are
// held as UTF-8 in std::string throughout the builder, so a name in any
// script survives from the command line, the dialogs, a drop or the shell
// to the file functions; they become UTF-16 only at the system call
// (Wide, SystemPath). The settings block and profiles store the system's
// ANSI page, whose conversions say when a text does not fit it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide);

// A path for the wide file functions, by the file layer's rule
// (foundation/yo/win32/system_path.h): a long one made full and behind the
// "\\?\" prefix. Empty for a long path the system reads as a device, which
// every file function then refuses.
std::wstring SystemPath(const std::string& utf8);

// UTF-8 text in the ANSI page (or another code page), or nothing when a
// character has no place there (the system's conversion would put "?" in
// its place) or the system cannot convert to that page at all.
std::optional<std::string> AnsiText(const std::string& utf8, UINT page = CP_ACP);
// ANSI-page text (a profile's, a settings text) as UTF-8.
std::string AnsiToUtf8(const std::string& ansi);

// A window's text as UTF-8, and UTF-8 text put into a window.
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& utf8);

// A message box whose texts may hold any character (paths).
int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT type = MB_OK);
