// The user's shell folders (desktop, application data) by CSIDL number: the
// creator's in the builder, the recipient's in a stub. Wide text: a user
// name in another script puts characters outside the ANSI page in them.
#pragma once

#include <string>

// Asks SHFolder.dll's SHGetFolderPathW first (loaded for the request) and
// falls back to the shell's item lists; empty when both fail.
std::wstring GetShellFolderW(int csidl);
