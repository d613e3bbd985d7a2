// Fuzzes the ZIP walk over an in-memory file: settings block search first
// (as the stub does), then listing and extracting into a scratch folder.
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
#include "zip/format/zip/archive.h"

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
    std::uint64_t start = 0;
    settings::memory_source source(data, size);
    if (auto block = settings::read_block(source))
        start = block->archive_start();

    stream::memory_input in(stream::block(data, size));
    answering_handler handler;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            in.seek(start);
            format::zip::archive reader(in, in, yo::path(any::string("fuzz.zip")));
            reader.set_handler(handler);
            if (pass == 0) {
                reader.list();
            } else {
                yo::directory destination{yo::path(any::string("out"))};
                destination.create(false);
                reader.extract_all(destination);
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
