// seatool: extract the archive of a SEA (or a plain archive), show a SEA's
// settings block and the archive's entries, and make QVX5 archives, on
// Linux, with the libraries the stubs use.
#pragma once

#include <string>
#include <vector>

#include "foundation/yo/path.h"

namespace seatool {

// A user's file name as a path the file layer takes, absolute or relative.
yo::path host_path(const std::string& name);

struct extract_options {
    std::string password;
    bool ask_password = true;  // when none was given and a terminal is there
    bool skip_existing = false;
};

struct create_options {
    std::string comment;     // the archive's comment
    bool oem_names = false;  // names in the OEM code page instead of UTF-8
};

// Each returns the process exit code and prints its own errors.
int extract(const std::string& file, const std::string& destination, const extract_options& options);
int info(const std::string& file);
int create_qvx5(const std::string& archive, const std::vector<std::string>& paths, const create_options& options);

}  // namespace seatool
