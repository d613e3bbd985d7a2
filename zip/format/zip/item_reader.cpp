#include "zip/format/zip/item_reader.h"

#include <optional>

#include "foundation/stream/crc32.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"
#include "foundation/stream/decrypt_input.h"
#include "zip/algorithm/lzma/decompressor.h"

namespace format::zip {

namespace {
constexpr const char* where = "format::zip::item_reader";
constexpr std::uint16_t method_stored = 0;
constexpr std::uint16_t method_deflated = 8;
constexpr std::uint16_t method_deflate64 = 9;
constexpr std::uint16_t method_bzip2 = 12;

// Data that do not check out: a wrong CRC, or more or fewer bytes than stated.
[[noreturn]] void damaged() { throw format::crc_exception("CRC mismatch, data is invalid", where); }
}  // namespace

bool inflater::decodes(std::uint16_t method) {
    return method == method_deflated || method == method_deflate64 || method == method_bzip2;
}

template <class Decoder>
std::uint64_t inflater::run(std::unique_ptr<method_decoder<Decoder>>& part, stream::input& source,
                            stream::output& target) {
    if (!part)
        part = std::make_unique<method_decoder<Decoder>>();
    return part->transform.process_full(source, target);
}

std::uint64_t inflater::inflate(std::uint16_t method, stream::input& source, stream::output& target) {
    if (method == method_deflate64)
        return run(deflate64_, source, target);
    if (method == method_bzip2)
        return run(bzip2_, source, target);
    return run(deflate_, source, target);
}

bool item_reader::reads(std::uint16_t method) {
    return method == method_stored || inflater::decodes(method) || method == method_lzma;
}

void item_reader::prepare(stream::input& source) {
    if (!header_->encrypted())
        return;
    if (header_->aes()) {
        if (header_->compressed_size < aes_cipher::overhead(header_->aes_key_size))
            throw format::exception("entry too short for its encryption", where);
        aes_.start(source, password_, header_->aes_key_size);
        return;
    }
    cipher_.set_password(password_);
    cipher_.init_keys();
    encryption_.expect(header_->has_descriptor() ? header_->time_check : std::uint8_t(header_->crc >> 24));
    encryption_.read(source, true);
}

std::uint64_t item_reader::extract(stream::input& source, stream::output& target) {
    // The stated size bounds the output: a decoder stops at the first block
    // past it, and the end checks that it was reached.
    stream::limit_output sized(target, header_->uncompressed_size, damaged);
    stream::crc32 crc;
    stream::check_output checked(sized, crc);

    std::uint64_t amount = header_->compressed_size;
    if (header_->aes())
        amount -= aes_cipher::overhead(header_->aes_key_size);  // prepare() saw that it fits
    else if (header_->encrypted())
        amount = amount < encryption_.size() ? 0 : amount - encryption_.size();
    stream::window_input window(source, amount);
    std::optional<stream::decrypt_input> plain;
    if (header_->aes())
        plain.emplace(window, aes_);
    else if (header_->encrypted())
        plain.emplace(window, cipher_);
    stream::input& data = plain ? static_cast<stream::input&>(*plain) : window;

    if (header_->method == method_stored) {
        stream::copy_transform copy;
        copy.process_partial(data, checked, amount);
    } else if (inflater::decodes(header_->method)) {
        if (!*inflater_)
            *inflater_ = std::make_unique<inflater>();
        (*inflater_)->inflate(header_->method, data, checked);
    } else if (header_->method == method_lzma) {
        // Made per entry: its window follows the entry's size. It reads in
        // blocks of its own and writes from its window, so no buffers.
        algorithm::lzma::decompressor lzma(header_->uncompressed_size, (header_->flags & flag_lzma_end_marker) != 0);
        stream::decompress_transform(lzma, 0, 0).process_full(data, checked);
    } else {
        throw format::exception(method_refusal(header_->method), where);
    }
    checked.flush();
    if (header_->aes()) {
        // The code covers the whole window, also what a decoder left.
        plain->skip(stream::unknown);
        if (!aes_.authentic(source))
            throw format::crc_exception("authentication code mismatch, data is invalid", where);
    }
    window.skip(window.remaining());

    std::optional<extended_header> descriptor;
    if (header_->has_descriptor()) {
        // A ZIP64 entry's descriptor holds 8-byte sizes.
        descriptor.emplace(header_->zip64);
        descriptor->read(source, true);
    }
    const std::uint32_t value = crc.value();
    if (!sized.full() || (header_->crc_checked() && value != header_->crc && !(descriptor && value == descriptor->crc)))
        damaged();
    return checked.count();
}

}  // namespace format::zip
