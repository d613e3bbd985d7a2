// Reading a profile into the panels' values (profile.h), key for key as the
// builder's panels read it into their controls.
#include "assembly/profile.h"

#include <cstdlib>

#include "assembly/rich_text.h"
#include "foundation/any/ascii.h"

namespace assembly {

// The matching row's index is cast to sea_target in read_general, so these rows follow that type's
// values by position.
const char* const sea_target_rows[4] = {
    "Prompt for SEA name and location",
    "Place created SEA on my Desktop",
    "Place created SEA in same folder as archive",
    "Convert archive file into self-extracting archive",
};

const char* const initial_notice_message =
    "Enter any information you want to relay, including instructions, credits, notices, contact and/or "
    "copyright information.";

// Row 0 of each list is the notice's default button text.
const char* const notice_proceed_rows[3] = {"OK", "Agree", "Proceed"};
const char* const notice_cancel_rows[2] = {"Cancel", "Disagree"};
// Row 1 selects required and after in write_email_chunk; row 0 selects the other choice.
const char* const email_request_rows[2] = {"requested", "required"};
const char* const email_timing_rows[2] = {"before", "after"};
// The row found becomes post.operation, so these rows follow the operation values by position.
const char* const post_operation_rows[3] = {"expanded file", "command", "commands"};

namespace {

// A list's row whose text equals the value ignoring case, as a combo box
// finds it; -1 for none.
template <std::size_t count>
int find_row(const char* const (&rows)[count], const std::string& value) {
    for (std::size_t row = 0; row < count; ++row)
        if (EqualsAsciiNoCase(value, rows[row]))
            return int(row);
    return -1;
}

// An editable list takes the row's own text when one matches, else the value.
template <std::size_t count>
void read_list_text(CProfileText& profile, const char* const (&rows)[count], std::string& text) {
    const std::string value = profile.ReadTextValue();
    const int row = find_row(rows, value);
    // Example: agree becomes Agree, while Continue is kept as written.
    text = row < 0 ? value : rows[row];
}

// A drop-down list keeps its row when no row matches.
template <std::size_t count>
void read_list_row(CProfileText& profile, const char* const (&rows)[count], int& row) {
    // A value that matches no row leaves the row as it was, so a profile never sets a row to -1.
    const int found = find_row(rows, profile.ReadTextValue());
    if (found >= 0)
        row = found;
}

// CHECKED or UNCHECKED as the next key; any other key is lost, the value kept.
void read_check(CProfileText& profile, bool& value) {
    // The key is consumed either way, and only these two keys change the value.
    const int key = profile.NextKey();
    if (key == IDS_CHECKED || key == IDS_UNCHECKED)
        value = key == IDS_CHECKED;
}

// A size field's number: optional sign and digits, as the field reads it.
long field_number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// A one-line field keeps at most 255 characters, as every field the panels read.
std::string field_text(const std::string& text) { return text.substr(0, settings::text_capacity - 1); }

std::uint32_t tag_value(const std::string& tag) {
    std::uint32_t value = 0;
    // Characters are packed first-to-high: ABCD gives 0x41424344, the form read_profile compares
    // with the tag constants.
    for (char c : tag)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

bool next(CProfileText& profile, int& key) {
    key = profile.NextKey();
    // Zero ends the text and IDS_PANEL_END ends the panel; either one ends a panel reader's loop.
    return key != 0 && key != IDS_PANEL_END;
}

void read_general(CProfileText& profile, general_values& v) {
    for (int key; next(profile, key);) {
        switch (key) {
        // Kept apart from archive, which build_request takes as the caller's.
        case IDS_ARCHIVE_NAME: v.profile_archive = profile.ReadTextValue(); break;
        case IDS_SEA_TARGET: {
            // The current target is the starting row, so an unknown text keeps it.
            int row = int(v.target);
            read_list_row(profile, sea_target_rows, row);
            v.target = sea_target(row);
            break;
        }
        case IDS_REPLACE_EXISTING_SEA: read_check(profile, v.replace); break;
        case IDS_DIALOG_TITLE: v.dialog_title = profile.ReadTextValue(); break;
        case IDS_EXPANSION_PATH: v.expansion_path = profile.ReadTextValue(); break;
        case IDS_ALLOW_RECIPIENT_TO_SET_PATH: read_check(profile, v.allow_recipient_path); break;
        case IDS_CREATE_PATH_IF_REQUIRED: read_check(profile, v.create_path); break;
        }
    }
}

void read_icon(CProfileText& profile, icon_values& v) {
    for (int key; next(profile, key);)
        if (key == IDS_ICON_FILE)
            v.icon_file = profile.ReadTextValue();
}

void read_notification(CProfileText& profile, notification_values& v) {
    settings::notification_settings& notice = v.notice;
    for (int key; next(profile, key);) {
        switch (key) {
        case IDS_INCLUDE_NOTIFICATION: read_check(profile, v.include); break;
        case IDS_NOTIFICATION_MESSAGE_START:
            // A block that is not read leaves the message as it was; set_notice_message decides
            // whether the text is rich text.
            if (auto text = profile.ReadBlock(IDS_NOTIFICATION_MESSAGE_END))
                set_notice_message(notice, *text);
            break;
        case IDS_NOTIFICATION_TITLE: notice.title = profile.ReadTextValue(); break;
        case IDS_NOTIFICATION_CONFIRM_TEXT: notice.confirm_text = profile.ReadTextValue(); break;
        case IDS_NOTIFICATION_PROCEED_TEXT: read_list_text(profile, notice_proceed_rows, notice.proceed_text); break;
        case IDS_NOTIFICATION_CANCEL_TEXT: read_list_text(profile, notice_cancel_rows, notice.cancel_text); break;
        // strtol reads an optional sign and gives 0 for text that is no number; the range checks
        // come later in write_notification_chunk.
        case IDS_NOTIFICATION_WIDTH: v.width = field_number(profile.ReadTextValue()); break;
        case IDS_NOTIFICATION_HEIGHT: v.height = field_number(profile.ReadTextValue()); break;
        }
    }
}

void read_email(CProfileText& profile, email_values& v) {
    bool recipients_read = false;
    for (int key; next(profile, key);) {
        switch (key) {
        case IDS_INCLUDE_EMAIL: read_check(profile, v.include); break;
        case IDS_EMAIL_REQUEST_REQUIRED: read_list_row(profile, email_request_rows, v.request_row); break;
        case IDS_EMAIL_BEFORE_AFTER: read_list_row(profile, email_timing_rows, v.timing_row); break;
        case IDS_EMAIL_TO: {
            auto parts = profile.ReadRecipient();
            if (!parts)
                break;
            // The first recipient line clears the list held before, and later lines append; with
            // no recipient line the earlier list stays.
            if (!recipients_read)
                v.recipients.clear();  // the profile's list replaces the one before
            recipients_read = true;
            const std::string& type = (*parts)[0];
            // The type must be a single digit from 0 to 2: 1 gives 1, while 7, 12 or an empty type
            // give 0; the second and third parts follow in order.
            const int digit = type.size() == 1 ? type[0] - '0' : 0;
            v.recipients.push_back({std::uint16_t(digit >= 0 && digit <= 2 ? digit : 0), (*parts)[1], (*parts)[2]});
            break;
        }
        case IDS_EMAIL_SUBJECT: v.subject = profile.ReadTextValue(); break;
        case IDS_EMAIL_MSG_START:
            if (auto text = profile.ReadBlock(IDS_EMAIL_MSG_END))
                v.message = *text;
            break;
        case IDS_EMAIL_CC_RECIPIENT: read_check(profile, v.offer_copy); break;
        }
    }
}

void read_post(CProfileText& profile, post_values& v) {
    for (int key; next(profile, key);) {
        switch (key) {
        case IDS_INCLUDE_POST: read_check(profile, v.include); break;
        case IDS_POST_OPERATION: read_list_row(profile, post_operation_rows, v.operation); break;
        case IDS_POST_TEXT_START:
            // Where the block goes depends on the operation already read: only when the operation
            // key came first and chose commands do the lines receive it; otherwise it lands in
            // text.
            if (auto text = profile.ReadBlock(IDS_POST_TEXT_END))
                (v.operation == settings::run_commands ? v.lines : v.text) = *text;
            break;
        }
    }
    // Only text is cut to 255 characters; lines keep their length.
    v.text = field_text(v.text);
}

}  // namespace

const std::vector<CProfileKey>& profile_keys() {
    // Built once. KEY pairs each id with its id_TEXT string, and the list is handed to
    // CProfileText in read_profile.
    static const std::vector<CProfileKey> keys = {
#define KEY(id) {id, id##_TEXT}
        KEY(IDS_PROFILE_HEADER), KEY(IDS_PANEL_ID), KEY(IDS_PANEL_END), KEY(IDS_CHECKED), KEY(IDS_UNCHECKED),
        KEY(IDS_ARCHIVE_NAME), KEY(IDS_SEA_TARGET), KEY(IDS_REPLACE_EXISTING_SEA), KEY(IDS_DIALOG_TITLE),
        KEY(IDS_EXPANSION_PATH), KEY(IDS_ALLOW_RECIPIENT_TO_SET_PATH), KEY(IDS_CREATE_PATH_IF_REQUIRED),
        KEY(IDS_ICON_FILE), KEY(IDS_INCLUDE_NOTIFICATION), KEY(IDS_NOTIFICATION_MESSAGE_START),
        KEY(IDS_NOTIFICATION_MESSAGE_END), KEY(IDS_NOTIFICATION_TITLE), KEY(IDS_NOTIFICATION_CONFIRM_TEXT),
        KEY(IDS_NOTIFICATION_PROCEED_TEXT), KEY(IDS_NOTIFICATION_CANCEL_TEXT), KEY(IDS_NOTIFICATION_WIDTH),
        KEY(IDS_NOTIFICATION_HEIGHT), KEY(IDS_INCLUDE_EMAIL), KEY(IDS_EMAIL_REQUEST_REQUIRED),
        KEY(IDS_EMAIL_BEFORE_AFTER), KEY(IDS_EMAIL_TO), KEY(IDS_EMAIL_SUBJECT), KEY(IDS_EMAIL_MSG_START),
        KEY(IDS_EMAIL_MSG_END), KEY(IDS_EMAIL_CC_RECIPIENT), KEY(IDS_INCLUDE_POST), KEY(IDS_POST_OPERATION),
        KEY(IDS_POST_TEXT_START), KEY(IDS_POST_TEXT_END),
#undef KEY
    };
    return keys;
}

std::string profile_key(int id) {
    // A linear search; an id not in the list gives an empty string.
    for (const CProfileKey& key : profile_keys())
        if (key.id == id)
            return key.text;
    return {};
}

// rfind from position 0 tests for the header as a prefix without searching the rest of data.
bool is_profile(const std::string& data) { return data.rfind(IDS_PROFILE_HEADER_TEXT, 0) == 0; }

notification_values::notification_values() {
    // These defaults stay when a profile lacks the matching keys.
    notice.title = "Please read the following before extracting!";
    notice.confirm_text = "Click OK to proceed with extraction.";
    notice.proceed_text = notice_proceed_rows[0];
    notice.cancel_text = notice_cancel_rows[0];
    set_notice_message(notice, initial_notice_message);
}

void set_notice_message(settings::notification_settings& notice, const std::string& message) {
    // Rich text keeps the whole message as rich_text and takes the plain text, the font name cut
    // to 254 characters and the size from its reading. Plain text gets a terminating zero and
    // clears the rich fields.
    if (is_rich_text(message)) {
        const rich_text_reading reading = read_rich_text(message);
        notice.rich_text.assign(message.begin(), message.end());
        notice.plain_text.assign(reading.plain.begin(), reading.plain.end());
        notice.font_name = reading.font_name.substr(0, settings::text_capacity - 1);
        notice.font_size = reading.font_size;
        return;
    }
    notice.rich_text.clear();
    notice.plain_text.assign(message.begin(), message.end());
    notice.plain_text.push_back(0);
    notice.font_name.clear();
    notice.font_size = 0;
}

profile_values read_profile(const std::string& data) {
    // values start from their defaults, so keys a profile lacks keep them.
    profile_values values;
    CProfileText profile(data, profile_keys());
    for (int key; (key = profile.NextKey()) != 0;) {
        // Keys outside a panel are skipped until the next panel id.
        if (key != IDS_PANEL_ID)
            continue;
        const std::string tag = profile.ReadTag();
        // A tag that is not four characters long ends the reading and keeps the panels read so
        // far; a four-character tag of no known panel is passed over.
        if (tag.size() != 4)
            break;
        switch (tag_value(tag)) {
        case settings::tag_prop: read_general(profile, values.general); break;
        case settings::tag_icon: read_icon(profile, values.icon); break;
        case settings::tag_ndlg: read_notification(profile, values.notification); break;
        case settings::tag_emal: read_email(profile, values.email); break;
        case settings::tag_post: read_post(profile, values.post); break;
        }
    }
    return values;
}

}  // namespace assembly
