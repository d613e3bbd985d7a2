#include "assembly/preflight.h"

#include <map>

#include "foundation/un/exception.h"
#include "tools/readers/open_reader.h"

namespace assembly {

namespace {

// Letter case as Windows ignores it in names, for the letters of the
// alphabets most names are written in: Basic Latin and Latin-1, Greek and
// Cyrillic. Other letters compare as written; a pair missed there is still
// met by the stub's question before it overwrites a file.
wchar_t fold_case(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return wchar_t(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return wchar_t(c + 0x50);
    return c;
}

// The file Windows opens for a path: each component without its trailing
// dots and blanks, letters folded.
std::wstring windows_key(const yo::path& path) {
    std::wstring key;
    for (const any::string& component : path.components()) {
        std::wstring piece = component.wide();
        piece.erase(piece.find_last_not_of(L". ") + 1);
        for (wchar_t& c : piece)
            c = fold_case(c);
        key += piece;
        key += L'/';
    }
    return key;
}

// The name as the listing shows it, "/" between components.
std::string shown_name(const yo::path& path) {
    std::wstring name;
    for (const any::string& component : path.components()) {
        if (!name.empty())
            name += L'/';
        name += component.wide();
    }
    return any::string(std::move(name)).utf8();
}

class lister final : public format::handler {
public:
    explicit lister(preflight_findings& findings) : findings_(findings) {}

    bool folder(yo::directory& item) override { return remember(item.path(), true); }
    bool file(yo::file& item) override { return remember(item.path(), false); }
    void entry(const format::entry_info& info) override {
        if (!info.refusal.empty()) {
            // The readers word their errors in the system's narrow text.
            findings_.refusals.push_back(any::string::from_system(info.refusal).utf8());
            return;
        }
        const auto [at, added] = seen_.try_emplace(windows_key(path_), name_, folder_);
        // Two folders of one name are one folder, which is harmless.
        if (!added && !(folder_ && at->second.second))
            findings_.clashes.emplace_back(at->second.first, name_);
    }

private:
    bool remember(const yo::path& path, bool folder) {
        path_ = path;
        name_ = shown_name(path);
        folder_ = folder;
        return true;
    }

    preflight_findings& findings_;
    yo::path path_;
    std::string name_;
    bool folder_ = false;
    std::map<std::wstring, std::pair<std::string, bool>> seen_;  // key: first name, whether a folder
};

// Lines joined with "\n", at most `shown`, and how many more there were.
template <class Lines, class Line>
std::string join_lines(const Lines& lines, std::size_t shown, Line&& line) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i)
        text += (i ? "\n" : "") + line(lines[i]);
    if (lines.size() > shown)
        text += "\n... and " + std::to_string(lines.size() - shown) + " more";
    return text;
}

}  // namespace

preflight_findings preflight_archive(yo::file& file) {
    preflight_findings findings;
    try {
        format::opened_archive archive = format::open_reader(file);
        lister each(findings);
        archive.reader->set_handler(each);
        archive.list();
    } catch (const un::exception& e) {
        findings.unreadable = any::string::from_system(e.what()).utf8();
    }
    return findings;
}

std::string refusal_lines(const preflight_findings& findings, std::size_t shown) {
    if (!findings.unreadable.empty())
        return findings.unreadable;
    return join_lines(findings.refusals, shown, [](const std::string& line) { return line; });
}

std::string clash_lines(const preflight_findings& findings, std::size_t shown) {
    return join_lines(findings.clashes, shown, [](const std::pair<std::string, std::string>& pair) {
        return "\"" + pair.first + "\" and \"" + pair.second + "\"";
    });
}

}  // namespace assembly
