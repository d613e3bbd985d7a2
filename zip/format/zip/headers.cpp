#include "zip/format/zip/headers.h"

#include <algorithm>
#include <ctime>
#include <optional>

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
// Reads the 4 signature bytes; strict raises "bad header artfact" when they
// differ from the expected ones.
void read_signature(stream::binary_input& in, signature& into, const signature& expected, bool strict,
                    const char* where) {
    into.fill(0);
    in.read(into.data(), 4);
    if (strict && into != expected)
        throw format::exception("bad header artfact", where);
}

}  // namespace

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


void entry_header::read_common(stream::binary_input& in) {
    version_needed = in.read_u16();
    flags = in.read_u16();
    method = in.read_u16();
    dos_time = in.read_u16();
    dos_date = in.read_u16();
    modified = file_time_from_dos(dos_date, dos_time);
    time_check = std::uint8_t(dos_time >> 8);
    crc = in.read_u32();
    compressed_size = in.read_u32();
    uncompressed_size = in.read_u32();
}

void entry_header::read_name(stream::binary_input& in, std::uint16_t length, bool strict) {
    raw_name = read_text(in, length, length, strict);
}

namespace {

// The UTF-8 name of a Unicode path field (version 1) whose check value is
// the CRC-32 of the stored name; an outdated field (the name was changed
// by a tool that did not know the field) does not count.
std::optional<std::string> unicode_path(const std::vector<std::uint8_t>& extra, const std::string& stored) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const unsigned tag = extra[at] | extra[at + 1] << 8;
        const std::size_t length = extra[at + 2] | extra[at + 3] << 8;
        at += 4;
        if (at + length > extra.size())
            break;
        if (tag == unicode_path_field && length >= 5 && extra[at] == 1) {
            const std::uint32_t crc = std::uint32_t(extra[at + 1]) | std::uint32_t(extra[at + 2]) << 8 |
                                      std::uint32_t(extra[at + 3]) << 16 | std::uint32_t(extra[at + 4]) << 24;
            if (crc == stream::crc32::of(stored.data(), stored.size()))
                return std::string(reinterpret_cast<const char*>(extra.data() + at + 5), length - 5);
        }
        at += length;
    }
    return std::nullopt;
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

// ---- local_header ------------------------------------------------------------------

std::uint64_t local_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    read_signature(in, signature_, local_signature, strict, "format::zip::local_header");
    read_common(in);
    const std::uint16_t name_length = in.read_u16();
    const std::uint16_t extra_length = in.read_u16();
    read_name(in, name_length, strict);
    read_bytes(in, extra, extra_length);
    decode_name(unix_host_);
    size_ = in.position();
    return size_;
}

bool local_header::is_valid() const {
    const auto signed_method = std::int16_t(method);
    return signature_ == local_signature && signed_method <= 8 && signed_method != 7 && version_needed <= 20;
}

// ---- central_header ----------------------------------------------------------------

std::uint64_t central_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    read_signature(in, signature_, central_signature, strict, "format::zip::central_header");
    version_made_by = in.read_u16();
    read_common(in);
    const std::uint16_t name_length = in.read_u16();
    const std::uint16_t extra_length = in.read_u16();
    const std::uint16_t comment_length = in.read_u16();
    disk_start = in.read_u16();
    internal_attributes = in.read_u16();
    external_attributes = in.read_u32();
    local_offset = in.read_u32();
    read_name(in, name_length, strict);
    read_bytes(in, extra, extra_length);
    read_bytes(in, comment, comment_length);
    decode_name(unix_host());
    size_ = in.position();
    return size_;
}

// ---- end_header ------------------------------------------------------------------------

std::uint64_t end_header::read(stream::input& source, bool strict) {
    stream::binary_input in(source);
    read_signature(in, signature_, end_signature, strict, "format::zip::end_header");
    this_disk = in.read_u16();
    directory_disk = in.read_u16();
    entries_on_disk = in.read_u16();
    total_entries = in.read_u16();
    directory_size = in.read_u32();
    directory_offset = in.read_u32();
    const std::uint16_t comment_length = in.read_u16();
    comment.clear();
    for (std::uint16_t i = 0; i < comment_length; ++i) {
        const int c = source.get();
        if (c == stream::end_of_data)
            break;
        comment.push_back(std::uint8_t(c));
    }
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
    read_signature(in, signature_, extended_signature, strict, "format::zip::extended_header");
    crc = in.read_u32();
    compressed_size = in.read_u32();
    uncompressed_size = in.read_u32();
    return 16;
}

}  // namespace format::zip
