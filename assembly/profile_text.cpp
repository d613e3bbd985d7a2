// The key search and value readers of profile files (profile_text.h).
#include "assembly/profile_text.h"

#include <algorithm>

namespace {

// Blocks are framed by this pair: ReadBlock wants one at the reading position, and its end marker
// is this pair around the end key's text.
constexpr char kLineEnd[] = "\r\n";
// Caps ReadTextValue: a run of 300 printable characters yields its first 255 and leaves the
// position on the 256th.
constexpr std::size_t kMaxValue = 255;

}  // namespace

CProfileText::CProfileText(std::string data, const std::vector<CProfileKey>& keys)
    : m_data(std::move(data)), m_keys(keys) {}

// Searches every key from the reading position and keeps the smallest offset; a key that is absent
// gives npos, which never wins, so found stays null only when no key text occurs again.
int CProfileText::NextKey() {
    std::size_t best = std::string::npos;
    const CProfileKey* found = nullptr;
    for (const CProfileKey& key : m_keys) {
        std::size_t at = m_data.find(key.text, m_position);
        // Keys come in number order, so when two key texts match at the same offset, the one met
        // first (the lower number) is kept.
        if (at < best) {  // strict: at one place the lower number stays
            best = at;
            found = &key;
        }
    }
    if (!found)
        return 0;
    // The position moves just past the key text, so a value reader starts at the value's first
    // character.
    m_position = best + found->text.size();
    return found->id;
}

std::string CProfileText::ReadTextValue() {
    std::size_t end = m_position;
    // Stops at any byte below 32 (CR, LF, tab, NUL); the unsigned cast keeps ANSI bytes of 128 and
    // up inside the value.
    while (end < m_data.size() && end - m_position < kMaxValue && static_cast<unsigned char>(m_data[end]) >= 32)
        ++end;
    std::string value = m_data.substr(m_position, end - m_position);
    m_position = end;
    return value;
}

std::optional<std::string> CProfileText::ReadEnclosed(const std::string& start, const std::string& end) {
    if (m_data.compare(m_position, start.size(), start) != 0)
        return std::nullopt;
    const std::size_t from = m_position + start.size();
    const std::size_t to = m_data.find(end, from);
    if (to == std::string::npos)
        return std::nullopt;
    m_position = to + end.size();
    return m_data.substr(from, to - from);
}

std::string CProfileText::KeyText(int id) const {
    const auto key = std::find_if(m_keys.begin(), m_keys.end(), [id](const CProfileKey& k) { return k.id == id; });
    return key == m_keys.end() ? std::string() : key->text;
}

std::optional<std::string> CProfileText::ReadBlock(int endKey) {
    // For a number that names no key, KeyText is empty and the end marker becomes two line ends in
    // a row.
    auto text = ReadEnclosed(kLineEnd, kLineEnd + KeyText(endKey) + kLineEnd);
    // A block with nothing between its framing line ends counts as absent.
    if (text && text->empty())
        return std::nullopt;
    return text;
}

std::optional<std::vector<std::string>> CProfileText::ReadRecipient() {
    std::vector<std::string> parts;
    // The three groups must follow one another directly; if any is missing, the whole recipient
    // gives nothing.
    for (int i = 0; i < 3; ++i) {
        auto part = ReadEnclosed("<", ">");
        if (!part)
            return std::nullopt;
        parts.push_back(*part);
    }
    return parts;
}

std::string CProfileText::ReadTag() {
    std::string tag = m_data.substr(m_position, 4);
    // Near the end of the data, fewer than four bytes come back, and the position stops at the
    // end.
    m_position = std::min(m_data.size(), m_position + 4);
    return tag;
}
