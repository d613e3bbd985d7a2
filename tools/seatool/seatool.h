// seatool: extract the archive of a SEA (or a plain archive) and show a
// SEA's settings block, on Linux, with the libraries the stubs use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/yo/item.h"
#include "settings/block.h"
#include "zip/format/archive.h"

namespace seatool {

// A user's file name as a path the file layer takes: relative to the
// current folder (absolute host paths have no form in yo::path).
yo::path host_path(const std::string& name);

// The settings block read straight from an open fork.
class fork_source : public settings::byte_source {
public:
    explicit fork_source(yo::fork& fork) : fork_(&fork) {}
    std::size_t read_at(std::uint64_t position, void* buffer, std::size_t count) override;
    std::uint64_t size() override { return fork_->size(); }

private:
    yo::fork* fork_;
};

// The reader for the archive that starts at the data fork's position. Only
// ZIP so far; the QVX5 reader joins here.
std::unique_ptr<format::archive> make_reader(yo::file& file);

struct extract_options {
    std::string password;
    bool ask_password = true;  // when none was given and a terminal is there
    bool skip_existing = false;
};

// Both return the process exit code and print their own errors.
int extract(const std::string& file, const std::string& destination, const extract_options& options);
int info(const std::string& file);

}  // namespace seatool
