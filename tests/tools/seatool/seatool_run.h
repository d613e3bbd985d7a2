// What seatool's test programs share: running the built seatool (or any
// command) and comparing an extracted tree with the tree it came from.
#pragma once

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/file_bytes.h"

namespace seatool_test {

namespace fs = std::filesystem;

inline const fs::path build = TOLVEX_BINARY_DIR;
inline const fs::path fixtures = TOLVEX_FIXTURES;

struct run_result {
    int status;
    std::string output;  // standard output and standard error
};

// Runs a shell command line, its standard error joined to its output.
inline run_result run_command(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    run_result r{-1, ""};
    if (pipe == nullptr)
        return r;
    std::array<char, 4096> chunk;
    while (std::fgets(chunk.data(), int(chunk.size()), pipe) != nullptr)
        r.output += chunk.data();
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline run_result run(const std::string& arguments) {
    return run_command((build / "tools/seatool/seatool").string() + " " + arguments);
}

// The files below `expected` and `actual` differ in none of their bytes and
// (with `times`) modification times and write permission; "" or the first
// difference.
inline std::string tree_difference(const fs::path& expected, const fs::path& actual, bool times = true) {
    std::size_t count = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(expected)) {
        const fs::path other = actual / fs::relative(e.path(), expected);
        ++count;
        if (e.is_directory() != fs::is_directory(other))
            return other.string() + " is missing or of another kind";
        if (times) {
            if ((fs::status(e.path()).permissions() & fs::perms::owner_write) !=
                (fs::status(other).permissions() & fs::perms::owner_write))
                return other.string() + ": read-only differs";
            const auto seconds = [](const fs::path& p) {
                return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(p).time_since_epoch()).count();
            };
            if (seconds(e.path()) != seconds(other))
                return other.string() + ": time differs";
        }
        if (e.is_directory())
            continue;
        if (test_support::file_bytes(e.path()) != test_support::file_bytes(other))
            return other.string() + ": bytes differ";
    }
    return count == 0 ? "nothing below " + expected.string() : "";
}

}  // namespace seatool_test
