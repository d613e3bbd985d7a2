// The archive walk: end record, central directory, then each entry's local
// header and data in directory order.
#include "zip/format/zip/archive.h"

#include <algorithm>
#include <optional>
#include <span>

#include "foundation/format/entry_names.h"
#include "foundation/format/folders.h"
#include "foundation/format/staged_file.h"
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
// A value from a ZIP64 record that the archive itself belies.
[[noreturn]] void contradiction(const std::string& what) { fail("contradictory ZIP64 record: " + what); }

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

void archive::check_entry(const central_header& header) {
    std::string refusal;
    if (!method_listed(header.method))
        refusal = method_refusal(header.method);
    else if ((header.version_needed & 0xFF) > newest_version(header.method, true, header.aes()))
        refusal = "unsupported compression method";
    if (!refusal.empty())
        fail(header.shown_name().append(": ").append(refusal));
    check_name(header);
}

// The directory's extent. A ZIP64 locator right before the end record
// points to the ZIP64 end record (its offset read both ways, then right
// before the locator for bytes in front); when there is a locator, the
// record it points to must be there.
archive::directory_extent archive::read_extent(std::uint64_t end_position) {
    directory_extent extent{end_.total_entries, end_.directory_size, end_.directory_offset, end_position, false};
    zip64_locator locator;
    if (end_position < base_ + locator.size() || !read_at(end_position - locator.size(), locator))
        return extent;
    if (locator.end_disk != 0 || locator.total_disks > 1)
        fail("segmented multi-part archives are not supported");
    zip64_end_header record;
    const std::uint64_t before_locator = end_position - locator.size();
    // The latest place the record can start: right before the locator, where
    // it is when bytes in front (see find_directory) make its offset short.
    const std::uint64_t last = before_locator - std::min(before_locator, record.size());
    const std::uint64_t candidates[3] = {base_ + locator.end_offset, locator.end_offset, last};
    for (std::uint64_t candidate : std::span(candidates, last > locator.end_offset ? 3 : 2)) {
        if (candidate <= last && read_at(candidate, record)) {
            if (record.this_disk != 0 || record.directory_disk != 0)
                fail("segmented multi-part archives are not supported");
            return {record.total_entries, record.directory_size, record.directory_offset, candidate, true};
        }
    }
    contradiction("the ZIP64 end record is not where its locator points");
}

std::optional<std::uint64_t> archive::find_directory(const directory_extent& extent) {
    for (std::uint64_t candidate : {base_ + extent.offset, extent.offset}) {
        if (read_at(candidate, central_))
            return candidate;
    }
    // Bytes in front that nothing explains (another program glued before
    // the archive): the directory lies right before the end record, and
    // every stored offset is short by the same amount.
    if (extent.end >= extent.size) {
        const std::uint64_t expected = extent.end - extent.size;
        if (expected > extent.offset && read_at(expected, central_)) {
            prefix_ = expected - extent.offset;
            notify().notice(any::format_number(prefix_) +
                            " bytes in front of the archive; offsets are read relative to its start");
            return expected;
        }
    }
    if (extent.zip64 && extent.offset > extent.end - std::min(extent.end, extent.size))
        contradiction("the central directory does not end before the ZIP64 end record");
    return std::nullopt;
}

bool archive::read_directory(std::vector<entry_record>& records,
                             const std::function<void(const central_header&)>& each) {
    stream::input& in = source_.input();
    base_ = in.position();
    after_end_ = base_;
    prefix_ = 0;
    const std::uint64_t end_position = end_header::locate(in, source_.seeker());
    if (end_position == stream::unknown)
        fail("cannot locate the end header");
    if (end_position == 0)
        return false;
    source_.seeker().seek(end_position);
    end_.read(in, true);
    after_end_ = end_position + end_.size();
    const directory_extent extent = read_extent(end_position);
    if (!extent.zip64 && end_.this_disk != 0)
        fail("segmented multi-part archives are not supported");
    if (extent.size == 0)
        return false;
    // Every central header takes at least 46 bytes.
    if (extent.zip64 && extent.entries > extent.size / 46)
        contradiction("more entries than the central directory can hold");

    const std::optional<std::uint64_t> directory = find_directory(extent);
    if (!directory)
        fail("cannot locate the central directory");
    directory_ = *directory;

    source_.seeker().seek(*directory);
    stream::buffered_input headers(in, directory_buffer);
    records.clear();
    for (std::uint64_t i = 0; i < extent.entries; ++i) {
        central_.read(headers, true);
        if (central_.zip64_missing)
            contradiction("the ZIP64 extra field of \"" + central_.shown_name() + "\" is too short");
        const bool zip64 = central_.zip64 || extent.zip64;
        const unsigned version = central_.version_needed & 0xFF;
        each(central_);
        records.push_back({central_.local_offset, central_.compressed_size, central_.uncompressed_size, central_.crc,
                           central_.unix_host(), zip64,
                           version > newest_version(central_.method, false, central_.aes()) && !zip64,
                           central_.shown_name(), central_.name_text()});
    }
    return true;
}

