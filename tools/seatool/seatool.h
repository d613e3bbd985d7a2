// seatool: extract, list and test the archive of a SEA (or a plain
// archive), show a SEA's settings block and the archive's entries, and make
// QVX5 archives, on Linux, with the libraries the stubs use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/yo/path.h"
#include "qvx5/algorithm/quorvel/encoder.h"

namespace un {
class exception;
}

namespace seatool {

// A user's file name as a path the file layer takes, absolute or relative.
yo::path host_path(const std::string& name);

// An error as seatool shows it (errors.cpp): what went wrong in the host's
// words, without the raising class; a wrong or missing password says how to
// give one.
std::string error_text(const un::exception& e);
// The same for an error's one-line form ("CLASS exception: WHAT."), as
// readers hand a damaged entry's error to their handler.
std::string error_text(const std::string& message);

// The exit statuses, as `seatool --help` and the README list them.
constexpr int exit_ok = 0;
constexpr int exit_damaged = 1;   // a damaged or refused archive (or any other failure)
constexpr int exit_usage = 2;
constexpr int exit_password = 3;  // a wrong or missing password

// The options of extract, list and test.
struct run_options {
    std::string password;
    bool ask_password = true;  // when none was given and a terminal is there
    bool skip_existing = false;
    bool keep_broken = false;  // a file whose data fail keeps its bytes under its name
    bool quiet = false;    // no progress
    bool verbose = false;  // each file's name on standard output
};

// Method 13's level when none is given: the fastest within 0.95 of
// gzip -9's size on mixed data (text, source code and programs).
constexpr unsigned default_level = 5;

struct create_options {
    std::string comment;     // the archive's comment
    bool oem_names = false;  // names in the OEM code page instead of UTF-8
    std::uint8_t method = 0;  // 0 stored, 13 or 15
    std::optional<std::string> password;  // encrypts every file
    unsigned block_exponent = algorithm::quorvel::default_block_exponent;  // method 15: blocks of 2^n bytes
    unsigned level = default_level;  // method 13: 1 fastest to 9 smallest
};

// What seatool make is given.
struct make_options {
    std::string archive;
    std::string profile;  // a builder profile file; empty: the builder's starting settings
    std::string out;      // the SEA's path, in place of the profile's SEA target
    std::string stubs;    // the folder of the stub programs
    bool quiet = false;   // no progress
};

// Each returns the process exit status and prints its own errors.
int extract(const std::string& file, const std::string& destination, const run_options& options);
// One line per entry and the totals.
int list(const std::string& file);
// Decodes and checks every entry, writing nothing; names each damaged one.
int test(const std::string& file, const run_options& options);
// Whether a SEA of the archive would expand on the recipient's machine:
// nothing and exit_ok when it would, else each entry the stub would refuse
// and why (or why the archive cannot be listed) and exit_damaged.
int check(const std::string& file);
int info(const std::string& file);
int create_qvx5(const std::string& archive, const std::vector<std::string>& paths, const create_options& options);
// Makes a SEA as the builder's quiet build does from the same profile and
// prints where it went.
int make(const make_options& options);

}  // namespace seatool
