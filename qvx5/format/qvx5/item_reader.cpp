#include "qvx5/format/qvx5/item_reader.h"

#include "foundation/stream/crc16.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"

namespace format::qvx5 {

namespace {

constexpr const char* where = "format::qvx5::item_reader";

[[noreturn]] void fail(const char* what) { throw format::exception(what, where); }

// Methods the format names: stored and the two decoders, and four that it
// reserves without any archive using them.
bool named_method(std::uint8_t method) {
    switch (method) {
    case method_stored:
    case method_isp:
    case method_quorvel:
    case 16:
    case 17:
    case 18:
    case 127:
        return true;
    default:
        return false;
    }
}

}  // namespace

void item_reader::prepare() const {
    if (!named_method(fork_->method))
        fail("unsupported compression method");
    if (fork_->encryption != encryption_none && fork_->encryption != encryption_password)
        fail("unknown encryption method");
    // Decryption and the decoders of methods 13 and 15 are not built yet.
    if (fork_->encryption == encryption_password)
        fail("unknown encryption method");
    if (fork_->method != method_stored)
        fail("unknown compression method");
}

std::uint64_t item_reader::extract(stream::input& source, stream::output& target) {
    prepare();
    stream::window_input window(source, fork_->compressed_size);
    stream::crc16 crc;
    stream::check_output checked(target, crc);
    // A stored fork is its bytes; one that ends early is damaged, not short.
    stream::safe_input data(window);
    stream::copy_transform copy;
    copy.process_partial(data, checked, fork_->uncompressed_size);
    checked.flush();
    if (fork_->check != 0 && crc.value() != fork_->check)
        throw format::crc_exception("CRC mismatch, data is invalid", where);
    return checked.count();
}

}  // namespace format::qvx5
