// Temporary names: the builder's temporary SEA ("SEA_" + four digits +
// ".exe"), named through builder/framework/files.h, and the stub's batch
// file ("BAT_" + four digits + ".bat") take their folder and digits from
// here. Wide text: they take any folder the system names (below a user name
// in another script too).
#pragma once

#include <windows.h>

#include <string>

// The system's temporary folder with its final backslash; one the system's
// own function cannot report, MAX_PATH characters or more, from TMP or
// TEMP when it is a folder; empty when none is named.
std::wstring TempFolderW();
// The last four decimal digits of a tick count, leading zeros kept.
std::string TickDigits(DWORD tick);
// The temporary folder, prefix and TickDigits(GetTickCount()); empty when the
// system names no temporary folder.
std::wstring MakeTempNameW(const wchar_t* prefix);

// Makes a file under a name no other file has: calls create(digits) with
// TickDigits of the tick count, then of the next numbers, while it fails
// because the name is taken; true once it succeeds, false at any other
// error (kept as the last error) or when all ten thousand are taken.
// Exclusive creation, so two runs never share a file.
template <class Create>
bool CreateUnderFreeDigits(Create create) {
    const DWORD start = GetTickCount();
    for (DWORD i = 0; i < 10000; ++i) {
        if (create(TickDigits(start + i)))
            return true;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}
