// The payloads of the settings block's chunks: the records the stub fills,
// the cursor that reads them and the writers the builder's panels use.
//
// Texts are kept as byte strings; a reader keeps at most capacity - 1 bytes
// of a stored text (capacities count the C terminator of the original
// records) and stops at a NUL, but always moves past every stored byte so the
// fields after a long text stay in place. A blob is a byte vector; empty
// means "no blob".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/block.h"

namespace settings {

constexpr std::size_t text_capacity = 256;
constexpr std::size_t short_text_capacity = 32;  // button labels, font name
constexpr std::size_t name_capacity = 64;        // recipient display name
constexpr std::size_t address_capacity = 128;    // recipient address
constexpr std::size_t max_recipients = 8;

using blob = std::vector<std::uint8_t>;

// prop: the General panel.
struct general_settings {
    std::string dialog_title;
    std::string expansion_path;
    bool allow_recipient_path = false;
    bool create_path = false;
};

// ndlg: the Notification Dialog panel.
struct notification_settings {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string title;
    std::string confirm_text;
    std::string proceed_text;
    std::string cancel_text;
    std::string font_name;
    std::uint16_t font_size = 0;
    blob plain_text;
    blob rich_text;
};

enum recipient_kind : std::uint16_t { to = 0, cc = 1, bcc = 2 };

struct email_recipient {
    std::uint16_t kind = to;
    std::string name;
    std::string address;
};

enum request_mode : std::uint16_t { email_requested = 1, email_required = 2 };
enum send_timing : std::uint16_t { send_before = 3, send_after = 4 };

// emal: the E-Mail Notification panel.
struct email_settings {
    std::uint16_t request_mode = 0;
    std::uint16_t send_timing = 0;
    bool offer_copy = false;
    std::vector<email_recipient> recipients;  // a reader keeps the first 8
    std::string subject;
    blob message;
};

enum post_operation : std::uint16_t { open_expanded_file = 0, run_command = 1, run_commands = 2 };

// post: the Post-Extraction Processing panel.
struct post_settings {
    std::uint16_t operation = 0;
    std::string command_text;  // operations 0 and 1
    blob command_lines;        // operation 2
};

// A read position inside the descrambled block. Reads never pass the block's
// end: a field that would is missing (0, empty, no blob) and leaves the
// cursor at the end, so everything after it is missing too.
class chunk_cursor {
public:
    chunk_cursor(const settings_block& block, std::uint32_t offset)
        : data_(block.bytes.data()), size_(block.bytes.size()), position_(offset) {}

    std::uint8_t read_byte();
    bool read_flag() { return read_byte() != 0; }
    std::uint16_t read_u16();
    std::uint32_t read_u32();
    std::string read_text(std::size_t capacity);
    blob read_blob();

    std::size_t position() const { return position_; }

private:
    bool take(std::size_t count);  // true when count bytes remain; else runs to the end

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_;
};

// A chunk is in force when it was seen and holds at least 2 bytes: the
// single byte 0 is how a panel says "off". The enabled byte itself is
// skipped, never tested.
inline bool in_force(const chunk_entry& chunk) { return chunk.present() && chunk.length >= 2; }

// Each parse returns false, leaving the record untouched, when the chunk is
// not in force.
bool parse_general(const settings_block& block, const chunk_entry& chunk, general_settings& out);
bool parse_notification(const settings_block& block, const chunk_entry& chunk, notification_settings& out);
// The e-mail chunk is read in two steps: its head (mode, timing, copy offer)
// at the e-mail step of the run, the rest only when a message is sent.
bool parse_email_head(const settings_block& block, const chunk_entry& chunk, email_settings& out);
bool parse_email_body(const settings_block& block, const chunk_entry& chunk, email_settings& out);
// Also false for an unknown operation: there is nothing to do.
bool parse_post(const settings_block& block, const chunk_entry& chunk, post_settings& out);

// Payload writers, in the field order the readers expect. A disabled panel
// writes the single byte 0. False when a text is over 255 bytes.
bool write_general(payload_writer& out, const general_settings& in);
bool write_notification(payload_writer& out, bool enabled, const notification_settings& in);
bool write_email(payload_writer& out, bool enabled, const email_settings& in);
bool write_post(payload_writer& out, bool enabled, const post_settings& in);

}  // namespace settings
