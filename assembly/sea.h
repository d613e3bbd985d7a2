// A SEA's bytes and its place. A request (the archive, the finished settings
// block, the icon and where the SEA goes) becomes stub + block + archive in
// a file of the caller's naming (write_sea); place_sea then puts that file
// at its target, never leaving a half-written SEA there. The builder and
// seatool both make their SEAs here, so one request gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assembly {

// Where the finished SEA goes: the rows of the General panel's SEA target
// list, and the profile's values for them.
enum class sea_target { prompt_for_name = 0, desktop = 1, archive_folder = 2, convert_archive = 3 };

struct request {
    std::string archive;  // UTF-8 path
    sea_target target = sea_target::prompt_for_name;
    bool replace = false;                // "Replace existing SEA"
    std::vector<std::uint8_t> icon;      // an icon file; empty: the stub keeps its own icon
    std::vector<std::uint8_t> block;     // the finished settings block
};

// Told the bytes written so far and the total, often (every few hundred
// kilobytes) while a SEA is written or copied; returning false cancels.
using progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// A failed file operation: which file, which step and the system's error
// (code 0 for an archive that ended before its size). opening: the archive
// could not be opened at all.
struct file_error {
    enum step { opening, reading, writing } what;
    std::string path;
    std::uint32_t code;
};
// Cancelled through the progress callback; what was being written is gone.
struct cancelled {};

// Writes stub, block and archive into `out` (created or replaced), with the
// stub's icon image replaced by the request's icon when it has one of the
// stub image's size. On any failure or cancel `out` is removed and
// file_error or cancelled raised.
void write_sea(const std::vector<std::uint8_t>& stub, const request& what, const std::string& out,
               const progress& report);

// Puts the finished file `made` at `target` (its name as the SEA target
// gives it): a copy beside the target under a free name of its own
// (".~SEA" + four digits + ".tmp"), then one move. With replace an existing
// target is replaced by that move, so a failure at any point leaves it
// whole; otherwise, or when the replacing move fails, the SEA takes a
// numbered name (unique_name). Returns where the SEA now is; raises
// file_error (writing, the target) or cancelled, leaving no copy behind.
std::string place_sea(const std::string& made, const std::string& target, bool replace, const progress& report);

}  // namespace assembly
