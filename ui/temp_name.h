// Temporary names: the builder's temporary SEA ("SEA_" + four digits +
// ".exe") and icon ("ICO_" + four digits), and the stub's batch file
// ("BAT_" + four digits + ".bat") are all made here. Wide text: the
// temporary folder lies below the user's folder, whose name may hold
// characters outside the ANSI page.
#pragma once

#include <windows.h>

#include <string>

// The system's temporary folder with its final backslash; empty when the
// system names none.
std::wstring TempFolder();
// The last four decimal digits of a tick count, leading zeros kept.
std::wstring TickDigits(DWORD tick);
// The temporary folder, prefix and TickDigits(GetTickCount()); empty when the
// system names no temporary folder.
std::wstring MakeTempName(const wchar_t* prefix);
