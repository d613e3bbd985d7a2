// Temporary names: the builder's temporary SEA ("SEA_" + four digits +
// ".exe") and icon ("ICO_" + four digits), and the stub's batch file
// ("BAT_" + four digits + ".bat") are all made here.
#pragma once

#include <windows.h>

#include <string>

// The system's temporary folder with its final backslash; empty when the
// system names none or it does not fit MAX_PATH.
std::string TempFolder();
// The last four decimal digits of a tick count, leading zeros kept.
std::string TickDigits(DWORD tick);
// The temporary folder, prefix and TickDigits(GetTickCount()); empty when the
// system names no temporary folder or its name is 236 characters or longer.
std::string MakeTempName(const char* prefix);
