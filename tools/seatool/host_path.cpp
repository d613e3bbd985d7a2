#include <filesystem>

#include "tools/seatool/seatool.h"

namespace seatool {

yo::path host_path(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path relative = fs::absolute(name).lexically_relative(fs::current_path());
    return yo::path(any::string(relative.empty() ? std::string(".") : relative.string()));
}

}  // namespace seatool
