// The builder's half of the block: writing it. Apart from the reading half
// (block.cpp) so that a stub, which only reads, does not carry it.
#include <algorithm>
#include <cstring>

#include "settings/block.h"

namespace settings {

// High byte first: 0x0102 becomes 01 02, the order get_u16 reads back.
static void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

static void put_u32(std::uint8_t* p, std::uint32_t v) {
    put_u16(p, std::uint16_t(v >> 16));
    put_u16(p + 2, std::uint16_t(v));
}

void memory_sink::write(const void* data, std::size_t count) {
    if (count == 0)
        return;  // an empty blob's data may be null, which memcpy must not get
    // Writing past the end grows the buffer; after a seek back, as write_chunk and finish do,
    // bytes are overwritten in place instead.
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, data, count);
    position_ += count;
}

void memory_sink::read(void* data, std::size_t count) {
    // Copies what lies before the end and zero-fills the rest of the request; the position moves
    // only by the bytes actually copied.
    std::size_t n = position_ < bytes_.size() ? std::min(count, bytes_.size() - position_) : 0;
    std::memcpy(data, bytes_.data() + position_, n);
    std::memset(static_cast<std::uint8_t*>(data) + n, 0, count - n);
    position_ += n;
}

void payload_writer::write_byte(std::uint8_t value) { sink_.write(&value, 1); }

void payload_writer::write_u16(std::uint16_t value) {
    std::uint8_t bytes[2];
    put_u16(bytes, value);
    sink_.write(bytes, 2);
}

void payload_writer::write_u32(std::uint32_t value) {
    std::uint8_t bytes[4];
    put_u32(bytes, value);
    sink_.write(bytes, 4);
}

bool payload_writer::write_text(std::string_view text) {
    if (text.size() > 255)
        return false;
    write_byte(std::uint8_t(text.size()));
    sink_.write(text.data(), text.size());
    return true;
}

// An empty blob still gets its four zero length bytes, which read_blob takes as no blob.
void payload_writer::write_blob(const std::vector<std::uint8_t>& blob) {
    write_u32(std::uint32_t(blob.size()));
    sink_.write(blob.data(), blob.size());
}

block_writer::block_writer(byte_sink& sink) : sink_(sink) {
    std::uint8_t bytes[4];
    magic_bytes(bytes);
    sink_.write(bytes, sizeof bytes);  // big-endian, as write_u32 would
    payload_writer header(sink_);
    header.write_u16(version);
    header.write_u16(0);  // checksum, filled in by finish
    header.write_u32(0);  // block_size, likewise
}

bool block_writer::write_chunk(std::uint32_t tag, const std::function<bool(payload_writer&)>& fill) {
    payload_writer payload(sink_);
    payload.write_u32(tag);
    // Example: a 3-byte payload after the slot at p ends at p + 7, so the patched length is p + 7
    // - p - 4 = 3.
    std::uint64_t placeholder = sink_.position();
    payload.write_u32(0);
    // On failure the slot keeps 0 and the partial payload stays in the sink.
    if (!fill(payload))
        return false;
    std::uint64_t end = sink_.position();
    sink_.seek(placeholder);
    payload.write_u32(std::uint32_t(end - placeholder - 4));
    sink_.seek(end);
    return true;
}

void block_writer::finish(const key& k) {
    // The whole sink, from its offset 0, is taken as the block; checksum (offset 6) and size
    // (offset 8) are patched in this copy.
    std::uint64_t size = sink_.length();
    std::vector<std::uint8_t> block(size);
    sink_.seek(0);
    sink_.read(block.data(), block.size());
    // The checksum is taken before scrambling, matching the reader, which descrambles first; both
    // start at offset 12, so the header with its magic stays unscrambled for the scan.
    put_u16(block.data() + 6, checksum(block.data(), block.size()));
    put_u32(block.data() + 8, std::uint32_t(size));
    scramble(block.data(), block.size(), k);
    sink_.seek(0);
    sink_.write(block.data(), block.size());
}

}  // namespace settings
