// CreateSea: the Create operation. Builds the settings block from the
// panels, then writes stub, block and archive into a temporary file and puts
// it where the General panel's SEA target says.
#pragma once

#include <windows.h>

#include <string>

// True when a SEA was placed. quiet suppresses only the closing message box.
bool CreateSea(bool quiet);

// The last four decimal digits of a tick count, leading zeros kept.
std::string TickDigits(DWORD tick);
// The temporary folder, prefix and TickDigits(GetTickCount()); empty when the
// system names no temporary folder.
std::string MakeTempName(const char* prefix);
// While path names an existing file or folder, numbers it: name_1.ext,
// name_2.ext and so on. The extension is the file name's part from its last
// "." when that part is at most seven characters after the dot.
std::string MakeUniqueName(const std::string& path);
// The target name of a SEA: a three-letter extension is cut, ".exe" added.
std::string SeaName(const std::string& target);
