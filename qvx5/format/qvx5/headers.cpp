// Reading the QVX5 records (the write side is write/headers_write.cpp).
#include "qvx5/format/qvx5/headers.h"

#include <type_traits>

#include "foundation/stream/crc16.h"
#include "foundation/stream/input_filters.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/unicode/utf8_coder.h"

namespace format::qvx5 {

namespace {

// Every multi-byte field in these records is big-endian.
constexpr auto big = stream::byte_order::big;
// yo::time counts 10,000,000 ticks per second, and time_from_date scales seconds by this.
constexpr std::uint64_t ticks_per_second = 10000000ull;
// Fed to the CRC in place of a record's own check field, so the sum covers the record with that
// field as zeros.
constexpr std::uint8_t zero_check[2] = {0, 0};

[[noreturn]] void too_short(const char* where) { throw format::exception("input stream is too short", where); }

// Fixed fields read through a plain input come back as zeros when the input
// ends; a strict read refuses such a record.
void expect_fields(std::uint64_t consumed, std::uint64_t wanted, bool strict, const char* where) {
    // Only a strict read raises; a lenient one keeps the zeros. wanted is the byte count the
    // record's fixed fields should have taken.
    if (strict && consumed < wanted)
        too_short(where);
}

// A record with a check value: its fields pass through a CRC-16 filter,
// its own check field is read beside the filter and counted as two zero
// bytes.
class checked_record {
public:
    // Members are built in declaration order, so crc_ and filter_ exist before the two readers
    // over them. fields_ reads through the CRC filter and plain_ reads the source beside it, so
    // the stored check never enters the sum.
    explicit checked_record(stream::input& source)
        : filter_(source, crc_), fields_(filter_, big), plain_(source, big) {}

