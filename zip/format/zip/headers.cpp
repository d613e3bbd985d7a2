#include "zip/format/zip/headers.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <span>

#include "foundation/any/utf8.h"
#include "foundation/format/sea.h"
#include "foundation/stream/crc32.h"
#include "foundation/un/exception.h"

namespace format::zip {

namespace {
constexpr std::uint64_t seconds_1601_to_1970 = 11644473600ull;
constexpr std::uint64_t ticks_per_second = 10000000ull;
constexpr std::uint64_t end_record_size = 22;
constexpr std::uint64_t end_search_window = end_record_size + 65535;  // the record and the longest comment

// Fixed parts, signature included.
constexpr std::uint32_t local_fixed = 30;
constexpr std::uint32_t central_fixed = 46;
constexpr std::uint32_t end_fixed = 22;
constexpr std::uint32_t zip64_end_fixed = 56;
constexpr std::uint32_t largest_fixed = zip64_end_fixed;

std::uint64_t load_le(const std::uint8_t* p, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = width; i-- > 0;)
        value = value << 8 | p[i];
    return value;
}

// The payload of the first extra field with the tag, if there is one.
std::optional<std::span<const std::uint8_t>> extra_field(const std::vector<std::uint8_t>& extra, std::uint16_t tag) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const unsigned found = extra[at] | extra[at + 1] << 8;
        const std::size_t length = extra[at + 2] | extra[at + 3] << 8;
        at += 4;
        if (at + length > extra.size())
            break;
        if (found == tag)
            return std::span<const std::uint8_t>(extra.data() + at, length);
        at += length;
    }
    return std::nullopt;
}

}  // namespace

// A record's fixed part, read with one call and taken apart field by field
// in memory. Bytes the input did not deliver read as zero (a safe input
// raises instead).
class fixed_part {
public:
    fixed_part(stream::binary_input& in, std::uint32_t length) { in.read(bytes_.data(), length); }

    // The 4 signature bytes; strict raises "bad header artfact" when they
    // differ from the expected ones.
    void signature(format::zip::signature& into, const format::zip::signature& expected, bool strict,
                   const char* where) {
        std::copy_n(take(4), 4, into.begin());
        if (strict && into != expected)
            throw format::exception("bad header artfact", where);
    }
    std::uint16_t u16() { return std::uint16_t(load_le(take(2), 2)); }
    std::uint32_t u32() { return std::uint32_t(load_le(take(4), 4)); }
    std::uint64_t u64() { return load_le(take(8), 8); }

private:
    const std::uint8_t* take(std::uint32_t n) {
        const std::uint8_t* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }

    std::array<std::uint8_t, largest_fixed> bytes_{};
    std::uint32_t at_ = 0;
};

std::string method_refusal(std::uint16_t method) {
    // A range of numbers per name: Reduce is four methods, one per factor.
    // Not const, so it lies in the data section: in the ZIP stub the
    // read-only data fill their last 512-byte block, the data section has
    // room (stub/size_report.py shows both).
    static struct {
        std::uint8_t first, last;
        char name[10];
    } names[] = {{1, 1, "Shrink"}, {2, 5, "Reduce"},  {6, 6, "Implode"},  {93, 93, "Zstandard"},
                 {95, 95, "XZ"},   {96, 96, "JPEG"},  {97, 97, "WavPack"}, {98, 98, "PPMd"}};
    std::string text = "method ";
    text += any::format_number(method);
    for (const auto& named : names) {
        if (method >= named.first && method <= named.last) {
            text.insert(0, " (").insert(0, named.name);
            text += ')';
        }
    }
    return text += " is not supported";
}

yo::time file_time_from_dos(std::uint16_t date, std::uint16_t time) {
    std::tm t{};
    t.tm_sec = 2 * (time & 0x1F);
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_hour = time >> 11;
    t.tm_mday = date & 0x1F;
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_year = (date >> 9) + 80;
    t.tm_isdst = -1;
    // mktime's -1 (an unrepresentable date) is converted like any value.
    const std::int64_t seconds = std::int64_t(std::mktime(&t));
    return yo::time(std::uint64_t(seconds + std::int64_t(seconds_1601_to_1970)) * ticks_per_second);
}

// ---- entry_header ----------------------------------------------------------------


