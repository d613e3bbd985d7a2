// The four ZIP records the reader parses: local file header, central
// directory file header, end of central directory record and data
// descriptor ("extended header"). Field meanings are the application note's;
// what is kept and checked is this reader's choice. ZIP64 records and extra
// fields are not interpreted: sizes and offsets are the 32-bit fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream/random.h"
#include "foundation/yo/path.h"
#include "foundation/yo/time.h"
#include "foundation/format/header.h"

namespace format::zip {

using signature = std::array<std::uint8_t, 4>;
inline constexpr signature local_signature = {'P', 'K', 3, 4};
inline constexpr signature central_signature = {'P', 'K', 1, 2};
inline constexpr signature end_signature = {'P', 'K', 5, 6};
inline constexpr signature extended_signature = {'P', 'K', 7, 8};

// General purpose flag bits the reader acts on.
inline constexpr std::uint16_t flag_encrypted = 0x0001;
inline constexpr std::uint16_t flag_descriptor = 0x0008;
inline constexpr std::uint16_t flag_utf8 = 0x0800;  // name and comment are UTF-8

// The extra field that carries a UTF-8 name beside a name in the OEM page.
inline constexpr std::uint16_t unicode_path_field = 0x7075;
// The high byte of "version made by" for archives written on Unix.
inline constexpr std::uint8_t host_unix = 3;

// A DOS date and time, taken as local time, on the file-time scale.
yo::time file_time_from_dos(std::uint16_t date, std::uint16_t time);

// The fields local and central headers share, read by one routine.
class entry_header : public format::header {
public:
    bool encrypted() const { return (flags & flag_encrypted) != 0; }
    bool has_descriptor() const { return (flags & flag_descriptor) != 0; }
    std::uint64_t size() const override { return size_; }

    std::uint16_t version_needed = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    yo::time modified;
    std::uint8_t time_check = 0;  // high byte of the DOS time
    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t uncompressed_size = 0;

    std::string raw_name;  // the name's bytes as stored
    // The name the archive means, split at "/" and "\" (writers on Windows
    // use both). Decoded as UTF-8 when the entry is flagged so, when a
    // Unicode path field matches the stored name, or when it was written on
    // Unix and is well-formed UTF-8; otherwise through the OEM code page.
    yo::path name{any::string(), L"/\\"};
    bool folder = false;  // the name ended with a separator
    std::vector<std::uint8_t> extra;

    // The name as messages show it.
    std::string shown_name() const { return name_text_.system(); }

protected:
    void read_common(stream::binary_input& in);
    void read_name(stream::binary_input& in, std::uint16_t length, bool strict);
    // Decodes raw_name once flags and extra are known.
    void decode_name(bool unix_host);
    void read_bytes(stream::binary_input& in, std::vector<std::uint8_t>& into, std::uint16_t length);

    signature signature_{};
    std::uint64_t size_ = 0;

private:
    any::string name_text_;
};

class local_header : public entry_header {
public:
    // A local header does not say where it was written: the reader passes
    // on what the central directory said, for the name's decoding.
    void assume_unix_host(bool unix_host) { unix_host_ = unix_host; }

    // Returns 30 + name length + extra length.
    std::uint64_t read(stream::input& source, bool strict) override;
    // Right signature, method (signed) at most 8 and not 7, version needed
    // at most 20.
    bool is_valid() const override;

private:
    bool unix_host_ = false;
};

class central_header : public entry_header {
public:
    // Returns 46 + name, extra and comment lengths.
    std::uint64_t read(stream::input& source, bool strict) override;
    bool is_valid() const override { return signature_ == central_signature; }

    bool unix_host() const { return (version_made_by >> 8) == host_unix; }

    std::uint16_t version_made_by = 0;
    std::uint16_t disk_start = 0;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0;
    std::uint32_t local_offset = 0;
    std::vector<std::uint8_t> comment;
};

class end_header : public format::header {
public:
    // Returns size(): 22 + comment length.
    std::uint64_t read(stream::input& source, bool strict) override;
    bool is_valid() const override { return signature_ == end_signature; }
    std::uint64_t size() const override { return 22 + comment.size(); }

    // The absolute position of the end record, searched back from the end
    // of `source` (whose size and seek are used), or from where a signed
    // SEA's signature starts; stream::unknown when there is none.
    static std::uint64_t locate(stream::input& source, stream::random& seeker);

    std::uint16_t this_disk = 0;
    std::uint16_t directory_disk = 0;
    std::uint16_t entries_on_disk = 0;
    std::uint16_t total_entries = 0;
    std::uint32_t directory_size = 0;
    std::uint32_t directory_offset = 0;
    std::vector<std::uint8_t> comment;

private:
    signature signature_{};
};

// The data descriptor; only the form with its signature is accepted by a
// strict read.
class extended_header : public format::header {
public:
    std::uint64_t read(stream::input& source, bool strict) override;
    bool is_valid() const override { return signature_ == extended_signature; }
    std::uint64_t size() const override { return 16; }

    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t uncompressed_size = 0;

private:
    signature signature_{};
};

}  // namespace format::zip
