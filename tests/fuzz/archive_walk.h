// What the archive fuzz targets share: an in-memory file opened the way
// seatool opens files (settings block search and recognition first), then
// listed and extracted into a scratch folder that is the current folder.
// Every library error is an acceptable outcome; a crash, a hang, a leak or
// an entry outside the destination is not, and the walk traps on the last
// itself: the handler checks every target path a reader hands it, read as
// Windows would read it (the stubs' platform), and after each input the
// scratch folder must hold the destination and nothing else.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "settings/block.h"
#include "tools/readers/open_reader.h"

namespace fuzz {

inline std::filesystem::path scratch;
inline const wchar_t* const destination_name = L"out";

// Makes and enters a scratch folder of this process's own.
inline void enter_scratch(const std::string& target) {
    scratch = std::filesystem::temp_directory_path() / ("tolvex_" + target + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
}

[[noreturn]] inline void escaped(const char* what, const std::string& path) {
    std::fprintf(stderr, "fuzz: %s: %s\n", what, path.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

// Whether the components after `root` stay below it when Windows resolves
// them: "\" and "/" both separate, a NUL ends the name, a ":" names a drive
// or a stream, and a piece of only dots and blanks is the parent folder when
// it has two dots or more (Windows trims the rest), else the folder itself.
// Written apart from the readers' own name rule, which it is here to check.
inline bool stays_below(const yo::path& target, std::size_t root) {
    const auto& components = target.components();
    if (components.size() < root)
        return false;
    long depth = 0;
    for (std::size_t i = root; i < components.size(); ++i) {
        std::wstring_view text = components[i].wide();
        text = text.substr(0, text.find(L'\0'));
        if (text.find(L':') != std::wstring_view::npos)
            return false;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find_first_of(L"\\/", start);
            const std::wstring_view piece = text.substr(start, end == std::wstring_view::npos ? end : end - start);
            if (i == root && start == 0 && piece.empty() && end != std::wstring_view::npos)
                return false;  // "\x": the root of the drive
            if (piece.find_first_not_of(L". ") != std::wstring_view::npos)
                ++depth;
            else if (std::count(piece.begin(), piece.end(), L'.') >= 2)
                --depth;
            if (depth < 0)
                return false;
            if (end == std::wstring_view::npos)
                break;
            start = end + 1;
        }
    }
    return true;
}

inline void walk_archive(const std::uint8_t* data, std::size_t size, const char* name) {
    // Listing hands the handler paths below an empty destination,
    // extracting paths below "out".
    // A listing writes nothing and names every entry, also one that
    // extraction refuses (the preflight shows such names): only the paths
    // extraction hands the handler must stay below the destination.
    class checking_handler : public format::handler {
    public:
        std::size_t root = 0;
        bool folder(yo::directory& item) override { return root == 0 || check(item); }
        bool file(yo::file& item) override { return root == 0 || check(item); }
        void password(std::string& text) override { text = "secret"; }

    private:
        bool check(const yo::item& item) const {
            const auto& components = item.path().components();
            if ((root == 1 && (components.empty() || components.front().wide() != destination_name)) ||
                !stays_below(item.path(), root))
                escaped("entry outside the destination", item.path().join().system());
            return true;
        }
    };
    settings::memory_source source(data, size);
    stream::memory_input in(stream::block(data, size));
    checking_handler handler;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            format::opened_archive archive = format::open_reader(in, in, source, yo::path(any::string(name)));
            archive.reader->set_handler(handler);
            if (pass == 0) {
                handler.root = 0;
                archive.list();
            } else {
                handler.root = 1;
                yo::directory destination{yo::path(any::string(destination_name))};
                destination.create(false);
                archive.reader->extract_all(destination);
            }
        } catch (const un::exception&) {
        }
    }
    // What a reader made without asking the handler (a ZIP folder entry)
    // shows here; anything beside the destination got out of it.
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(scratch, ignored)) {
        if (e.path().filename() != destination_name)
            escaped("left beside the destination", e.path().string());
    }
    std::filesystem::remove_all(scratch / destination_name, ignored);
}

}  // namespace fuzz