void entry_header::read_common(fixed_part& in) {
    version_needed = in.u16();
    flags = in.u16();
    method = in.u16();
    dos_time = in.u16();
    dos_date = in.u16();
    modified = file_time_from_dos(dos_date, dos_time);
    time_check = std::uint8_t(dos_time >> 8);
    crc = in.u32();
    compressed_size = in.u32();
    uncompressed_size = in.u32();
}

void entry_header::read_name(stream::binary_input& in, std::uint16_t length, bool strict) {
    raw_name = read_text(in, length, length, strict);
}

namespace {

// The UTF-8 name of a Unicode path field (version 1) whose check value is
// the CRC-32 of the stored name; an outdated field (the name was changed
// by a tool that did not know the field) does not count.
std::optional<std::string> unicode_path(const std::vector<std::uint8_t>& extra, const std::string& stored) {
    const auto field = extra_field(extra, unicode_path_field);
    if (!field || field->size() < 5 || (*field)[0] != 1)
        return std::nullopt;
    if (std::uint32_t(load_le(field->data() + 1, 4)) != stream::crc32::of(stored.data(), stored.size()))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(field->data() + 5), field->size() - 5);
}

}  // namespace

void entry_header::decode_name(bool unix_host) {
    if (flags & flag_utf8)
        name_text_ = any::string::from_utf8(raw_name);
    else if (auto unicode = unicode_path(extra, raw_name))
        name_text_ = any::string::from_utf8(*unicode);
    else if (unix_host && any::utf8::is_valid(raw_name))
        name_text_ = any::string::from_utf8(raw_name);
    else
        name_text_ = any::string(raw_name);
    name = yo::path(name_text_, L"/\\");
    folder = !name.empty() && name.last().empty();
    if (folder)
        name.remove_last();
}

void entry_header::read_bytes(stream::binary_input& in, std::vector<std::uint8_t>& into, std::uint16_t length) {
    into.assign(length, 0);
    if (length != 0)
        into.resize(in.read(into.data(), length));
}

void entry_header::read_zip64(std::uint64_t* local_offset) {
    const auto field = extra_field(extra, zip64_field);
    zip64 = field.has_value();
    zip64_missing = false;
    // Without the field, all ones is the value itself, as it always was.
    if (!field)
        return;
    std::size_t at = 0;
    auto widen = [&](std::uint64_t& value) {
        if (value != zip64_marker)
            return;
        if (at + 8 > field->size()) {
            zip64_missing = true;
            return;
        }
        value = load_le(field->data() + at, 8);
        at += 8;
    };
    widen(uncompressed_size);
    widen(compressed_size);
    if (local_offset)
        widen(*local_offset);
}

void entry_header::read_aes() {
    aes_version = 0;
    aes_key_size = 0;
    if (method != method_aes || !encrypted())
        return;
    // Version (2 bytes), vendor "AE", key size code 1 to 3 (128, 192, 256
    // bits), the data's method (2 bytes). Anything else leaves method 99,
    // which the reader refuses as unsupported.
    const auto field = extra_field(extra, aes_field);
    if (!field || field->size() < 7)
        return;
    const std::uint8_t* p = field->data();
    const auto version = std::uint16_t(load_le(p, 2));
    const unsigned strength = p[4];
    if ((version != 1 && version != 2) || p[2] != 'A' || p[3] != 'E' || strength < 1 || strength > 3)
        return;
    aes_version = std::uint8_t(version);
    aes_key_size = std::uint8_t(8 + 8 * strength);
    method = std::uint16_t(load_le(p + 5, 2));
}

// ---- local_header ------------------------------------------------------------------

std::uint64_t local_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    fixed_part fixed(in, local_fixed);
    fixed.signature(signature_, local_signature, strict, "format::zip::local_header");
    read_common(fixed);
    const std::uint16_t name_length = fixed.u16();
    const std::uint16_t extra_length = fixed.u16();
    read_name(in, name_length, strict);
    read_bytes(in, extra, extra_length);
    read_zip64(nullptr);
    read_aes();
    decode_name(unix_host_);
    size_ = in.position();
    return size_;
}

bool local_header::is_valid() const {
    return signature_ == local_signature && method_listed(method) &&
           version_needed <= newest_version(method, zip64 || zip64_archive_, aes());
}

