// Fuzzes the settings block as the stub reads it: find, load, walk and
// parse every chunk, on the raw input and on the input taken as a whole
// loaded block (so that the parsers see more than the checksum would let
// through).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/block.h"
#include "settings/chunks.h"

namespace {

void parse_all(const settings::settings_block& block) {
    const settings::chunk_directory chunks = settings::walk_chunks(block);
    settings::list_chunks(block);
    settings::general_settings general;
    settings::notification_settings notification;
    settings::email_settings email;
    settings::post_settings post;
    settings::parse_general(block, chunks.prop, general);
    settings::parse_notification(block, chunks.ndlg, notification);
    settings::parse_email_head(block, chunks.emal, email);
    settings::parse_email_body(block, chunks.emal, email);
    settings::parse_post(block, chunks.post, post);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settings::memory_source source(data, size);
    if (auto block = settings::read_block(source))
        parse_all(*block);

    // The same bytes as a loaded block, checksum aside (loading guarantees
    // at least the header).
    if (size < settings::header_size)
        return 0;
    settings::settings_block raw;
    raw.position = 1024;
    raw.bytes.assign(data, data + size);
    parse_all(raw);
    return 0;
}