    stream::input& input() { return filter_; }
    stream::binary_input& fields() { return fields_; }
    // Called exactly where the check field lies, after the fields before it, so the two zero bytes
    // enter the sum at the field's own place.
    std::uint16_t read_check() {
        const std::uint16_t stored = plain_.read_u16();
        crc_.update(zero_check, 2);
        return stored;
    }
    // What fields_ and plain_ have read. Bytes read straight through input() are added by the
    // caller, as mac_header::read does for its 8 code bytes.
    std::uint64_t consumed() const { return fields_.position() + plain_.position(); }
    std::uint16_t crc() const { return std::uint16_t(crc_.value()); }

private:
    stream::crc16 crc_;
    stream::check_input filter_;
    stream::binary_input fields_;
    stream::binary_input plain_;
};

void compare_check(std::uint16_t stored, std::uint16_t computed, bool strict, const char* where) {
    // A stored 0 is never compared, and a lenient read never raises.
    if (strict && stored != 0 && stored != computed)
        throw format::exception("bad header CRC", where);
}

// Reads into an 8-byte scratch buffer, and every caller here passes 1 to 8. The bytes still pass
// the reader, so they count in its position and, under a checked_record, in the CRC.
void skip(stream::binary_input& in, std::uint32_t count) {
    std::uint8_t ignored[8];
    in.read(ignored, count);
}

// With flag_oem_name the bytes go to any::string as narrow text. Otherwise utf8_coder decodes
// them, and its exceptions end the header read.
any::string decode_name(const std::string& bytes, std::uint16_t flags) {
    if (flags & flag_oem_name)
        return any::string(bytes);
    return algorithm::unicode::utf8_coder::decode(bytes);
}

}  // namespace

// The date in seconds is shifted by seconds_1601_to_1904 and scaled to ticks, so date 0 gives
// seconds_1601_to_1904 × 10,000,000.
yo::time time_from_date(std::uint32_t date) { return yo::time((date + seconds_1601_to_1904) * ticks_per_second); }

// ---- Folder and fork information ---------------------------------------------------

std::uint64_t folder_info::read(stream::input& source, bool strict) {
    // The binary_input wraps whatever the caller passes. item_header::read passes the CRC filter,
    // so these fields count in its sum.
    stream::binary_input in(source, big);
    first_child = in.read_u32();
    field_1 = in.read_u32();
    field_2 = in.read_u32();
    field_3 = in.read_u16();
    // size() is returned rather than the count read, so a lenient short read still reports the
    // full record.
    expect_fields(in.position(), size(), strict, "format::qvx5::folder_info");
    return size();
}

std::uint64_t fork_info::read(stream::input& source, bool strict) {
    constexpr const char* where = "format::qvx5::fork_info";
    stream::binary_input in(source, big);
    uncompressed_size = in.read_u32();
    compressed_size = in.read_u32();
    check = in.read_u16();
    // The key length is not kept; once its bytes are read below, key_data's size stands for it.
    const std::uint8_t key_length = in.read_u8();
    fork_byte = in.read_u8();
    method = in.read_u8();
    encryption = in.read_u8();
    // The fixed part is 4 + 4 + 2 + 1 + 1 + 1 + 1 = 14 bytes.
    expect_fields(in.position(), 14, strict, where);
    key_data.clear();
    for (unsigned i = 0; i < key_length; ++i) {
        // Key bytes come one at a time from the source. At end_of_data a strict read raises, and a
        // lenient one keeps the bytes it already has.
        const int byte = source.get();
        if (byte == stream::end_of_data) {
            if (strict)
                too_short(where);
            break;
        }
        key_data.push_back(std::uint8_t(byte));
    }
    return size();
}

// ---- Mac header ----------------------------------------------------------------------------

void mac_header::describe(bool folder) {
    // Must run before read(). The alternative set here chooses the finder layout read() expects,
    // and read() raises while none is set.
    if (folder)
        finder_.emplace<mac_folder_information>();
    else
        finder_.emplace<mac_file_information>();
}

namespace {

constexpr const char* mac_where = "format::qvx5::mac_header";

template <class Pair, class Variant>
auto& finder_pair(Variant& finder, const char* missing) {
    // An undescribed header and a header of the other kind raise with different messages.
    if (std::holds_alternative<std::monostate>(finder))
        throw format::exception("must have a file or a folder", mac_where);
    if (!std::holds_alternative<Pair>(finder))
        throw format::exception(missing, mac_where);
    return std::get<Pair>(finder);
}

// Type and creator go through in, the filter, because os_type reads a stream::input; their 8 bytes
// enter the CRC but not the count kept by fields.
void read_finder(stream::input& in, stream::binary_input& fields, mac_file_information& file, bool strict) {
    file.finder.type.read(in, strict);
    file.finder.creator.read(in, strict);
    file.finder.flags = fields.read_u16();
    file.finder.location_v = fields.read_u16();
    file.finder.location_h = fields.read_u16();
    skip(fields, 2);
    skip(fields, 8);
    file.extended.field_1 = fields.read_u16();
    file.extended.field_2 = fields.read_u16();
    file.extended.field_3 = fields.read_u32();
}

// The folder layout has no codes, so every byte goes through fields.
void read_finder(stream::binary_input& fields, mac_folder_information& folder) {
    for (std::uint16_t& side : folder.finder.window)
        side = fields.read_u16();
    folder.finder.flags = fields.read_u16();
    folder.finder.location_v = fields.read_u16();
    folder.finder.location_h = fields.read_u16();
    skip(fields, 2);
    folder.extended.scroll_v = fields.read_u16();
    folder.extended.scroll_h = fields.read_u16();
    skip(fields, 4);
    folder.extended.field_1 = fields.read_u16();
    folder.extended.field_2 = fields.read_u16();
    folder.extended.field_3 = fields.read_u32();
}

}  // namespace

const mac_file_information& mac_header::file_information() const {
    return finder_pair<mac_file_information>(finder_, "file information not available");
}
const mac_folder_information& mac_header::folder_information() const {
    return finder_pair<mac_folder_information>(finder_, "folder information not available");
}
mac_file_information& mac_header::file_information() {
    return finder_pair<mac_file_information>(finder_, "file information not available");
}
mac_folder_information& mac_header::folder_information() {
    return finder_pair<mac_folder_information>(finder_, "folder information not available");
}

std::uint64_t mac_header::read(stream::input& source, bool strict) {
    if (std::holds_alternative<std::monostate>(finder_))
        throw format::exception("must have a file or a folder", mac_where);
    checked_record record(source);
    stream::binary_input& in = record.fields();
    version = in.read_u8();
    mac_flags = in.read_u8();
    check = record.read_check();
    // The type and creator codes are read from the filter directly; the
    // field reader does not see them.
    std::uint64_t codes = 0;
    // Only the file layout reads codes outside fields, so only it adds 8.
    if (auto* file = std::get_if<mac_file_information>(&finder_)) {
        read_finder(record.input(), in, *file, strict);
        codes = 8;
    } else {
        read_finder(in, std::get<mac_folder_information>(finder_));
    }
    // For a file: version and flags 2, check 2, codes 8, then 6 + 2 + 8 + 2 + 2 + 4 finder bytes,
    // 36 in all.
    expect_fields(record.consumed() + codes, 36, strict, mac_where);
    // The resource fork's record is read through the same filter, so its bytes enter the sum
    // compared below.
    if (has_resource_fork())
        resource_fork.read(record.input(), strict);
    compare_check(check, record.crc(), strict, mac_where);
    return size();
}

// ---- DOS, Unix and Windows headers -----------------------------------------------------------

std::uint64_t dos_header::read(stream::input& source, bool strict) {
    constexpr const char* where = "format::qvx5::dos_header";
    checked_record record(source);
    version = record.fields().read_u8();
    field_1 = record.fields().read_u8();
    check = record.read_check();
    expect_fields(record.consumed(), size(), strict, where);
    compare_check(check, record.crc(), strict, where);
    return size();
}

std::uint64_t unix_header::read(stream::input& source, bool strict) {
    constexpr const char* where = "format::qvx5::unix_header";
    checked_record record(source);
    stream::binary_input& in = record.fields();
    version = in.read_u8();
    // The check sits after the second byte and before the remaining fields, so read_check is
    // called between them and its zeros enter the sum at that spot.
    skip(in, 1);
    check = record.read_check();
    field_1 = in.read_u32();
    field_2 = in.read_u32();
    field_3 = in.read_u16();
    expect_fields(record.consumed(), size(), strict, where);
    compare_check(check, record.crc(), strict, where);
    return size();
}

// A second sum the check may match: the 32-byte record rebuilt with byte 1 as 0 and the check
// field holding the record's normal CRC. The attributes and four fields go big-endian in bytes 4
// to 23, and bytes 24 to 31 are zeros. For example, attributes 0x20 put 00 00 00 20 in bytes 4 to
// 7.
std::uint16_t windows_header::alternate_check(std::uint16_t crc) const {
    std::uint8_t record[32] = {version, 0, std::uint8_t(crc >> 8), std::uint8_t(crc)};
    std::uint32_t values[5] = {attributes, fields[0], fields[1], fields[2], fields[3]};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            record[4 + 4 * i + b] = std::uint8_t(values[i] >> (24 - 8 * b));
    return stream::crc16::of(record, sizeof record);
}

std::uint64_t windows_header::read(stream::input& source, bool strict) {
    constexpr const char* where = "format::qvx5::windows_header";
    checked_record record(source);
    stream::binary_input& in = record.fields();
    version = in.read_u8();
    skip(in, 1);
    check = record.read_check();
    attributes = in.read_u32();
    for (std::uint32_t& field : fields)
        field = in.read_u32();
    skip(in, 8);
    expect_fields(record.consumed(), size(), strict, where);
    const std::uint16_t crc = record.crc();
    // The alternate sum is worked out only when the normal one differs. compare_check applies the
    // same rules to it: a stored 0 passes, and so does a lenient read.
    if (check != crc)
        compare_check(check, alternate_check(crc), strict, where);
    return size();
}

// ---- Item header ---------------------------------------------------------------------------

namespace {
constexpr const char* item_where = "format::qvx5::item_header";
[[noreturn]] void not_available(const char* what) { throw format::exception(what, item_where); }
}  // namespace

// A header with no info record raises rather than answering, and is_file inherits this.
bool item_header::is_folder() const {
    if (std::holds_alternative<std::monostate>(info))
        not_available("item is not a file or a folder");
    return std::holds_alternative<folder_info>(info);
}

bool item_header::is_file() const { return !is_folder(); }

const mac_header& item_header::mac() const {
    // The flag and the variant must agree; either one alone raises.
    if (!has_mac_header() || !std::holds_alternative<mac_header>(system_header))
        not_available("Mac header is not available");
    return std::get<mac_header>(system_header);
}

const windows_header& item_header::windows() const {
    if (!has_windows_header() || !std::holds_alternative<windows_header>(system_header))
        not_available("Windows header is not available");
    return std::get<windows_header>(system_header);
}

const fork_info& item_header::fork_information() const {
    if (!std::holds_alternative<fork_info>(info))
        not_available("fork information is not available");
    return std::get<fork_info>(info);
}

const folder_info& item_header::folder_information() const {
    if (!std::holds_alternative<folder_info>(info))
        not_available("folder information is not available");
    return std::get<folder_info>(info);
}

// The record's length as laid out, without its system header: the fixed part, the info record, the
// name and, with comments, their two lengths and texts.
std::uint64_t item_header::size() const {
    const std::uint64_t information = std::visit(
        [](const auto& record) -> std::uint64_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, std::monostate>)
                return 0;
            else
                return record.size();
        },
        info);
    // 34 = magic 4, system 1, reserved 1, header size 2, flags 2, two dates 8, three links 12,
    // name length 2, check 2. With a 14-byte info record and a 9-byte name the total is 34 + 14 +
    // 9 = 57.
    std::uint64_t total = 34 + information + raw_name.size();
    if (flags & flag_comments)
        total += 4 + comment_1.size() + comment_2.size();
    return total;
}

