// The running program's own file: the builder finds its help beside it, a
// stub reads its settings block and archive from it. Wide text: a folder
// named in another script, or past MAX_PATH, is found all the same.
#pragma once

#include <string>

// The program's full path, up to the system's longest; empty when it cannot
// be had (the last error says why).
std::wstring ProgramFileW();
