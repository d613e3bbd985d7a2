// QVX5 archives made in memory by our writer, for every test program that
// needs one: items with a Windows header or none, and a sample tree that
// the Wine tests expand through the stub and check (win32/check_tree.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/stream/vector_output.h"
#include "qvx5/format/qvx5/write/writer.h"

namespace test_support {

using qvx5_bytes = std::vector<std::uint8_t>;
using format::qvx5::writer;

// 2021-03-04 05:06:08 UTC and 2019-12-31 23:59:58 UTC as QVX5 dates.
inline constexpr std::uint32_t date_1 = 3697679168u;
inline constexpr std::uint32_t date_2 = 3660681598u;

// An item named `name` (UTF-8 text) with a Windows header.
writer::item windows_item(const std::string& name, std::uint32_t attributes = 0, std::uint32_t date = date_1);
// With no system header (code 0), or any code the caller sets afterwards.
writer::item plain_item(const std::string& name, std::uint32_t date = date_1);

// An archive made in memory, after `prefix` bytes of 0x90 (a stand-in for
// a stub and settings block), its forks written as `how` says.
class qvx5_maker {
public:
    explicit qvx5_maker(format::qvx5::archive_header header = {}, std::size_t prefix = 0, writer::options how = {});

    qvx5_maker& file(writer::item item, const std::string& data, const std::string* resource = nullptr);
    qvx5_maker& folder(writer::item item);
    qvx5_maker& end();
    // Finishes the archive; the bytes, prefix included.
    qvx5_bytes finish();

private:
    qvx5_bytes bytes_;
    stream::vector_output out_;
    std::optional<writer> writer_;
};

// One entry of the sample tree, as it must come out.
struct sample_entry {
    std::string path;  // UTF-8, "/" between folders
    bool folder;
    std::string data;
    std::uint32_t attributes;  // in the Windows header
    bool locked;
    std::uint32_t date;
};

// A tree with Greek and Japanese names, nested and empty folders, an empty
// file, locked entries and each kind of attribute, in archive order.
const std::vector<sample_entry>& sample_tree();
// Its forks written as `how` says.
qvx5_bytes sample_archive(writer::options how = {});

}  // namespace test_support
