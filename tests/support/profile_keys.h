// The builder's profile keys for host programs: the string table entries
// 400 to 498, whose texts the builder's resource script takes from the
// assembly library's key list, so the tests and fuzzers meet the keys the
// builder meets.
#pragma once

#include <string>
#include <vector>

#include "assembly/profile.h"

namespace test_support {

inline std::vector<CProfileKey> builder_profile_keys(const std::string& /*source_dir*/) {
    return assembly::profile_keys();
}

}  // namespace test_support
