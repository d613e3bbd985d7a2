// A small reader of Rich Text Format for a notice a profile keeps as rich
// text: the text a plain field shows of it, and the font the text starts in.
// It reads what a rich-edit control writes (groups, control words, "\'hh"
// bytes of the ANSI page); it lays nothing out.
//
// Rules: "\par" ends a paragraph with CR LF and "\line" breaks a line the
// same way, "\tab" is a tab, "\~" a space, "\_" a hyphen, "\\", "\{" and "\}"
// their characters; "\uN" is passed over, so the ANSI character written
// after it stands for it; the groups of the font, colour and style tables,
// the document information, pictures and every "\*" group show nothing. The
// starting font is the font table's name for the "\fN" in force at the
// first character (the "\deffN" font, 0, when none was named) and the size
// its "\fsN" in half points (12 points when none was named), in points.
#pragma once

#include <cstdint>
#include <string>

namespace assembly {

// Text beginning with "{\rtf1", as the builder's editor tells rich text.
bool is_rich_text(const std::string& text);

struct rich_text_reading {
    std::string plain;
    std::string font_name;  // empty when the font table does not name the font
    std::uint16_t font_size = 12;
};
rich_text_reading read_rich_text(const std::string& rtf);

}  // namespace assembly