std::uint64_t item_header::read(stream::input& source, bool strict) {
    checked_record record(source);
    stream::binary_input& in = record.fields();
    in.read(magic.data(), 4);
    system = in.read_u8();
    reserved = in.read_u8();
    header_size = in.read_u16();
    flags = in.read_u16();
    first_date = in.read_u32();
    modified_date = in.read_u32();
    link_1 = in.read_u32();
    next = in.read_u32();
    link_2 = in.read_u32();
    const std::uint16_t name_length = in.read_u16();
    // The check field ends the 34 fixed bytes; everything after it still passes the filter and so
    // enters the sum.
    check = record.read_check();
    // The check went through plain_, so consumed() counts all 34 bytes here.
    expect_fields(record.consumed(), 34, strict, item_where);

    // Read through the filter, so the info record enters the CRC; flag_folder alone decides its
    // kind.
    if (flags & flag_folder)
        info.emplace<folder_info>().read(record.input(), strict);
    else
        info.emplace<fork_info>().read(record.input(), strict);
    raw_name = read_text(in, name_length, name_length, strict);
    name = decode_name(raw_name, flags);
    comment_1.clear();
    comment_2.clear();
    if (flags & flag_comments) {
        const std::uint16_t length_1 = in.read_u16();
        const std::uint16_t length_2 = in.read_u16();
        // fields_ has read 32 of the 34 fixed bytes (the check went through plain_, the info
        // record through input()), then the name and the two lengths. A 9-byte name gives 45.
        expect_fields(in.position(), 32 + raw_name.size() + 4, strict, item_where);
        comment_1 = read_text(in, length_1, length_1, strict);
        comment_2 = read_text(in, length_2, length_2, strict);
    }
    // A mismatch here raises format::crc_exception, not the plain format::exception of
    // compare_check; a stored 0 skips the comparison.
    if (strict && check != 0 && check != record.crc())
        throw format::crc_exception("bad header CRC", item_where);

    // The count starts from size(), not from the bytes actually read, and the system header's size
    // is added to it.
    std::uint64_t consumed = size();
    // Cleared so that a system header from an earlier read of this object does not stay, since the
    // archive walk reuses its entry objects.
    system_header.emplace<std::monostate>();
    // An end-of-folder marker ends with its item record, with no system header after it.
    if (is_end_of_folder())
        return consumed;
    switch (system) {
    case system_mac: {
        mac_header& mac = system_header.emplace<mac_header>();
        // mac_header needs describe() before read(); a folder gets the folder finder layout.
        mac.describe(is_folder());
        consumed += mac.read(source, strict);
        break;
    }
    case system_dos:
        consumed += system_header.emplace<dos_header>().read(source, strict);
        break;
    case system_windows:
        consumed += system_header.emplace<windows_header>().read(source, strict);
        break;
    case system_unix:
        consumed += system_header.emplace<unix_header>().read(source, strict);
        break;
    default:
        break;  // none, or a code this format does not know: no system header
    }
    return consumed;
}

