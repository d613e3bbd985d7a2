// The Rich Text Format reader (rich_text.h). One pass over the text with a
// stack of group states: whether the group shows text, and the font and size
// in force.
#include "assembly/rich_text.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

namespace assembly {

namespace {

// A group's state is copied onto the stack at each "{", so the group inherits its parent's state,
// and "}" brings the parent's back.
struct group_state {
    bool hidden = false;     // a table, picture or "\*" group
    bool font_table = false;
    int font = -1;           // -1: the default font
    // 24 half points is 12 points, the size reported when no "\fs" is in force.
    int half_points = 24;
};

// "fonttbl" is also listed here, but read_rich_text tests for it first and marks a font table
// rather than a hidden group.
bool hides(const std::string& word) {
    static const char* const hidden[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                                         "footer", "object", "listtable", "listoverridetable"};
    for (const char* name : hidden)
        if (word == name)
            return true;
    return false;
}

// Gives -1 for a non-hex character, so a "\'" without two hex digits puts no byte.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// An rfind at position 0 only tests whether the text begins with the prefix.
bool is_rich_text(const std::string& text) { return text.rfind("{\\rtf1", 0) == 0; }

rich_text_reading read_rich_text(const std::string& rtf) {
    rich_text_reading out;
    // Starts with one root state that "}" never pops, so extra closing braces leave a state in
    // force.
    std::vector<group_state> groups(1);
    std::map<int, std::string> fonts;
    int default_font = 0;
    // Stays -1 until a "\fN" inside the font table; a name ended by ";" before any number is
    // dropped.
    int table_font = -1;       // the font table entry being read
    std::string table_name;
    bool started = false;      // the first character has been met
    bool group_start = false;  // right after "{": a "\*" there hides the group

    const auto put = [&](char c) {
        group_state& state = groups.back();
        if (state.hidden)
            return;
        // Inside the font table, characters build a name up to ";". For example, "{\f0\fswiss
        // Arial;}" maps font 0 to "Arial", because "\fswiss" is not "f" and its space delimiter is
        // consumed.
        if (state.font_table) {
            if (c == ';') {
                if (table_font >= 0)
                    fonts[table_font] = table_name;
                table_name.clear();
            } else {
                table_name += c;
            }
            return;
        }
        // The font and size are taken once, at the first shown character; later changes don't
        // alter them. For example, "\fs21" gives 21 / 2 = 10 points.
        if (!started) {
            started = true;
            const int font = state.font < 0 ? default_font : state.font;
            const auto name = fonts.find(font);
            out.font_name = name == fonts.end() ? std::string() : name->second;
            out.font_size = std::uint16_t(state.half_points / 2);
        }
        out.plain += c;
    };

    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            groups.push_back(groups.back());
            group_start = true;
            ++i;
            continue;
        }
        // Only the character right after "{" may start a "\*" group; anything else, including a
        // line end, clears the flag.
        const bool at_group_start = group_start;
        group_start = false;
        if (c == '}') {
            if (groups.size() > 1)
                groups.pop_back();
            ++i;
            continue;
        }
        // Raw line breaks in the source show nothing; only "\par", "\line" or an escaped line end
        // put CR LF.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            put(c);
            ++i;
            continue;
        }
        // A control word, symbol or byte.
        if (++i >= rtf.size())
            break;
        const char next = rtf[i];
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            ++i;
            // Other control symbols, such as "\-", put nothing.
            if (next == '*' && at_group_start)
                groups.back().hidden = true;
            else if (next == '\'' && i + 1 < rtf.size() && hex_digit(rtf[i]) >= 0 && hex_digit(rtf[i + 1]) >= 0) {
                put(char(hex_digit(rtf[i]) * 16 + hex_digit(rtf[i + 1])));
                i += 2;
            } else if (next == '~')
                put(' ');
            else if (next == '_')
                put('-');
            else if (next == '\\' || next == '{' || next == '}')
                put(next);
            else if (next == '\r' || next == '\n') {
                put('\r');
                put('\n');
            }
            continue;
        }
        std::string word;
        while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
            word += rtf[i++];
        bool has_number = false;
        long number = 0;
        if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
            const std::size_t from = i;
            i += rtf[i] == '-';
            // At most ten characters, the sign included, are read as the number; any further
            // digits are shown as text.
            while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])) && i - from < 10)
                ++i;
            number = std::strtol(rtf.substr(from, i - from).c_str(), nullptr, 10);
            has_number = true;
        }
        if (i < rtf.size() && rtf[i] == ' ')
            ++i;  // the delimiter belongs to the word

        group_state& state = groups.back();
        // Inside the font table, only "\fN" is acted on, so "\deff", "\fs" and the like there
        // change nothing.
        if (word == "fonttbl") {
            state.font_table = true;
        } else if (hides(word)) {
            state.hidden = true;
        } else if (state.font_table) {
            if (word == "f" && has_number)
                table_font = int(number);
        } else if (word == "deff" && has_number) {
            default_font = int(number);
        } else if (word == "f" && has_number) {
            state.font = int(number);
        } else if (word == "fs" && has_number && number > 0) {
            state.half_points = int(number);
        } else if (word == "plain") {
            // "\plain" resets the group's font to the default and its size to 12 points.
            state.font = -1;
            state.half_points = 24;
        } else if (word == "par" || word == "line") {
            put('\r');
            put('\n');
        } else if (word == "tab") {
            put('\t');
        }
    }
    return out;
}

}  // namespace assembly
