/*
 * Reads errno into the shared system_error form, with strerror's text and the broken-pipe and
 * exists flags.
 */
#include "foundation/yo/system_error.h"

#include <cerrno>
#include <cstring>

namespace yo {

system_error last_system_error() {
    int code = errno;
    return {std::uint32_t(code), std::strerror(code), code == EPIPE, code == EEXIST};
}

void set_last_system_error(std::uint32_t code) { errno = int(code); }

}  // namespace yo
