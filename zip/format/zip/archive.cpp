// The archive walk: end record, central directory, then each entry's local
// header and data in directory order.
#include "zip/format/zip/archive.h"

#include <optional>
#include <span>

#include "foundation/format/entry_names.h"
#include "foundation/format/folders.h"
#include "foundation/stream/buffered_input.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/null_output.h"
#include "foundation/un/exception.h"
#include "zip/format/zip/item_reader.h"

namespace format::zip {

namespace {

constexpr const char* where = "format::zip::archive";
constexpr std::uint64_t progress_threshold = 32768;
constexpr std::uint32_t directory_buffer = 65536;

[[noreturn]] void fail(const std::string& what) { throw format::exception(what, where); }

const char* method_name(std::uint16_t method) {
    static constexpr const char* names[] = {"stored", "shrunk", "reduced-1", "reduced-2", "reduced-3",
                                            "reduced-4", "imploded", "tokenized", "deflated"};
    return method < std::size(names) ? names[method] : "unknown";
}

}  // namespace

// Reads a header at `position` through a safe input; false (the error
// swallowed) when anything goes wrong there, so the caller can try the
// other reading of the offset.
bool archive::read_at(std::uint64_t position, format::header& header) {
    try {
        source_.seeker().seek(position);
        stream::safe_input safe(source_.input());
        header.read(safe, true);
        return true;
    } catch (const un::exception&) {
        return false;
    }
}

yo::path archive::target_path(const yo::directory& destination, const entry_header& header) const {
    return format::target_path(destination.path(), header.name, name_);
}

void archive::check_name(const entry_header& header) { format::check_entry_name(header.name, header.shown_name(), where); }

bool archive::read_directory(std::vector<entry_record>& records,
                             const std::function<void(const central_header&)>& each) {
    stream::input& in = source_.input();
    base_ = in.position();
    after_end_ = base_;
    const std::uint64_t end_position = end_header::locate(in, source_.seeker());
    if (end_position == stream::unknown)
        fail("cannot locate the end header");
    if (end_position == 0)
        return false;
    source_.seeker().seek(end_position);
    end_.read(in, true);
    if (end_.this_disk != 0)
        fail("segmented multi-part archives are not supported");
    after_end_ = end_position + end_.size();
    if (end_.directory_size == 0)
        return false;

    std::optional<std::uint64_t> directory;
    for (std::uint64_t candidate : {base_ + end_.directory_offset, std::uint64_t(end_.directory_offset)}) {
        if (read_at(candidate, central_)) {
            directory = candidate;
            break;
        }
    }
    // Bytes in front that nothing explains (another program glued before
    // the archive): the directory lies right before the end record, and
    // every stored offset is short by the same amount.
    prefix_ = 0;
    if (!directory && end_position >= end_.directory_size) {
        const std::uint64_t expected = end_position - end_.directory_size;
        if (expected > end_.directory_offset && read_at(expected, central_)) {
            directory = expected;
            prefix_ = expected - end_.directory_offset;
            notify().notice(any::format_number(prefix_) +
                            " bytes in front of the archive; offsets are read relative to its start");
        }
    }
    if (!directory)
        fail("cannot locate the central directory");

    source_.seeker().seek(*directory);
    stream::buffered_input headers(in, directory_buffer);
    records.clear();
    for (unsigned i = 0; i < end_.total_entries; ++i) {
        central_.read(headers, true);
        const auto method = std::int16_t(central_.method);
        if ((central_.version_needed & 0xFF) > 20 || method > 8 || method == 7)
            fail("unsupported compression method");
        check_name(central_);
        each(central_);
        records.push_back({central_.local_offset, central_.compressed_size, central_.crc, central_.unix_host()});
    }
    return true;
}

void archive::list() {
    source_.use([this] {
        std::vector<entry_record> records;
        read_directory(records, [this](const central_header& header) {
            const yo::path path = target_path(yo::directory(yo::empty_path), header);
            if (header.folder) {
                yo::directory folder(path);
                notify().folder(folder);
            } else {
                yo::file file(path);
                notify().file(file);
            }
            notify().entry({header.uncompressed_size, header.compressed_size, method_name(header.method),
                            header.modified});
        });
        source_.seeker().seek(after_end_);
    });
}

void archive::extract_all(yo::directory& destination) {
    source_.use([&] {
        std::vector<entry_record> records;
        std::vector<yo::path> names;  // for naming damaged entries in a test
        const auto each = [&](const central_header& h) {
            if (testing())
                names.push_back(target_path(yo::directory(yo::empty_path), h));
        };
        if (read_directory(records, each)) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (!testing()) {
                    extract_entry(destination, records[i]);
                    continue;
                }
                try {
                    extract_entry(destination, records[i]);
                } catch (const format::password_exception&) {
                    throw;
                } catch (const un::exception& e) {
                    notify().damaged(names[i], e.message());
                }
            }
        }
        source_.seeker().seek(after_end_);
    });
}

void archive::extract_entry(yo::directory& destination, const entry_record& record) {
    read_local_header(record);
    if (local_.has_descriptor()) {
        // The central directory is authoritative for these entries.
        local_.crc = record.crc;
        local_.compressed_size = record.compressed_size;
    }
    check_name(local_);
    const yo::path target = target_path(destination, local_);
    if (local_.folder) {
        if (!testing())
            format::create_directories(target);
    } else {
        extract_file(target);
    }
}

void archive::read_local_header(const entry_record& record) {
    local_.assume_unix_host(record.unix_host);
    const std::uint64_t stored = record.local_offset;
    // With a prefix found, the shifted offset is the only reading.
    const std::uint64_t candidates[2] = {prefix_ ? prefix_ + stored : base_ + stored, stored};
    for (std::uint64_t candidate : std::span(candidates, prefix_ ? 1 : 2)) {
        if (read_at(candidate, local_)) {
            if (!local_.is_valid())
                fail("bad local header");
            return;
        }
    }
    fail("cannot locate a local header");
}

void archive::extract_file(const yo::path& target) {
    yo::file file(target);
    if (!notify().file(file))
        return;
    if (local_.encrypted() && password_.empty())
        notify().password(password_);
    stream::counting_input counted(
        source_.input(), [this](std::uint64_t position) { notify().progress(position); },
        source_.input().position(), progress_threshold);
    item_reader reader(local_, password_);
    // The password is asked for and checked before the file is created:
    // a cancelled prompt or a wrong password must not leave an empty
    // file behind, nor truncate one the recipient had.
    reader.prepare(counted);
    if (testing()) {
        stream::null_output nothing;
        reader.extract(counted, nothing);
        return;
    }
    {
        format::create_directories(target.parent());
        file.create(true);
        stream::fork_output out(file.data());
        reader.extract(counted, out);
    }
    file.data().close(false);
    file.set_times(std::nullopt, local_.modified, std::nullopt);
}

}  // namespace format::zip
