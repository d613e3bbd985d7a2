// Temporary names: the builder's temporary SEA ("SEA_" + four digits +
// ".exe") and icon ("ICO_" + four digits), and the stub's batch file
// ("BAT_" + four digits + ".bat") are all made here. The wide forms take
// any folder the system names (below a user name in another script too);
// the narrow ones are for callers that still take narrow paths.
#pragma once

#include <windows.h>

#include <string>

// The system's temporary folder with its final backslash; empty when the
// system names none.
std::wstring TempFolderW();
// The last four decimal digits of a tick count, leading zeros kept.
std::string TickDigits(DWORD tick);
// The temporary folder, prefix and TickDigits(GetTickCount()); empty when the
// system names no temporary folder.
std::wstring MakeTempNameW(const wchar_t* prefix);

// The temporary folder in the ANSI page; empty as above or when it does not
// fit MAX_PATH.
std::string TempFolder();
// As MakeTempNameW in the ANSI page; also empty when the folder's name is
// 236 characters or longer (no room left in a 256-byte path).
std::string MakeTempName(const char* prefix);
