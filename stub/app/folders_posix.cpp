/*
 * POSIX versions of the folder checks through stat, mkdir and rmdir; each reports failure only as
 * false.
 */
#include "stub/app/folders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace wendlock::self {

bool folder_exists(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool make_folder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool remove_folder(const std::string& path) { return rmdir(path.c_str()) == 0; }

}  // namespace wendlock::self
