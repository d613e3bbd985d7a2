/*
 * Builds the bytes of a SEA: general_payload serializes the General settings, standard_block wraps
 * that payload with fixed icon, ndlg, emal and post chunks into a settings block, and assemble
 * concatenates stub, block and archive. read_file and write_file throw runtime_error naming the
 * path when a file cannot be opened, read or written.
 */
#include "tests/support/seamaker/seamaker.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace seamaker {

bytes general_payload(const settings::general_settings& general) {
    settings::memory_sink sink;
    settings::payload_writer out(sink);
    // write_general failing is reported as an over-long text, and throws rather than producing a
    // partial payload.
    if (!settings::write_general(out, general))
        throw std::invalid_argument("a General text is longer than 255 bytes");
    return sink.bytes();
}

// A single zero byte, the payload every disabled chunk gets here.
bytes disabled_payload() { return {0}; }

bytes make_block(const std::vector<chunk>& chunks, const settings::key& k) {
    settings::memory_sink sink;
    settings::block_writer writer(sink);
    for (const chunk& c : chunks)
        writer.write_chunk(c.tag, [&](settings::payload_writer& out) {
            for (std::uint8_t b : c.payload)
                out.write_byte(b);
            return true;
        });
    // Called once, after the last chunk, with the key.
    writer.finish(k);
    return sink.bytes();
}

bytes standard_block(const settings::general_settings& general) {
    // Chunks go in this order: prop, icon with an empty payload, then ndlg, emal and post, each
    // disabled.
    return make_block({{settings::tag_prop, general_payload(general)},
                       {settings::tag_icon, {}},
                       {settings::tag_ndlg, disabled_payload()},
                       {settings::tag_emal, disabled_payload()},
                       {settings::tag_post, disabled_payload()}});
}

// No padding or alignment between the parts; the block starts right at the stub's last byte.
bytes assemble(const bytes& stub, const bytes& block, const bytes& archive) {
    bytes sea;
    sea.reserve(stub.size() + block.size() + archive.size());
    sea.insert(sea.end(), stub.begin(), stub.end());
    sea.insert(sea.end(), block.begin(), block.end());
    sea.insert(sea.end(), archive.begin(), archive.end());
    return sea;
}

namespace {
struct file_closer {
    // Closes the file on every exit from read_file and write_file, thrown ones included.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;
}  // namespace

bytes read_file(const std::string& path) {
    file_handle f{std::fopen(path.c_str(), "rb")};
    if (!f)
        throw std::runtime_error("cannot open " + path);
    bytes data;
    std::uint8_t buffer[65536];
    // Reads 64 KiB pieces until fread returns 0; ferror then tells a read error from the end of
    // the file.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get()))
        data.insert(data.end(), buffer, buffer + n);
    if (std::ferror(f.get()))
        throw std::runtime_error("cannot read " + path);
    return data;
}

void write_file(const std::string& path, const bytes& data) {
    file_handle f{std::fopen(path.c_str(), "wb")};
    // The flush is checked so that a write failure still held in the buffer is also reported.
    if (!f || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() || std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace seamaker
