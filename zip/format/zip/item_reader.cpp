#include "zip/format/zip/item_reader.h"

#include <optional>

#include "foundation/stream/crc32.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"
#include "foundation/stream/decrypt_input.h"

namespace format::zip {

namespace {
constexpr const char* where = "format::zip::item_reader";
constexpr std::uint16_t method_stored = 0;
constexpr std::uint16_t method_deflated = 8;

// Data that do not check out: a wrong CRC, or more or fewer bytes than stated.
[[noreturn]] void damaged() { throw format::crc_exception("CRC mismatch, data is invalid", where); }
}  // namespace

void item_reader::prepare(stream::input& source) {
    if (!header_->encrypted())
        return;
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
    if (header_->encrypted())
        amount = amount < encryption_.size() ? 0 : amount - encryption_.size();
    stream::window_input window(source, amount);
    std::optional<stream::decrypt_input> plain;
    if (header_->encrypted())
        plain.emplace(window, cipher_);
    stream::input& data = plain ? static_cast<stream::input&>(*plain) : window;

    if (header_->method == method_stored) {
        stream::copy_transform copy;
        copy.process_partial(data, checked, amount);
    } else if (header_->method == method_deflated) {
        if (!*inflater_)
            *inflater_ = std::make_unique<inflater>();
        (*inflater_)->inflate(data, checked);
    } else {
        throw format::exception("unsupported compression method", where);
    }
    checked.flush();
    window.skip(window.remaining());

    std::optional<extended_header> descriptor;
    if (header_->has_descriptor()) {
        // A ZIP64 entry's descriptor holds 8-byte sizes.
        descriptor.emplace(header_->zip64);
        descriptor->read(source, true);
    }
    const std::uint32_t value = crc.value();
    if (!sized.full() || (value != header_->crc && !(descriptor && value == descriptor->crc)))
        damaged();
    return checked.count();
}

}  // namespace format::zip
