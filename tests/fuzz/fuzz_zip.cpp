// Fuzzes the archive walk over an in-memory file, opened the way seatool
// opens files: settings block search and recognition first, then listing and
// extracting into a scratch folder.
// Every library error is an acceptable outcome; a crash, a hang, a leak or a
// file outside the scratch folder is not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "settings/block.h"
#include "tools/readers/open_reader.h"

namespace {

class answering_handler : public format::handler {
public:
    void password(std::string& text) override { text = "secret"; }
};

std::filesystem::path scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Relative paths below the scratch folder, which is the current one.
    scratch = std::filesystem::temp_directory_path() / ("tolvex_fuzz_zip_" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settings::memory_source source(data, size);
    stream::memory_input in(stream::block(data, size));
    answering_handler handler;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            format::opened_archive archive =
                format::open_reader(in, in, source, yo::path(any::string("fuzz.zip")));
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
    return 0;
}
