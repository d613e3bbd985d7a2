// The settings block: the container between the stub program and the archive
// in every SEA. docs/settings-block.md describes the layout with an example.
//
// The format is written and read here only. Storage is abstract on both
// sides: the builder writes through its own byte stream (byte_sink), the stub
// reads its own executable (byte_source), tests use memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "settings/magic.h"  // settings::magic, generated from the build's one definition

namespace settings {

constexpr std::uint16_t version = 1;
constexpr std::size_t header_size = 12;  // magic, version, checksum, block_size
constexpr std::size_t scan_window = 1024;  // stubs are whole multiples of this
constexpr std::size_t key_length = 7;

// Tags are four ASCII letters stored big-endian, so they read in file order.
constexpr std::uint32_t make_tag(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t tag_prop = make_tag("prop");
constexpr std::uint32_t tag_icon = make_tag("icon");
constexpr std::uint32_t tag_ndlg = make_tag("ndlg");
constexpr std::uint32_t tag_emal = make_tag("emal");
constexpr std::uint32_t tag_post = make_tag("post");

using key = std::array<char, key_length>;

// The key shared by the builder and both stubs (a build setting).
key settings_key();

// Sum of the bytes from offset 12 to the end, each taken as a signed byte,
// kept to 16 bits. 0 for a block of 12 bytes or fewer.
std::uint16_t checksum(const std::uint8_t* block, std::size_t size);

// XOR of offsets 12 onwards with key character (offset mod 7); its own inverse.
void scramble(std::uint8_t* block, std::size_t size, const key& k);

std::uint16_t get_u16(const std::uint8_t* p);
std::uint32_t get_u32(const std::uint8_t* p);

// The magic's four bytes, big-endian, rebuilt at run time (block.cpp says
// why); the reader's scan and the writer both take them from here.
void magic_bytes(std::uint8_t (&bytes)[4]);

// ---- Stub side -----------------------------------------------------------

class byte_source {
public:
    virtual ~byte_source() = default;
    // Reads up to count bytes at position; returns how many arrived (0 at the
    // end or on failure).
    virtual std::size_t read_at(std::uint64_t position, void* buffer, std::size_t count) = 0;
    virtual std::uint64_t size() = 0;
};

class memory_source : public byte_source {
public:
    memory_source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit memory_source(const std::vector<std::uint8_t>& bytes) : memory_source(bytes.data(), bytes.size()) {}
    std::size_t read_at(std::uint64_t position, void* buffer, std::size_t count) override;
    std::uint64_t size() override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The file position of the block: the first magic found by successive
// 1024-byte reads, testing positions 0 to 1019 of each read. Position 0 (a
// file that is only a block) counts as not found.
std::optional<std::uint64_t> find_block(byte_source& file);

// A verified, descrambled block held whole in memory.
struct settings_block {
    std::uint64_t position = 0;  // in the SEA file
    std::vector<std::uint8_t> bytes;

    std::uint32_t size() const { return std::uint32_t(bytes.size()); }
    // The archive runs from here to the end of the file.
    std::uint64_t archive_start() const { return position + bytes.size(); }
};

// Reads, descrambles and checks the block at position; nothing when it cannot
// be read whole, is shorter than its own header or fails the checksum.
std::optional<settings_block> load_block(byte_source& file, std::uint64_t position, const key& k = settings_key());

// Find and load in one: what the stub does at start-up.
std::optional<settings_block> read_block(byte_source& file, const key& k = settings_key());

// Where each known chunk's payload lies in the block; offset 0 means absent.
struct chunk_entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present() const { return offset != 0; }
};

struct chunk_directory {
    chunk_entry prop, ndlg, emal, post;
};

// Later chunks of the same tag replace earlier ones; "icon" and unknown tags
// are skipped; a chunk reaching past the block ends the walk.
chunk_directory walk_chunks(const settings_block& block);

// One framed chunk as the walk saw it, known or not (for tools and tests).
struct chunk_view {
    std::uint32_t tag;
    std::uint32_t offset;  // of the payload
    std::uint32_t length;
};
std::vector<chunk_view> list_chunks(const settings_block& block);

// ---- Builder side ----------------------------------------------------------

class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual void write(const void* data, std::size_t count) = 0;  // at the position, growing
    virtual void read(void* data, std::size_t count) = 0;         // at the position
    virtual std::uint64_t position() = 0;
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t length() = 0;
};

class memory_sink : public byte_sink {
public:
    void write(const void* data, std::size_t count) override;
    void read(void* data, std::size_t count) override;
    std::uint64_t position() override { return position_; }
    void seek(std::uint64_t position) override { position_ = std::size_t(position); }
    std::uint64_t length() override { return bytes_.size(); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Writes the shared value encodings of chunk payloads: big-endian integers,
// length-prefixed texts and blobs.
class payload_writer {
public:
    explicit payload_writer(byte_sink& sink) : sink_(sink) {}

    void write_byte(std::uint8_t value);
    void write_flag(bool value) { write_byte(value ? 1 : 0); }
    void write_u16(std::uint16_t value);
    void write_u32(std::uint32_t value);
    // A length byte, then the bytes. False (and nothing written) for a text
    // over 255 bytes, which the format cannot hold.
    [[nodiscard]] bool write_text(std::string_view text);
    // A u32 length, then the bytes; an empty blob is "no blob".
    void write_blob(const std::vector<std::uint8_t>& blob);

private:
    byte_sink& sink_;
};

// Begin on construction (header with checksum and size 0), one framed chunk
// per panel, then finish: checksum, size, scrambling.
class block_writer {
public:
    explicit block_writer(byte_sink& sink);

    // Writes the tag and a length placeholder, lets fill write the payload,
    // then patches the length. False when fill reports failure: the block is
    // then to be abandoned.
    bool write_chunk(std::uint32_t tag, const std::function<bool(payload_writer&)>& fill);

    void finish(const key& k = settings_key());

private:
    byte_sink& sink_;
};

}  // namespace settings