void archive::extract_all(yo::directory& destination) {
    source_.use([&] {
        std::vector<entry_record> records;
        std::vector<yo::path> names;  // for naming damaged entries in a test
        const auto each = [&](const central_header& h) {
            check_entry(h);
            format::check_target_path(target_path(destination, h), h.shown_name(), where);
            if (testing())
                names.push_back(target_path(yo::directory(yo::empty_path), h));
        };
        if (read_directory(records, each)) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                try {
                    extract_entry(destination, records[i]);
                } catch (const format::password_exception&) {
                    throw;
                } catch (un::exception& e) {
                    if (!testing()) {
                        format::name_entry(e, records[i].shown_name);
                        throw;
                    }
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
        local_.uncompressed_size = record.uncompressed_size;
    }
    // The size the listing shows is the one the data must decode to.
    local_.uncompressed_size = record.uncompressed_size;
    if (record.zip64 || local_.zip64) {
        // The entry's data lies between its local header and the directory.
        const std::uint64_t data = source_.input().position();
        if (data > directory_ || local_.compressed_size > directory_ - data)
            contradiction("the size of \"" + record.shown_name + "\" does not fit in the archive");
    }
    check_name(local_);
    const yo::path target = target_path(destination, local_);
    format::check_target_path(target, local_.shown_name(), where);
    if (local_.folder) {
        if (!testing())
            format::create_entry_folders(target, destination.path().size(), local_.shown_name(), where);
    } else {
        extract_file(target, destination.path().size());
    }
}

void archive::read_local_header(const entry_record& record) {
    local_.assume_unix_host(record.unix_host);
    local_.assume_zip64(record.zip64);
    const std::uint64_t stored = record.local_offset;
    // With a prefix found, the shifted offset is the only reading.
    const std::uint64_t candidates[2] = {prefix_ ? prefix_ + stored : base_ + stored, stored};
    const std::span<const std::uint64_t> readings(candidates, prefix_ ? 1 : 2);
    for (std::uint64_t candidate : readings) {
        if (read_at(candidate, local_)) {
            // A version above 2.0 is explained by ZIP64 records; the
            // directory showed none, so they must be here.
            if (record.version_unexplained && !local_.zip64)
                fail("unsupported compression method");
            if (local_.zip64_missing && !local_.has_descriptor())
                contradiction("the ZIP64 extra field of \"" + record.shown_name + "\" is too short");
            // The name listed must be the name written: a local header that
            // names another file belies its directory entry.
            if (!local_.is_valid() || !(local_.name_text() == record.name))
                fail("bad local header");
            return;
        }
    }
    if (record.zip64 &&
        std::all_of(readings.begin(), readings.end(), [this](std::uint64_t at) { return at >= directory_; }))
        contradiction("the local header of \"" + record.shown_name + "\" lies past the central directory");
    fail("cannot locate a local header");
}

void archive::extract_file(const yo::path& target, std::size_t destination_size) {
    yo::file file(target);
    if (!notify().file(file))
        return;
    if (local_.encrypted() && password_.empty())
        notify().password(password_);
    stream::counting_input counted(
        source_.input(), [this](std::uint64_t position) { notify().progress(position); },
        source_.input().position(), progress_threshold);
    item_reader reader(local_, password_, inflater_);
    // The password is asked for and checked before the file is created:
    // a cancelled prompt or a wrong password must not leave an empty
    // file behind, nor truncate one the recipient had.
    reader.prepare(counted);
    if (testing()) {
        stream::null_output nothing;
        reader.extract(counted, nothing);
        return;
    }
    format::create_entry_folders(target.parent(), destination_size, local_.shown_name(), where);
    format::staged_file staged(target, keep_broken());
    {
        stream::fork_output out(staged.data());
        reader.extract(counted, out);
    }
    // The time goes onto the open file, which spares opening it again by
    // name (under Wine a file lookup is a trip through the directory).
    staged.data().set_times(nullptr, &local_.modified, nullptr);
    staged.put_in_place();
}

}  // namespace format::zip
