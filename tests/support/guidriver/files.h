// File helpers the Wine tests share: Windows forms of build-tree paths, and
// reading, writing, listing and removing files. Paths go through the
// wide-character functions, as the stubs' file layer does, so tests see
// every name the programs under test make: UTF-8 when well-formed, else the
// ANSI page; listed names come back in UTF-8.
#pragma once

#include <string>
#include <vector>

namespace guidriver {

// A path (or command line) as the tests write it, in the system's wide
// text: UTF-8 when well-formed, else the ANSI page.
std::wstring wide(const std::string& path);
// Wide text as UTF-8.
std::string utf8(const wchar_t* text);

// Wine maps Z: to the Unix root, so a build-tree path is Z:\...
std::string windows_path(std::string unix_path);
// The reverse, for a path on Z: (a Linux tool is handed the file).
std::string unix_path(const std::string& windows_path);

// Runs a shell command line on the Linux host, for the tests that check our
// files with the host's own tools. Wine starts a Unix program it is given
// but hands back no process to wait for, so the command leaves its exit
// status in a file of the folder (a Z: path). The status, or -1 when the
// command did not end within the time.
int run_on_host(const std::string& command, const std::string& folder, int timeout_ms = 30000);

bool exists(const std::string& path);
bool is_folder(const std::string& path);
// The whole file (empty when it cannot be opened); shares read and write so
// a file another program holds open can still be checked.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// Names in a folder matching a pattern such as "SEA_*.exe", without . and ..
std::vector<std::string> matching(const std::string& folder, const std::string& pattern = "*");
// Removes a file, or a folder with everything in it, read-only or not.
void remove_tree(const std::string& path);
// Every file and folder below expected is also below actual, files with the
// same bytes; returns the first difference, or "" when there is none.
std::string tree_difference(const std::string& expected, const std::string& actual);

}  // namespace guidriver
