// The builder's profile keys for host programs: the string table entries
// 400 to 498 as builder/resources/tolvex.rc spells them, numbered by
// resource.h. Under Windows the builder loads them from its own resources;
// the host tests and fuzzers read the same two files, so they meet the keys
// the builder meets.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "builder/framework/profile_reader.h"

namespace test_support {

inline std::vector<CProfileKey> builder_profile_keys(const std::string& source_dir) {
    std::map<std::string, int> numbers;
    std::ifstream header(source_dir + "/builder/resources/resource.h");
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string define, name;
        int number;
        if (words >> define >> name >> number && define == "#define" && name.rfind("IDS_", 0) == 0)
            numbers[name] = number;
    }
    std::vector<CProfileKey> keys;
    std::ifstream script(source_dir + "/builder/resources/tolvex.rc");
    bool in_table = false;
    for (std::string line; std::getline(script, line);) {
        if (line.rfind("STRINGTABLE", 0) == 0)
            in_table = true;
        else if (in_table && line.rfind("END", 0) == 0)
            in_table = false;
        const std::size_t open = line.find('"'), close = line.rfind('"');
        if (!in_table || open == std::string::npos || close == open)
            continue;
        std::istringstream words(line.substr(0, open));
        std::string name;
        words >> name;
        const auto number = numbers.find(name);
        if (number != numbers.end() && number->second >= numbers["IDS_FIRST_KEY"] &&
            number->second <= numbers["IDS_LAST_KEY"])
            keys.push_back({number->second, line.substr(open + 1, close - open - 1)});
    }
    std::sort(keys.begin(), keys.end(), [](const CProfileKey& a, const CProfileKey& b) { return a.id < b.id; });
    return keys;
}

}  // namespace test_support
