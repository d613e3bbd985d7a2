// The QVX5 records: the archive header, the item header at the start of
// every entry with its folder or fork information, and the system header
// that follows an item header (Mac, DOS, Windows or Unix). docs/qvx5.md
// lays the format out byte by byte; this file says what the reader keeps
// and checks. All integers are big-endian.
//
// Every record reads itself (read), knows its serialized size (size) and
// writes itself (write_to). The write side is defined in write/ and linked
// only by the tools that make archives. It is deliberately not the virtual
// format::header::write: a virtual function sits in every record's table of
// virtual functions, which would pull the writer into the stubs.
//
// Check values are CRC-16/ARC over a record's bytes as they lie in the
// file, with the record's own check field taken as two zero bytes; a stored
// 0 means "not checked". Strict reads (the reader always reads strictly)
// compare them, and raise "input stream is too short" for a record that the
// end of the input cuts off.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "foundation/any/string.h"
#include "foundation/format/header.h"
#include "foundation/yo/time.h"
#include "qvx5/format/data/os_type.h"

namespace format::qvx5 {

// ---- Constants of the format ---------------------------------------------------

// Item flags.
inline constexpr std::uint16_t flag_comments = 0x0008;  // two comment texts follow the name
inline constexpr std::uint16_t flag_folder = 0x0040;    // folder information, not fork information
inline constexpr std::uint16_t flag_locked = 0x0080;    // extracted read-only
inline constexpr std::uint16_t flag_oem_name = 0x0100;  // the name is OEM text, not UTF-8

// Archive flags: each announces an optional part after the 100 fixed bytes.
inline constexpr std::uint8_t archive_reserved = 0x10;
inline constexpr std::uint8_t archive_comments = 0x20;
inline constexpr std::uint8_t archive_extra = 0x40;
inline constexpr std::uint8_t archive_password = 0x80;

// System codes: which system header follows the item header. Any other
// value means none.
inline constexpr std::uint8_t system_none = 0;
inline constexpr std::uint8_t system_mac = 1;
inline constexpr std::uint8_t system_dos = 2;
inline constexpr std::uint8_t system_windows = 3;
inline constexpr std::uint8_t system_unix = 4;

inline constexpr std::uint8_t method_stored = 0;
inline constexpr std::uint8_t method_isp = 13;
inline constexpr std::uint8_t method_quorvel = 15;
inline constexpr std::uint8_t encryption_none = 0;
inline constexpr std::uint8_t encryption_password = 5;

inline constexpr std::uint8_t mac_resource_fork = 0x01;  // Mac flag

// A folder information whose first child is this is an end-of-folder
// marker, which closes the chain of its folder's children.
inline constexpr std::uint32_t end_of_folder = 0xFFFFFFFF;

inline constexpr std::array<std::uint8_t, 4> item_magic = {0xA5, 0xA5, 0xA5, 0xA5};

// Dates count seconds from 1904-01-01 00:00; that is this many seconds after
// the file-time epoch, 1601-01-01.
inline constexpr std::uint64_t seconds_1601_to_1904 = 9561628800ull;
yo::time time_from_date(std::uint32_t date);

// How a writer fills a record's check field.
enum class check_mode {
    computed,   // the CRC of the record
    unchecked,  // 0
    alternate,  // Windows header only: the second value a reader accepts
};

// ---- Folder and fork information ---------------------------------------------------

class folder_info : public format::header {
public:
    bool is_valid() const override { return true; }
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 14; }
    void write_to(stream::output& target) const;

    std::uint32_t first_child = 0;
    std::uint32_t field_1 = 0;
    std::uint32_t field_2 = 0;
    std::uint16_t field_3 = 0;
};

// One fork of a file: the data fork (inside the item header) or a Mac
// file's resource fork (inside its Mac header).
class fork_info : public format::header {
public:
    bool is_valid() const override { return true; }
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 14 + key_data.size(); }
    void write_to(stream::output& target) const;

    std::uint32_t uncompressed_size = 0;
    std::uint32_t compressed_size = 0;
    std::uint16_t check = 0;  // CRC-16 of the uncompressed fork; 0: not checked
    std::uint8_t fork_byte = 0;
    std::uint8_t method = method_stored;
    std::uint8_t encryption = encryption_none;
    std::vector<std::uint8_t> key_data;  // at most 255 bytes
};

