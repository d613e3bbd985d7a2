// Extraction for the QVX5 tests: into a folder of the test's own, through
// the reader's memory overload, and reading back through the file layer.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/format/archive.h"
#include "foundation/yo/item.h"
#include "tests/support/qvx5/maker.h"

namespace qvx5_test {

using namespace test_support;
using bytes = qvx5_bytes;

yo::path test_folder(const std::string& name);
yo::path under(const yo::path& root, const std::string& relative);  // relative split at "/"

// Extracts `archive` (from `start`) into test_folder(folder), with the
// handler when given; returns the error shown ("" when none). The input's
// position afterwards goes to *position_after when asked.
std::string extract(const bytes& archive, const std::string& folder, format::handler* handler = nullptr,
                    std::uint64_t start = 0, std::uint64_t* position_after = nullptr);
std::string read_back(const yo::path& root, const std::string& relative);
bool exists(const yo::path& root, const std::string& relative);

}  // namespace qvx5_test
