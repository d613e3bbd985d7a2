// seatool: extract the archive of a SEA (or a plain archive) and show a
// SEA's settings block, on Linux, with the libraries the stubs use.
#pragma once

#include <string>

#include "foundation/yo/path.h"

namespace seatool {

// A user's file name as a path the file layer takes, absolute or relative.
yo::path host_path(const std::string& name);

struct extract_options {
    std::string password;
    bool ask_password = true;  // when none was given and a terminal is there
    bool skip_existing = false;
};

// Both return the process exit code and print their own errors.
int extract(const std::string& file, const std::string& destination, const extract_options& options);
int info(const std::string& file);

}  // namespace seatool
