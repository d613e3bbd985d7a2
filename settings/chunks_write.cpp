// The builder's half of the chunks: writing each panel's settings. Apart
// from the parsers (chunks.cpp) so that a stub does not carry it.
#include "settings/chunks.h"

namespace settings {

bool write_general(payload_writer& out, const general_settings& in) {
    // A text over 255 bytes stops the payload midway; write_chunk then reports failure and the
    // block is to be abandoned.
    if (!out.write_text(in.dialog_title) || !out.write_text(in.expansion_path))
        return false;
    out.write_flag(in.allow_recipient_path);
    out.write_flag(in.create_path);
    return true;
}

bool write_notification(payload_writer& out, bool enabled, const notification_settings& in) {
    // The enabled flag leads every payload except general's; a disabled panel is that single byte,
    // which in_force reads as off because it needs at least 2 bytes.
    out.write_flag(enabled);
    if (!enabled)
        return true;
    out.write_u32(in.width);
    out.write_u32(in.height);
    for (const std::string* text : {&in.title, &in.confirm_text, &in.proceed_text, &in.cancel_text, &in.font_name})
        if (!out.write_text(*text))
            return false;
    out.write_u16(in.font_size);
    out.write_blob(in.plain_text);
    out.write_blob(in.rich_text);
    return true;
}

bool write_email(payload_writer& out, bool enabled, const email_settings& in) {
    out.write_flag(enabled);
    if (!enabled)
        return true;
    // The count goes out as a u16, so more than 65535 recipients cannot be framed.
    if (in.recipients.size() > 0xFFFF)
        return false;
    out.write_u16(in.request_mode);
    out.write_u16(in.send_timing);
    out.write_flag(in.offer_copy);
    out.write_u16(std::uint16_t(in.recipients.size()));
    for (const email_recipient& recipient : in.recipients) {
        out.write_u16(recipient.kind);
        if (!out.write_text(recipient.name) || !out.write_text(recipient.address))
            return false;
    }
    if (!out.write_text(in.subject))
        return false;
    out.write_blob(in.message);
    return true;
}

bool write_post(payload_writer& out, bool enabled, const post_settings& in) {
    out.write_flag(enabled);
    if (!enabled)
        return true;
    out.write_u16(in.operation);
    // Operation 2 carries a blob; any other value, unknown ones included, gets a text, though
    // parse_post reads nothing for values past 2.
    if (in.operation == run_commands) {
        out.write_blob(in.command_lines);
        return true;
    }
    return out.write_text(in.command_text);
}

}  // namespace settings
