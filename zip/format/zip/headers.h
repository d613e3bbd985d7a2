// The four ZIP records the reader parses: local file header, central
// directory file header, end of central directory record and data
// descriptor ("extended header"), and the ZIP64 records that widen them:
// the ZIP64 extra field in local and central headers, the ZIP64 end record
// and its locator, 8-byte sizes in data descriptors. Field meanings are the
// application note's; what is kept and checked is this reader's choice.
//
// Each record's fixed part is read with one call and taken apart in memory:
// a local header read straight from the file costs three reads (fixed part,
// name, extra field), not one per field.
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
inline constexpr signature zip64_end_signature = {'P', 'K', 6, 6};
inline constexpr signature zip64_locator_signature = {'P', 'K', 6, 7};

// General purpose flag bits the reader acts on.
inline constexpr std::uint16_t flag_encrypted = 0x0001;
inline constexpr std::uint16_t flag_descriptor = 0x0008;
inline constexpr std::uint16_t flag_utf8 = 0x0800;  // name and comment are UTF-8
// On an LZMA entry: the stream ends with an end marker (else after the
// uncompressed size).
inline constexpr std::uint16_t flag_lzma_end_marker = 0x0002;

// The extra field that carries a UTF-8 name beside a name in the OEM page.
inline constexpr std::uint16_t unicode_path_field = 0x7075;
// The extra field that carries the 64-bit values of the size, offset and
// disk fields that hold all ones ("look in the ZIP64 field").
inline constexpr std::uint16_t zip64_field = 0x0001;
inline constexpr std::uint32_t zip64_marker = 0xFFFFFFFFu;
inline constexpr std::uint16_t zip64_marker_16 = 0xFFFF;
// AES encryption: the method that says so, and the extra field that holds
// its version (AE-1, AE-2), key size and the data's own method.
inline constexpr std::uint16_t method_aes = 99;
inline constexpr std::uint16_t aes_field = 0x9901;

// "Version needed to extract": 2.0 is everything this reader decodes (Deflate,
// traditional encryption, folders); 4.5 adds nothing but ZIP64 records; 5.1
// adds AES encryption.
inline constexpr std::uint16_t version_plain = 20;
inline constexpr std::uint16_t version_zip64 = 45;
// AES encryption came with version 5.1.
inline constexpr std::uint16_t version_aes = 51;
inline constexpr std::uint16_t method_lzma = 14;

// The newest "version needed to extract" an entry of `method` explains
// without ZIP64 records: 2.0 for the methods of 2.0 (those not decoded here
// fail at their entry), 2.1 for Deflate64, 4.6 for BZip2, 6.3 for LZMA; 0
// for a method refused at once.
constexpr std::uint16_t method_version(std::uint16_t method) {
    const auto signed_method = std::int16_t(method);
    if (signed_method == 9)
        return 21;
    if (signed_method == 12)
        return 46;
    if (method == method_lzma)
        return 63;
    return signed_method <= 8 && signed_method != 7 ? version_plain : 0;
}
constexpr bool method_listed(std::uint16_t method) { return method_version(method) != 0; }
// The newest version an entry may need: its method's, or ZIP64's or AES's
// where they apply and are newer (an AES entry's method is the one under
// the cipher).
constexpr std::uint16_t newest_version(std::uint16_t method, bool zip64, bool aes = false) {
    std::uint16_t newest = method_version(method);
    if (zip64 && newest < version_zip64)
        newest = version_zip64;
    if (aes && newest < version_aes)
        newest = version_aes;
    return newest;
}
// "NAME (method N) is not supported" for a method this reader does not
// decode, by the name its writers give it where it has one (Shrink,
// Reduce, Implode, Zstandard, XZ, JPEG, WavPack, PPMd), else "method N is
// not supported".
std::string method_refusal(std::uint16_t method);

// The high byte of "version made by" for archives written on Unix.
inline constexpr std::uint8_t host_unix = 3;

class fixed_part;  // headers.cpp

// A DOS date and time, taken as local time, on the file-time scale.
yo::time file_time_from_dos(std::uint16_t date, std::uint16_t time);

