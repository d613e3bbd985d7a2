// What the QVX5 tests share: archives made in memory by our writer, items
// with each kind of system header, extraction into a folder of the test's
// own through the memory overload of the reader, and reading back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/vector_output.h"
#include "foundation/yo/item.h"
#include "qvx5/format/qvx5/archive.h"
#include "qvx5/format/qvx5/write/writer.h"

namespace qvx5_test {

using bytes = std::vector<std::uint8_t>;
using format::qvx5::writer;

// 2021-03-04 05:06:08 UTC and 2019-12-31 23:59:58 UTC as QVX5 dates.
inline constexpr std::uint32_t date_1 = 3697679168u;
inline constexpr std::uint32_t date_2 = 3660681598u;

// An item named `name` (UTF-8 text) with a Windows header.
writer::item windows_item(const std::string& name, std::uint32_t attributes = 0, std::uint32_t date = date_1);
// With no system header (code 0), or any code the caller sets afterwards.
writer::item plain_item(const std::string& name, std::uint32_t date = date_1);

// An archive made in memory, after `prefix` bytes of 0x90 (a stand-in for
// a stub and settings block).
class archive_maker {
public:
    explicit archive_maker(format::qvx5::archive_header header = {}, std::size_t prefix = 0);

    archive_maker& file(writer::item item, const std::string& data, const std::string* resource = nullptr);
    archive_maker& folder(writer::item item);
    archive_maker& end();
    // Finishes the archive; the bytes, prefix included.
    bytes finish();

private:
    bytes bytes_;
    stream::vector_output out_;
    std::optional<writer> writer_;
};

// Where the tests extract: a folder per test below the working folder.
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
