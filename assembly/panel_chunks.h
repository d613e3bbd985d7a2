// Each panel's values (profile.h) as its chunk of the settings block, with
// the checks Create makes first. The builder's panels call these with the
// values their controls hold; build_request calls them with a profile's, for
// the builder's quiet build and for `seatool make`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "assembly/profile.h"
#include "assembly/sea.h"
#include "settings/block.h"

namespace assembly {

// Why Create cannot go on, in the creator's words: a panel's setting to
// correct. A notice size names its field, which the builder then shows.
struct refusal {
    enum field_kind { panel, notice_width, notice_height } field = panel;
    std::string text;
};
using chunk_result = std::optional<refusal>;

// The General panel's text for an archive that is not there.
extern const char* const archive_not_found;
// At least three characters, and either a location token (any letter case)
// followed by the end, "/" or "\", or a drive letter, ":" and "/" or "\".
bool is_valid_expansion_path(const std::string& path);

// Texts over 255 characters or outside the ANSI page are the caller's to
// refuse before (the builder names the field); here they are ANSI already.
chunk_result write_general_chunk(settings::payload_writer& out, const general_values& values);
// The record's width and height are taken from the values' numbers.
chunk_result write_notification_chunk(settings::payload_writer& out, const notification_values& values);
// accepted, when given, is told the recipients once their names and
// addresses passed (the builder's address book records them).
using recipients_accepted = std::function<void(const std::vector<settings::email_recipient>&)>;
chunk_result write_email_chunk(settings::payload_writer& out, const email_values& values,
                               const recipients_accepted& accepted = {});
chunk_result write_post_chunk(settings::payload_writer& out, const post_values& values);

// The limits of a recipient's fields.
constexpr std::size_t recipient_name_limit = 255;
constexpr std::size_t recipient_address_limit = settings::address_capacity - 1;
// The notice's largest size: far above any screen, and small enough that the
// stub's arithmetic on it (doubling included) stays in range.
constexpr long notice_maximum_size = 32767;
constexpr long notice_minimum_width = 400;
constexpr long notice_minimum_height = 200;
// The size message for a value out of range; empty when it is fine. Create
// refuses only values no dialog can have (refuse_below 0): a positive value
// below the minimum is the creator's choice once the field told them.
std::string notice_size_message(long value, long minimum, long refuse_below, const char* dimension);

// An icon file for the SEA: its bytes when it holds a 32x32 image of 32 bits
// per pixel, which the stub's image is replaced with as it is. No file at
// the path: no icon (the stub keeps its own), as a deleted icon file keeps
// the builder's. A file that is no such icon: a refusal naming it.
chunk_result load_icon_file(const std::string& path, std::vector<std::uint8_t>& icon);

// A profile's whole request: the settings block written panel by panel in
// tab order (prop, icon, ndlg, emal, post), the archive (values.general.
// archive, the caller's), target, replace flag and icon. icon_path turns the
// profile's icon file name (ANSI) into a path to read (UTF-8). A refusal
// names the panel's tag; the request is then incomplete. accepted is the
// e-mail chunk's (write_email_chunk).
struct panel_refusal {
    std::uint32_t tag;
    refusal reason;
};
std::optional<panel_refusal> build_request(const profile_values& values,
                                           const std::function<std::string(const std::string&)>& icon_path,
                                           request& out, const recipients_accepted& accepted = {});

}  // namespace assembly
