// The user's shell folders (desktop, application data) by CSIDL number: the
// creator's in the builder, the recipient's in a stub.
#pragma once

#include <string>

// Asks SHFolder.dll's SHGetFolderPathA first (loaded for the request) and
// falls back to the shell's item lists; empty when both fail.
std::string GetShellFolder(int csidl);
