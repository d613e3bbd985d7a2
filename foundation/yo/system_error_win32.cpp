/*
 * Reads GetLastError into system_error with the system's message text; set_last_system_error
 * writes the code back with SetLastError.
 */
#include "foundation/yo/system_error.h"

#include <windows.h>

namespace yo {

system_error last_system_error() {
    // The code is read before FormatMessageA, whose own failure could change the last error.
    DWORD code = GetLastError();
    char text[256] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                        sizeof text, nullptr))
        text[0] = '\0';
    return {code, text, code == ERROR_BROKEN_PIPE, code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS};
}

void set_last_system_error(std::uint32_t code) { SetLastError(code); }

}  // namespace yo
