// What the archive fuzz targets share: an in-memory file opened the way
// seatool opens files (settings block search and recognition first), then
// listed and extracted into a scratch folder that is the current folder.
// Every library error is an acceptable outcome; a crash, a hang, a leak or
// a file outside the scratch folder is not.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "settings/block.h"
#include "tools/readers/open_reader.h"

namespace fuzz {

inline std::filesystem::path scratch;

// Makes and enters a scratch folder of this process's own.
inline void enter_scratch(const std::string& target) {
    scratch = std::filesystem::temp_directory_path() / ("tolvex_" + target + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
}

inline void walk_archive(const std::uint8_t* data, std::size_t size, const char* name) {
    class answering_handler : public format::handler {
    public:
        void password(std::string& text) override { text = "secret"; }
    };
    settings::memory_source source(data, size);
    stream::memory_input in(stream::block(data, size));
    answering_handler handler;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            format::opened_archive archive = format::open_reader(in, in, source, yo::path(any::string(name)));
            archive.reader->set_handler(handler);
            if (pass == 0) {
                archive.reader->list();
            } else {
                yo::directory destination{yo::path(any::string("out"))};
                destination.create(false);
                archive.reader->extract_all(destination);
            }
        } catch (const un::exception&) {
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch / "out", ignored);
    for (const auto& e : std::filesystem::directory_iterator(scratch, ignored))
        std::filesystem::remove_all(e.path(), ignored);
}

}  // namespace fuzz
