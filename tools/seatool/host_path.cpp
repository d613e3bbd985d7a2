/*
 * Turns a host name into a yo::path, taking an empty name as ".".
 */
#include "tools/seatool/seatool.h"

namespace seatool {

yo::path host_path(const std::string& name) { return yo::path(any::string::from_system(name.empty() ? std::string(".") : name)); }

}  // namespace seatool
