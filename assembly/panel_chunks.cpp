// The panels' chunks and Create's checks (panel_chunks.h).
#include "assembly/panel_chunks.h"

#include "assembly/icon.h"
#include "assembly/names.h"
#include "foundation/any/string.h"
#include "foundation/yo/system_file.h"
#include "settings/locations.h"

namespace assembly {

const char* const archive_not_found = "Specified archive file not found.";

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_slash(char c) { return c == '\\' || c == '/'; }

// The recipients' names and addresses and the subject go into SMTP commands
// and header lines as they are: a line break (or NUL) in one would end it
// early and let the rest pass for a command of its own.
bool has_line_break(const std::string& text) {
    // The length 3 puts the NUL into the set; a plain literal would end at the NUL and leave only
    // CR and LF.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Fields are checked in order, each recipient's name before its address and the subject last, so
// the creator is told of the first offending field only; null when every field is one line.
const char* line_break_field(const settings::email_settings& email) {
    for (const settings::email_recipient& recipient : email.recipients) {
        if (has_line_break(recipient.name))
            return "An E-Mail Recipient's name must be a single line.";
        if (has_line_break(recipient.address))
            return "An E-Mail Recipient's address must be a single line.";
    }
    return has_line_break(email.subject) ? "The E-Mail Subject must be a single line." : nullptr;
}

chunk_result refuse(std::string text) { return refusal{refusal::panel, std::move(text)}; }

// Chunk writers report a text over 255 bytes as false; the values' texts
// were cut or checked before, so this is a fault of the caller's.
chunk_result written(bool done) {
    if (done)
        return std::nullopt;
    return refuse("A setting is longer than 255 characters, more than the SEA can store. Shorten it.");
}

// The whole of a small file; nothing when it cannot be read whole.
std::optional<std::vector<std::uint8_t>> read_small_file(const std::string& path, std::uint64_t limit) {
    namespace sf = yo::system_file;
    const std::wstring name = any::string::from_utf8(path).wide();
    sf::handle file = sf::open(name.c_str(), sf::mode::read);
    if (file == sf::invalid_handle)
        return std::nullopt;
    // The result stays empty when the size cannot be had or passes limit, and is reset on a short
    // read; a zero-length file skips the read and comes back as an empty vector.
    std::optional<std::vector<std::uint8_t>> bytes;
    std::uint64_t size = 0;
    if (sf::size(file, size) && size <= limit) {
        bytes.emplace(std::size_t(size));
        std::uint32_t got = 0;
        if (size && (!sf::read(file, bytes->data(), std::uint32_t(size), got) || got != size))
            bytes.reset();
    }
    // Once opened, the handle is closed on every path.
    sf::close(file);
    return bytes;
}

}  // namespace

bool is_valid_expansion_path(const std::string& path) {
    // Example: C:\Out passes the drive rule, C: is too short and C:x lacks the separator. A
    // matched token needs its rest empty or starting with a slash, so a token followed by a letter
    // fails.
    if (path.size() < 3)
        return false;
    // A token, then the end of the text or a separator.
    if (const settings::location_match match = settings::match_location(path); match.where != settings::location::none)
        return match.rest.empty() || is_slash(match.rest.front());
    return is_ascii_letter(path[0]) && path[1] == ':' && is_slash(path[2]);
}

std::string notice_size_message(long value, long minimum, long refuse_below, const char* dimension) {
    // The cut-off is refuse_below, but the text names minimum: with minimum 400 and refuse_below
    // 0, width 300 passes, -5 gives Minimum width allowed is 400, and 40000 gives Maximum width
    // allowed is 32767.
    if (value < refuse_below)
        return std::string("Minimum ") + dimension + " allowed is " + std::to_string(minimum);
    if (value > notice_maximum_size)
        return std::string("Maximum ") + dimension + " allowed is " + std::to_string(notice_maximum_size);
    return {};
}

chunk_result write_general_chunk(settings::payload_writer& out, const general_values& values) {
    // The checks run in this order, and the first failure is returned before anything is written;
    // an empty path gets its own text ahead of the format check.
    if (!exists(values.archive))
        return refuse(archive_not_found);
    if (values.expansion_path.empty())
        return refuse("The expansion path must be specified.");
    if (!is_valid_expansion_path(values.expansion_path))
        return refuse("The expansion path is not valid.");
    settings::general_settings general;
    general.dialog_title = values.dialog_title;
    general.expansion_path = values.expansion_path;
    general.allow_recipient_path = values.allow_recipient_path;
    general.create_path = values.create_path;
    return written(settings::write_general(out, general));
}

chunk_result write_notification_chunk(settings::payload_writer& out, const notification_values& values) {
    if (!values.include) {
        // Without the notice only a false flag goes out, and its sizes are not checked.
        out.write_flag(false);
        return std::nullopt;
    }
    // A profile's sizes reach the fields unchecked: a negative size or one
    // past the maximum is never written.
    if (std::string text = notice_size_message(values.width, notice_minimum_width, 0, "width"); !text.empty())
        return refusal{refusal::notice_width, text};
    if (std::string text = notice_size_message(values.height, notice_minimum_height, 0, "height"); !text.empty())
        return refusal{refusal::notice_height, text};
    settings::notification_settings notice = values.notice;
    // The checks above keep both sizes within 0 to 32767, so the unsigned casts keep their values.
    notice.width = std::uint32_t(values.width);
    notice.height = std::uint32_t(values.height);
    return written(settings::write_notification(out, true, notice));
}

chunk_result write_email_chunk(settings::payload_writer& out, const email_values& values,
                               const recipients_accepted& accepted) {
    // A left-out e-mail still writes its record, with the flag false and empty settings.
    if (!values.include)
        return written(settings::write_email(out, false, {}));
    settings::email_settings email;
    // Row 1 alone selects required and after; any other row, -1 included, selects requested and
    // before.
    email.request_mode = values.request_row == 1 ? settings::email_required : settings::email_requested;
    email.send_timing = values.timing_row == 1 ? settings::send_after : settings::send_before;
    email.offer_copy = values.offer_copy;
    for (const settings::email_recipient& recipient : values.recipients) {
        // A recipient with no address is dropped without a word, name and all. Only kept
        // recipients meet the limits, and their messages show at most 64 characters of the
        // address.
        if (recipient.address.empty())
            continue;
        if (recipient.name.size() > recipient_name_limit)
            return refuse("The name of the recipient " + recipient.address.substr(0, 64) + " is longer than " +
                          std::to_string(recipient_name_limit) + " characters. Shorten it in the Recipients list.");
        if (recipient.address.size() > recipient_address_limit)
            return refuse("The e-mail address " + recipient.address.substr(0, 64) + "... is longer than " +
                          std::to_string(recipient_address_limit) +
                          " characters, more than the SEA can use. Shorten it in the Recipients list.");
        email.recipients.push_back(recipient);
    }
    // The list is also empty when every row's address is blank.
    if (email.recipients.empty())
        return refuse("E-Mail Recipients required.");
    email.subject = values.subject;
    if (const char* text = line_break_field(email))
        return refuse(text);
    // accepted runs after the line-break check but before the subject and message checks, so
    // recipients are recorded even when Create then stops for a missing subject or message.
    if (accepted)
        accepted(email.recipients);
    if (email.subject.empty())
        return refuse("E-Mail Subject required.");
    if (values.message.empty())
        return refuse("E-Mail Message required.");
    email.message.assign(values.message.begin(), values.message.end());
    email.message.push_back(0);  // the field's text with its terminating zero
    return written(settings::write_email(out, true, email));
}

chunk_result write_post_chunk(settings::payload_writer& out, const post_values& values) {
    if (!values.include || values.operation < 0) {
        out.write_flag(values.include);  // and, with no row selected, nothing more
        return std::nullopt;
    }
    settings::post_settings post;
    post.operation = std::uint16_t(values.operation);
    // Only run_commands takes the multi-line block, zero-terminated; the other operations take the
    // one-line text, and the refusal for an empty text depends on the operation.
    if (values.operation == settings::run_commands) {
        if (values.lines.empty())
            return refuse("Specify command lines.");
        post.command_lines.assign(values.lines.begin(), values.lines.end());
        post.command_lines.push_back(0);  // the field's text with its terminating zero
    } else {
        post.command_text = values.text;
        if (post.command_text.empty())
            return refuse(values.operation == settings::open_expanded_file ? "Specify a file to execute."
                                                                           : "Specify a command.");
    }
    return written(settings::write_post(out, true, post));
}

chunk_result load_icon_file(const std::string& path, std::vector<std::uint8_t>& icon) {
    // Cleared first so that a missing file leaves no icon; an empty path, or one naming a folder
    // or nothing, gives no icon and no refusal.
    icon.clear();
    if (path.empty() || !is_file(path))
        return std::nullopt;
    // An icon file with a 32x32 32-bit image is small; a directory of many
    // images stays well below this.
    constexpr std::uint64_t limit = 16u << 20;
    const auto bytes = read_small_file(path, limit);
    // An unreadable file, one over 16 MiB, and one with no entry of icon_image_size all reach the
    // refusal below. The directory is read from at most its largest possible size, while the whole
    // file's size bounds the image's offset and length.
    const std::uint32_t offset =
        bytes ? icon_entry_offset(bytes->data(), std::min(bytes->size(), icon_directory_max_bytes), bytes->size(),
                                  icon_image_size)
              : 0;
    if (!offset)
        return refuse("The icon file " + path +
                      " holds no 32x32 image of 32 bits per pixel, the only kind a SEA's icon can be made from "
                      "without drawing it. Choose the icon again on the SEA Icon panel and save the profile.");
    // The whole file is kept, its directory included, not only the image.
    icon = *bytes;
    return std::nullopt;
}

std::optional<panel_refusal> build_request(const profile_values& values,
                                           const std::function<std::string(const std::string&)>& icon_path,
                                           request& out, const recipients_accepted& accepted) {
    settings::memory_sink sink;
    settings::block_writer writer(sink);
    std::optional<panel_refusal> refused;
    // Once a chunk is refused, the remaining calls return at once, so later panels are neither
    // checked nor written and the first refusal is the one reported.
    const auto chunk = [&](std::uint32_t tag, const std::function<chunk_result(settings::payload_writer&)>& write) {
        if (refused)
            return;
        writer.write_chunk(tag, [&](settings::payload_writer& payload) {
            if (chunk_result result = write(payload))
                refused = panel_refusal{tag, *result};
            // The payload's result is false when this chunk was refused.
            return !refused;
        });
    };
    chunk(settings::tag_prop, [&](settings::payload_writer& payload) { return write_general_chunk(payload, values.general); });
    // The icon chunk is empty: the icon travels in the stub itself.
    chunk(settings::tag_icon, [&](settings::payload_writer&) {
        // An empty icon name means no icon and leaves out.icon as it was; otherwise icon_path
        // turns the profile's name into a path before loading.
        return values.icon.icon_file.empty() ? std::nullopt : load_icon_file(icon_path(values.icon.icon_file), out.icon);
    });
    chunk(settings::tag_ndlg,
          [&](settings::payload_writer& payload) { return write_notification_chunk(payload, values.notification); });
    chunk(settings::tag_emal, [&](settings::payload_writer& payload) { return write_email_chunk(payload, values.email, accepted); });
    chunk(settings::tag_post, [&](settings::payload_writer& payload) { return write_post_chunk(payload, values.post); });
    // A refusal returns before finish, so out's block, archive, target and replace are not set.
    if (refused)
        return refused;
    // finish runs before the sink's bytes are taken.
    writer.finish();
    out.block = sink.bytes();
    out.archive = values.general.archive;
    out.target = values.general.target;
    out.replace = values.general.replace;
    return std::nullopt;
}

}  // namespace assembly