// ---- System headers ----------------------------------------------------------------------

// The Finder's records of a Mac file (FInfo, FXInfo) and folder (DInfo,
// DXInfo), 16 bytes each; kept, never applied. Skipped bytes are written
// as zeros.
struct file_finder_info {
    data::os_type type, creator;
    std::uint16_t flags = 0;
    std::uint16_t location_v = 0, location_h = 0;
};
struct file_extended_info {
    std::uint16_t field_1 = 0, field_2 = 0;
    std::uint32_t field_3 = 0;
};
struct folder_finder_info {
    std::array<std::uint16_t, 4> window{};  // top, left, bottom, right
    std::uint16_t flags = 0;
    std::uint16_t location_v = 0, location_h = 0;
};
struct folder_extended_info {
    std::uint16_t scroll_v = 0, scroll_h = 0;
    std::uint16_t field_1 = 0, field_2 = 0;
    std::uint32_t field_3 = 0;
};
struct mac_file_information {
    file_finder_info finder;
    file_extended_info extended;
};
struct mac_folder_information {
    folder_finder_info finder;
    folder_extended_info extended;
};

class mac_header : public format::header {
public:
    // The item header says which pair of Finder records to read, before
    // the Mac header is read.
    void describe(bool folder);
    bool described() const { return !std::holds_alternative<std::monostate>(finder_); }

    bool is_valid() const override { return true; }
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 36 + (has_resource_fork() ? resource_fork.size() : 0); }
    void write_to(stream::output& target, check_mode mode) const;

    bool has_resource_fork() const { return (mac_flags & mac_resource_fork) != 0; }
    // The Finder records; raise "must have a file or a folder" before
    // describe, and "file information not available" / "folder information
    // not available" for the other kind.
    const mac_file_information& file_information() const;
    const mac_folder_information& folder_information() const;
    mac_file_information& file_information();
    mac_folder_information& folder_information();

    std::uint8_t version = 0;
    std::uint8_t mac_flags = 0;
    std::uint16_t check = 0;
    fork_info resource_fork;  // when has_resource_fork()

private:
    std::variant<std::monostate, mac_file_information, mac_folder_information> finder_;
};

class dos_header : public format::header {
public:
    bool is_valid() const override { return true; }
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 4; }
    void write_to(stream::output& target, check_mode mode) const;

    std::uint8_t version = 0;
    std::uint8_t field_1 = 0;
    std::uint16_t check = 0;
};

class unix_header : public format::header {
public:
    bool is_valid() const override { return true; }
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 14; }
    void write_to(stream::output& target, check_mode mode) const;

    std::uint8_t version = 0;
    std::uint16_t check = 0;
    std::uint32_t field_1 = 0, field_2 = 0;
    std::uint16_t field_3 = 0;
};

class windows_header : public format::header {
public:
    bool is_valid() const override { return true; }
    // Accepts a stored check value of 0, the CRC of the 32 bytes as read,
    // or the alternate value (alternate_check).
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 32; }
    void write_to(stream::output& target, check_mode mode) const;

    // The second accepted check value: the CRC of the record re-encoded from
    // its kept fields, with `crc` (the CRC of the bytes, check field zero)
    // in the check field and zeros in the bytes not kept.
    std::uint16_t alternate_check(std::uint16_t crc) const;

    std::uint8_t version = 0;
    std::uint16_t check = 0;
    std::uint32_t attributes = 0;  // Windows attribute bits, restored on extraction
    std::array<std::uint32_t, 4> fields{};
};

using system_header = std::variant<std::monostate, mac_header, dos_header, windows_header, unix_header>;

// ---- Item header ---------------------------------------------------------------------------