// ---- Archive header ----------------------------------------------------------------------

std::uint64_t archive_header::size() const {
    // 100 fixed bytes, then each optional part its flag names. The comments' 4 length bytes count
    // even when both texts are empty.
    std::uint64_t total = 100;
    if (flags & archive_reserved)
        total += 14;
    if (flags & archive_comments)
        total += 4 + comment_1.size() + comment_2.size();
    if (flags & archive_password)
        total += 1 + password_check.size();
    if (flags & archive_extra)
        total += 2 + 20 * extra.size();
    return total;
}

// Unlike size(), comments count only when comment_1 is not empty, and extra records only when
// there are some. With the comment flag, an empty comment_1 and a 5-byte comment_2, size() adds 9
// and this adds nothing.
std::uint32_t archive_header::stated_size() const {
    std::uint32_t total = 100;
    if (flags & archive_reserved)
        total += 14;
    if ((flags & archive_comments) && !comment_1.empty())
        total += std::uint32_t(4 + comment_1.size() + comment_2.size());
    if (flags & archive_password)
        total += std::uint32_t(1 + password_check.size());
    if ((flags & archive_extra) && !extra.empty())
        total += std::uint32_t(2 + 20 * extra.size());
    return total;
}

std::uint64_t archive_header::read(stream::input& source, bool strict) {
    constexpr const char* where = "format::qvx5::archive_header";
    stream::binary_input in(source, big);
    // 16 + 4 + 62 text bytes, then 1 + 1 + 4 + 4 + 2 + 4 + 2 bytes of fields, 100 in all.
    identification_1 = read_text(in, 16, 16, strict);
    year = read_text(in, 4, 4, strict);
    identification_2 = read_text(in, 62, 62, strict);
    version = in.read_u8();
    flags = in.read_u8();
    archive_size = in.read_u32();
    first_entry = in.read_u32();
    count = in.read_u16();
    header_size = in.read_u32();
    check = in.read_u16();
    expect_fields(in.position(), 100, strict, where);
    // wanted moves ahead with each optional part, so each expect_fields checks the position where
    // that part should end.
    std::uint64_t wanted = 100;

    if (flags & archive_reserved) {
        for (std::uint16_t& side : reserved.rectangle)
            side = in.read_u16();
        reserved.field_1 = in.read_u16();
        reserved.field_2 = in.read_u32();
        expect_fields(in.position(), wanted += 14, strict, where);
    }
    // Only the lengths are read here; the texts come last, after the password check and the extra
    // records.
    std::uint16_t length_1 = 0, length_2 = 0;
    if (flags & archive_comments) {
        length_1 = in.read_u16();
        length_2 = in.read_u16();
        expect_fields(in.position(), wanted += 4, strict, where);
    }
    password_check.clear();
    if (flags & archive_password) {
        const std::uint8_t length = in.read_u8();
        // Sized to the stated length, then cut to what the input gave, so a short lenient read
        // keeps fewer bytes, which check_password pads with zeros.
        password_check.resize(length);
        if (length != 0)
            password_check.resize(in.read(password_check.data(), length));
        expect_fields(in.position(), wanted += 1 + length, strict, where);
    }
    extra.clear();
    if (flags & archive_extra) {
        const std::uint16_t n = in.read_u16();
        expect_fields(in.position(), wanted += 2, strict, where);
        // Each extra record is 20 bytes, so n = 3 moves wanted on by 2 + 60.
        for (std::uint16_t i = 0; i < n; ++i) {
            extra_record& r = extra.emplace_back();
            r.field_1 = in.read_u32();
            for (std::uint16_t& side : r.rectangle)
                side = in.read_u16();
            r.flag = in.read_u8();
            r.field_2 = in.read_u8();
            r.field_3 = in.read_u16();
            r.field_4 = in.read_u16();
            r.field_5 = in.read_u16();
            expect_fields(in.position(), wanted += 20, strict, where);
        }
    }
    comment_1.clear();
    comment_2.clear();
    if (flags & archive_comments) {
        comment_1 = read_text(in, length_1, length_1, strict);
        comment_2 = read_text(in, length_2, length_2, strict);
    }
    // Returns size(), built from what was kept, rather than wanted.
    return size();
}

}  // namespace format::qvx5
