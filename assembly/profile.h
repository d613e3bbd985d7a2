// A profile read without the builder's windows: the keys (profile_keys.h)
// as a table, and each panel's values as the builder's panel would hold them
// after loading the profile into its controls. The values then become the
// panels' chunks (panel_chunks.h); the builder's quiet build and
// `seatool make` both go this way, so one profile gives one settings block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assembly/profile_keys.h"
#include "assembly/profile_text.h"
#include "assembly/sea.h"
#include "settings/chunks.h"
#include "settings/location_tokens.h"

namespace assembly {

// Every key of the builder's string table, in number order.
const std::vector<CProfileKey>& profile_keys();
// The key's text; empty for a number that names none.
std::string profile_key(int id);

// True when the data begin with the header line, as every profile does.
bool is_profile(const std::string& data);

// The panels' starting states, which a profile's keys change. Texts are in
// the system's ANSI page as a profile keeps them; the archive is a path of
// the caller's (UTF-8), which the caller sets.

// prop
struct general_values {
    std::string archive;
    std::string profile_archive;  // ARCHIVE_NAME= as the profile has it (ANSI)
    sea_target target = sea_target::prompt_for_name;
    bool replace = true;
    std::string dialog_title = "Select a folder to recieve the archive expansion...";
    std::string expansion_path = SETTINGS_DESKTOP_TOKEN;
    bool allow_recipient_path = true;
    bool create_path = false;
};
// The rows of the panels' lists, in row order: the SEA target list's are
// in target order, the operation list's in operation order.
extern const char* const sea_target_rows[4];
extern const char* const notice_proceed_rows[3];
extern const char* const notice_cancel_rows[2];
extern const char* const email_request_rows[2];
extern const char* const email_timing_rows[2];
extern const char* const post_operation_rows[3];

// icon: the icon file the profile names (ANSI, as written); empty for none.
struct icon_values {
    std::string icon_file;
};

// ndlg. The numbers are what the size fields read as; the record holds the
// rest of the chunk (its width and height are set from them when written).
struct notification_values {
    bool include = false;
    long width = 500;
    long height = 300;
    settings::notification_settings notice;
    notification_values();
};
// The message area's first text, shown until the creator writes another.
extern const char* const initial_notice_message;
// The notice of a profile's message block: Rich Text Format as it is, its
// plain text from rich_text.h and the font it starts in; any other text as
// plain text only, with its terminating zero, as the plain field gives it.
void set_notice_message(settings::notification_settings& notice, const std::string& message);

// emal. Rows of the two lists: 0 requested / before, 1 required / after.
struct email_values {
    bool include = false;
    int request_row = 0;
    int timing_row = 0;
    std::vector<settings::email_recipient> recipients;  // those without an address are passed over
    std::string subject;
    std::string message;  // the field's whole text
    bool offer_copy = false;
};

// post. The operation is its row (settings::post_operation); a profile's
// block fills the field of the operation read before it.
struct post_values {
    bool include = false;
    int operation = settings::open_expanded_file;
    std::string text;   // the one-line field (operations 0 and 1)
    std::string lines;  // the multi-line field (operation 2)
};

struct profile_values {
    general_values general;
    icon_values icon;
    notification_values notification;
    email_values email;
    post_values post;
};

// Reads a profile as the builder's panels read it into their controls:
// sections in any order, keys found anywhere, a malformed check value
// passed over. The data must be a profile (is_profile).
profile_values read_profile(const std::string& data);

}  // namespace assembly
