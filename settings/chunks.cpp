/*
 * Decodes the payloads of a loaded block into the panel records. Each parse checks in_force, opens
 * a chunk_cursor at the payload (past the enabled byte where the writer puts one) and reads fields
 * in the writer's order. Every cursor read goes through take, so a truncated payload gives zeros
 * and empty values rather than reads past the block.
 */
#include "settings/chunks.h"

#include <algorithm>
#include <new>

namespace settings {

bool chunk_cursor::take(std::size_t count) {
    // Testing position_ <= size_ first keeps size_ - position_ from wrapping when the cursor was
    // opened past the end.
    if (position_ <= size_ && count <= size_ - position_)
        return true;
    position_ = size_;
    return false;
}

std::uint8_t chunk_cursor::read_byte() {
    if (!take(1))
        return 0;
    return data_[position_++];
}

std::uint16_t chunk_cursor::read_u16() {
    if (!take(2))
        return 0;
    std::uint16_t value = get_u16(data_ + position_);
    position_ += 2;
    return value;
}

std::uint32_t chunk_cursor::read_u32() {
    if (!take(4))
        return 0;
    std::uint32_t value = get_u32(data_ + position_);
    position_ += 4;
    return value;
}

std::string chunk_cursor::read_text(std::size_t capacity) {
    if (!take(1))
        return {};
    std::size_t stored = data_[position_];
    // Example: stored 40 with capacity 32 moves the cursor 41 bytes but keeps at most 31, cut
    // earlier at a NUL.
    if (!take(1 + stored))
        return {};
    const char* text = reinterpret_cast<const char*>(data_ + position_ + 1);
    position_ += 1 + stored;
    std::size_t kept = std::min(stored, capacity - 1);
    return std::string(text, std::find(text, text + kept, '\0'));
}

blob chunk_cursor::read_blob() {
    std::uint32_t length = read_u32();
    // The length is checked against the bytes left before allocating, so a corrupt length cannot
    // ask for more than the block holds.
    if (length == 0 || !take(length))
        return {};
    const std::uint8_t* start = data_ + position_;
    position_ += length;
    try {
        return blob(start, start + length);
    } catch (const std::bad_alloc&) {
        return {};  // treated as absent
    }
}

bool parse_general(const settings_block& block, const chunk_entry& chunk, general_settings& out) {
    if (!in_force(chunk))
        return false;
    chunk_cursor in(block, chunk.offset);
    out.dialog_title = in.read_text(text_capacity);
    out.expansion_path = in.read_text(text_capacity);
    out.allow_recipient_path = in.read_flag();
    out.create_path = in.read_flag();
    return true;
}

bool parse_notification(const settings_block& block, const chunk_entry& chunk, notification_settings& out) {
    if (!in_force(chunk))
        return false;
    // Offset + 1 passes the enabled byte that write_notification puts first; parse_general starts
    // at the offset because write_general writes no such byte.
    chunk_cursor in(block, chunk.offset + 1);
    out.width = in.read_u32();
    out.height = in.read_u32();
    out.title = in.read_text(text_capacity);
    out.confirm_text = in.read_text(text_capacity);
    out.proceed_text = in.read_text(short_text_capacity);
    out.cancel_text = in.read_text(short_text_capacity);
    out.font_name = in.read_text(short_text_capacity);
    out.font_size = in.read_u16();
    out.plain_text = in.read_blob();
    out.rich_text = in.read_blob();
    return true;
}

bool parse_email_head(const settings_block& block, const chunk_entry& chunk, email_settings& out) {
    if (!in_force(chunk))
        return false;
    chunk_cursor in(block, chunk.offset + 1);
    out.request_mode = in.read_u16();
    out.send_timing = in.read_u16();
    out.offer_copy = in.read_flag();
    return true;
}

bool parse_email_body(const settings_block& block, const chunk_entry& chunk, email_settings& out) {
    if (!in_force(chunk))
        return false;
    // Six bytes: the enabled byte, request mode and send timing (two each) and the copy flag, all
    // read by parse_email_head.
    chunk_cursor in(block, chunk.offset + 6);
    std::uint16_t count = in.read_u16();
    out.recipients.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        email_recipient recipient;
        recipient.kind = in.read_u16();
        recipient.name = in.read_text(name_capacity);
        recipient.address = in.read_text(address_capacity);
        // Every listed recipient is read even past the eighth, so the subject and message after
        // the list stay in place.
        if (out.recipients.size() < max_recipients)
            out.recipients.push_back(std::move(recipient));
    }
    out.subject = in.read_text(text_capacity);
    out.message = in.read_blob();
    return true;
}

bool parse_post(const settings_block& block, const chunk_entry& chunk, post_settings& out) {
    if (!in_force(chunk))
        return false;
    chunk_cursor in(block, chunk.offset + 1);
    out.operation = in.read_u16();
    // The operation is stored before it is checked, so false for an unknown value still leaves it
    // in out.
    switch (out.operation) {
    case open_expanded_file:
    case run_command: out.command_text = in.read_text(text_capacity); return true;
    case run_commands: out.command_lines = in.read_blob(); return true;
    default: return false;
    }
}

}  // namespace settings