// ---- central_header ----------------------------------------------------------------

std::uint64_t central_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    fixed_part fixed(in, central_fixed);
    fixed.signature(signature_, central_signature, strict, "format::zip::central_header");
    version_made_by = fixed.u16();
    read_common(fixed);
    const std::uint16_t name_length = fixed.u16();
    const std::uint16_t extra_length = fixed.u16();
    const std::uint16_t comment_length = fixed.u16();
    disk_start = fixed.u16();
    internal_attributes = fixed.u16();
    external_attributes = fixed.u32();
    local_offset = fixed.u32();
    read_name(in, name_length, strict);
    read_bytes(in, extra, extra_length);
    read_bytes(in, comment, comment_length);
    read_zip64(&local_offset);
    read_aes();
    decode_name(unix_host());
    size_ = in.position();
    return size_;
}

// ---- end_header ------------------------------------------------------------------------

std::uint64_t end_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    fixed_part fixed(in, end_fixed);
    fixed.signature(signature_, end_signature, strict, "format::zip::end_header");
    this_disk = fixed.u16();
    directory_disk = fixed.u16();
    entries_on_disk = fixed.u16();
    total_entries = fixed.u16();
    directory_size = fixed.u32();
    directory_offset = fixed.u32();
    const std::uint16_t comment_length = fixed.u16();
    // A comment cut off by the end of the data keeps what is there.
    comment.resize(comment_length);
    comment.resize(comment_length == 0 ? 0 : in.read(comment.data(), comment_length));
    return size();
}

std::uint64_t end_header::locate(stream::input& source, stream::random& seeker) {
    std::uint64_t size = source.size();
    if (size == stream::unknown)
        return stream::unknown;
    // A signed SEA ends in its signature, which may be longer than the
    // window: the archive ends where the signature starts.
    format::stream_source bytes(source, seeker);
    if (const auto signature = format::signature_start(bytes))
        size = *signature;
    if (size < end_record_size)
        return stream::unknown;

    // The common case: no archive comment.
    seeker.seek(size - end_record_size);
    end_header last;
    last.read(source, false);
    if (last.is_valid())
        return size - end_record_size;

    const std::uint64_t window = std::min(end_search_window, size);
    seeker.seek(size - window);
    std::vector<std::uint8_t> tail(window);
    std::uint64_t got = 0;
    while (got < window) {
        const std::uint32_t n = source.read(tail.data() + got, std::uint32_t(window - got));
        if (n == 0)
            break;
        got += n;
    }
    if (got < end_record_size)
        return stream::unknown;
    for (std::uint64_t i = got - end_record_size + 1; i-- > 0;) {
        if (std::equal(end_signature.begin(), end_signature.end(), tail.begin() + std::ptrdiff_t(i)))
            return size - window + i;
    }
    return stream::unknown;
}

// ---- extended_header -------------------------------------------------------------------

std::uint64_t extended_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    fixed_part fixed(in, std::uint32_t(size()));
    fixed.signature(signature_, extended_signature, strict, "format::zip::extended_header");
    crc = fixed.u32();
    compressed_size = zip64_ ? fixed.u64() : fixed.u32();
    uncompressed_size = zip64_ ? fixed.u64() : fixed.u32();
    return size();
}

// ---- ZIP64 end record and locator ---------------------------------------------------------

std::uint64_t zip64_end_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    fixed_part fixed(in, zip64_end_fixed);
    fixed.signature(signature_, zip64_end_signature, strict, "format::zip::zip64_end_header");
    record_size = fixed.u64();
    version_made_by = fixed.u16();
    version_needed = fixed.u16();
    this_disk = fixed.u32();
    directory_disk = fixed.u32();
    entries_on_disk = fixed.u64();
    total_entries = fixed.u64();
    directory_size = fixed.u64();
    directory_offset = fixed.u64();
    return size();
}

std::uint64_t zip64_locator::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    fixed_part fixed(in, std::uint32_t(record_size));
    fixed.signature(signature_, zip64_locator_signature, strict, "format::zip::zip64_locator");
    end_disk = fixed.u32();
    end_offset = fixed.u64();
    total_disks = fixed.u32();
    return size();
}

}  // namespace format::zip