class item_header : public format::header {
public:
    bool is_valid() const override { return true; }
    // Reads the item header and, unless it is an end-of-folder marker, the
    // system header its system code names. Returns the bytes consumed (both
    // headers), so the fork data start there.
    std::uint64_t read(stream::input& source, bool strict) override;
    // The item header alone: 34 + information + name, plus 4 and both
    // comments when there are comments.
    std::uint64_t size() const override;
    // Writes the item header and its system header; the name length and
    // header size are taken from the fields.
    void write_to(stream::output& target, check_mode item_check, check_mode system_check) const;

    // These raise "item is not a file or a folder" before an information
    // record was read or set.
    bool is_folder() const;
    bool is_file() const;
    bool is_end_of_folder() const { return is_folder() && std::get<folder_info>(info).first_child == end_of_folder; }
    bool has_mac_header() const { return system == system_mac; }
    bool has_windows_header() const { return system == system_windows; }
    // The accessors raise "Mac header is not available", "Windows header is
    // not available", "fork information is not available" or "folder
    // information is not available" for an entry of another kind.
    const mac_header& mac() const;
    const windows_header& windows() const;
    const fork_info& fork_information() const;
    const folder_info& folder_information() const;

    std::array<std::uint8_t, 4> magic = item_magic;
    std::uint8_t system = system_none;
    std::uint8_t reserved = 0;
    std::uint16_t header_size = 0;  // as stored; the reader goes by the lengths
    std::uint16_t flags = 0;
    std::uint32_t first_date = 0;
    std::uint32_t modified_date = 0;
    std::uint32_t link_1 = 0;
    std::uint32_t next = 0;  // the next entry at the same level; 0 ends the chain
    std::uint32_t link_2 = 0;
    std::uint16_t check = 0;
    std::variant<std::monostate, folder_info, fork_info> info;
    std::string raw_name;  // the name's bytes as stored
    any::string name;      // decoded: UTF-8, or OEM text with flag_oem_name
    std::string comment_1, comment_2;
    qvx5::system_header system_header;
};

// ---- Archive header ----------------------------------------------------------------------

class archive_header : public format::header {
public:
    // Kept, never compared: an archive is recognised by where it is.
    static constexpr const char identification_1_text[] = "Packrite archive";
    static constexpr const char identification_2_text[] =
        " Varrow Packrite archive, fixed identification text, rev 5\r\n\x1A";  // and a 0 byte: 62 bytes

    struct reserved_block {
        std::array<std::uint16_t, 4> rectangle{};
        std::uint16_t field_1 = 0;
        std::uint32_t field_2 = 0;
    };
    struct extra_record {
        std::uint32_t field_1 = 0;
        std::array<std::uint16_t, 4> rectangle{};
        std::uint8_t flag = 0;  // non-zero: yes
        std::uint8_t field_2 = 0;
        std::uint16_t field_3 = 0, field_4 = 0, field_5 = 0;
    };

    bool is_valid() const override { return true; }
    // The 100 fixed bytes, then the optional parts the flags announce;
    // returns size(). No check value is computed.
    std::uint64_t read(stream::input& source, bool strict) override;
    // The bytes the header takes, optional parts included.
    std::uint64_t size() const override;
    // The value the header size field holds: 100, plus 14 with the reserved
    // block, plus 4 and both comments when comment 1 is not empty, plus
    // 1 + n with password check data, plus 2 + 20 n for n extra records.
    // (A comment part with an empty first comment, or an empty extra part,
    // is left out of it although it takes its bytes.)
    std::uint32_t stated_size() const;
    // Writes the header with `header_size` = stated_size() and the check
    // value of the whole header.
    void write_to(stream::output& target) const;

    bool has_password() const { return (flags & archive_password) != 0; }

    std::string identification_1 = identification_1_text;
    std::string year = "2001";
    std::string identification_2 = std::string(identification_2_text, sizeof identification_2_text);
    std::uint8_t version = 5;
    std::uint8_t flags = 0;
    std::uint32_t archive_size = 0;  // entries at or beyond it do not exist
    std::uint32_t first_entry = 0;
    std::uint16_t count = 0;
    std::uint32_t header_size = 0;
    std::uint16_t check = 0;
    reserved_block reserved;
    std::string comment_1, comment_2;
    std::vector<std::uint8_t> password_check;
    std::vector<extra_record> extra;
};

}  // namespace format::qvx5