// The fields local and central headers share, read by one routine.
class entry_header : public format::header {
public:
    bool encrypted() const { return (flags & flag_encrypted) != 0; }
    bool has_descriptor() const { return (flags & flag_descriptor) != 0; }
    bool aes() const { return aes_version != 0; }
    // AE-2 stores no CRC: the authentication code is the check.
    bool crc_checked() const { return aes_version != 2; }
    std::uint64_t size() const override { return size_; }

    std::uint16_t version_needed = 0;
    std::uint16_t flags = 0;
    // For an AES entry (encrypted, method 99, a well-formed 0x9901 field),
    // the method the data was compressed with, from that field.
    std::uint16_t method = 0;
    std::uint8_t aes_version = 0;   // 1 or 2 for an AES entry, else 0
    std::uint8_t aes_key_size = 0;  // in bytes: 16, 24 or 32
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    yo::time modified;
    std::uint8_t time_check = 0;  // high byte of the DOS time
    std::uint32_t crc = 0;
    // As stored, or from the ZIP64 extra field where the stored value is all
    // ones.
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    bool zip64 = false;          // the header carries a ZIP64 extra field
    bool zip64_missing = false;  // a field says "in the ZIP64 field", which is too short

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
    // The name as decoded, before it is split.
    const any::string& name_text() const { return name_text_; }

protected:
    void read_common(fixed_part& in);
    void read_name(stream::binary_input& in, std::uint16_t length, bool strict);
    // Decodes raw_name once flags and extra are known.
    void decode_name(bool unix_host);
    void read_bytes(stream::binary_input& in, std::vector<std::uint8_t>& into, std::uint16_t length);
    // Takes the 64-bit values of the fields marked all ones from the ZIP64
    // extra field, in the field's order: uncompressed size, compressed size,
    // then (central headers) the local header's offset.
    void read_zip64(std::uint64_t* local_offset);
    // Recognises AES encryption from the method and the 0x9901 field.
    void read_aes();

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

    // An entry the central directory shows as ZIP64 (a ZIP64 extra field
    // there, or a ZIP64 end record) may need version 4.5 here too.
    void assume_zip64(bool zip64) { zip64_archive_ = zip64; }

    // Returns 30 + name length + extra length.
    std::uint64_t read(stream::input& source, bool strict) override;
    // Right signature, a listed method, version needed at most the
    // method's newest (newest_version: 5.1 for an AES entry).
    bool is_valid() const override;

private:
    bool unix_host_ = false;
    bool zip64_archive_ = false;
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
    std::uint64_t local_offset = 0;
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

// The ZIP64 end record: the directory's 64-bit count, size and offset. Its
// extensible data is not read; read() returns the fixed 56 bytes.
class zip64_end_header : public format::header {
public:
    std::uint64_t read(stream::input& source, bool strict) override;
    bool is_valid() const override { return signature_ == zip64_end_signature; }
    std::uint64_t size() const override { return 56; }

    std::uint64_t record_size = 0;  // the bytes after this field
    std::uint16_t version_made_by = 0;
    std::uint16_t version_needed = 0;
    std::uint32_t this_disk = 0;
    std::uint32_t directory_disk = 0;
    std::uint64_t entries_on_disk = 0;
    std::uint64_t total_entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;

private:
    signature signature_{};
};

// The ZIP64 end record's locator, right before the end record.
class zip64_locator : public format::header {
public:
    static constexpr std::uint64_t record_size = 20;

    std::uint64_t read(stream::input& source, bool strict) override;
    bool is_valid() const override { return signature_ == zip64_locator_signature; }
    std::uint64_t size() const override { return record_size; }

    std::uint32_t end_disk = 0;
    std::uint64_t end_offset = 0;  // of the ZIP64 end record
    std::uint32_t total_disks = 0;

private:
    signature signature_{};
};

// The data descriptor; only the form with its signature is accepted by a
// strict read. A ZIP64 entry's descriptor holds 8-byte sizes.
class extended_header : public format::header {
public:
    explicit extended_header(bool zip64 = false) : zip64_(zip64) {}

    std::uint64_t read(stream::input& source, bool strict) override;
    bool is_valid() const override { return signature_ == extended_signature; }
    std::uint64_t size() const override { return zip64_ ? 24 : 16; }

    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;

private:
    bool zip64_;
    signature signature_{};
};

}  // namespace format::zip
