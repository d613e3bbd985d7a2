// Seam to the system's last-error state: GetLastError and FormatMessageA on
// Windows, errno and strerror on the host.
#pragma once

#include <cstdint>
#include <string>

namespace yo {

struct system_error {
    std::uint32_t code;
    std::string text;  // as the system words it, trailing line breaks included
    bool broken_pipe;  // ERROR_BROKEN_PIPE (109) on Windows, EPIPE on the host
    bool exists;       // a file or folder has the name: ERROR_FILE_EXISTS (80) or ERROR_ALREADY_EXISTS (183), EEXIST
};

system_error last_system_error();

// Sets the thread's last error, for tests of the error paths.
void set_last_system_error(std::uint32_t code);

}  // namespace yo
