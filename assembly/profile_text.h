// CProfileText: the reading half of a profile that needs no window, the key
// search and the value readers over the file's text. CProfileReader
// (builder/framework/profile.h) adds what puts values into controls. Portable, so that the
// host build fuzzes the reader and tests its rules; the keys come from the
// caller (assembly::profile_keys(), the builder's string table, entries
// 400 to 498).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct CProfileKey {
    int id;
    std::string text;
};

class CProfileText {
public:
    // keys: in number order; they must outlive the reader.
    CProfileText(std::string data, const std::vector<CProfileKey>& keys);

    // The earliest key from the reading position (exact, case-sensitive;
    // the lower number wins a tie); the position moves behind it. 0 at the
    // end of the data.
    int NextKey();
    // The characters up to the first control character, at most 255.
    std::string ReadTextValue();
    // The text between a line end at the reading position and the next
    // line end + end key + line end; nothing (position unchanged) otherwise.
    std::optional<std::string> ReadBlock(int endKey);
    // Three "<...>" groups: kind digit, name, address.
    std::optional<std::vector<std::string>> ReadRecipient();
    // The four bytes after "PANEL_ID=".
    std::string ReadTag();

private:
    std::optional<std::string> ReadEnclosed(const std::string& start, const std::string& end);
    std::string KeyText(int id) const;

    std::string m_data;
    const std::vector<CProfileKey>& m_keys;
    std::size_t m_position = 0;
};
